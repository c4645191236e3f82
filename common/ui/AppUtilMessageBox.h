// The program's message boxes: one that blocks its caller on any thread until
// answered, and one that opens and returns at once.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace AppUtil
{
// Standard buttons as QMessageBox numbers them; icons and label modes as in CustomMessageBox.
enum : int
{
    MbOk = 0x400,
    MbYes = 0x4000,
    MbNo = 0x10000,
    MbRetry = 0x80000,
    MbAbort = 0x40000,
    MbCancel = 0x400000
};

// Shows the box modally on the GUI thread and answers the clicked button, or 0
// when it was closed without one. show false suppresses it (answers 0). From
// a worker it blocks until answered; when the GUI closes before it could show
// the box, it answers 0.
int ShowMessageBox(QWidget* parent, const wchar_t* title, const wchar_t* text, bool show = true,
                   int buttons = MbOk, int icon = 0, const char* detail = nullptr, int labelMode = 0);
int ShowMessageBox(QWidget* parent, const QString& title, const QString& text, bool show = true,
                   int buttons = MbOk, int icon = 0, const QString& detail = QString(), int labelMode = 0);

// Opens the box window-modally on the GUI thread and returns at once; the box
// deletes itself when closed.
void OpenMessageBox(QWidget* parent, const wchar_t* title, const wchar_t* text, int buttons = MbOk,
                    int icon = 0);
void OpenMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons = MbOk,
                    int icon = 0);
// The same, and `closed` runs on the GUI thread with the answer (0 when the
// box went without one) once the box has closed.
void OpenMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons, int icon,
                    std::function<void(int)> closed);
} // namespace AppUtil
