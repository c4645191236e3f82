// The toolkit's own message box, as the entry point and the launcher show it
// before the program's styled boxes are usable, and the one place where
// tests answer those boxes ahead of time.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <memory>

struct PlainMessageBoxRequest
{
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class PlainMessageBox
{
public:
    // Shows the box without parent and answers the clicked button.
    static int Show(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

    // The box Show runs, for a look at it without running it.
    static std::unique_ptr<QMessageBox>
    Make(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
         QMessageBox::Icon icon = QMessageBox::NoIcon);

    // Test seam: the next box answers this button without being shown and is
    // recorded. Answers queue up in order.
    static void SetNextAnswer(int button);
    static void ClearNextAnswers();
    // The boxes answered through the seam since the last call, oldest first.
    static QList<PlainMessageBoxRequest> TakeAnsweredRequests();
};
