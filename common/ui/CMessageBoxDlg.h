// A request for a message box, carried from any thread to the GUI thread, and
// the one place where tests answer boxes ahead of time.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// What a box asked, as the test seam records it.
struct MessageBoxRequest
{
    QString title;
    QString text;
    QString detail;
    int buttons = 0;
    int icon = 0;
    int labelMode = 0;
    // The window the box belongs to; null for a box of its own.
    QPointer<QWidget> parent;
};

class CMessageBoxDlg : public QObject
{
    Q_OBJECT

public:
    CMessageBoxDlg(QWidget* parent, const QString& title, const QString& text, int buttons, int icon,
                   const QString& detail = QString(), int labelMode = 0);

    int Result() const { return m_result; }
    // Runs once, on the GUI thread, when a box opened with open_SI has closed.
    void SetClosed(std::function<void(int)> closed) { m_closed = std::move(closed); }

    // Test seam: the next box takes this answer (a standard button, or 0 as for
    // Escape) without being shown, and is recorded. Answers queue up in order.
    static void SetNextAnswer(int button);
    static void ClearNextAnswers();
    // The boxes answered through the seam since the last call, oldest first.
    static QList<MessageBoxRequest> TakeAnsweredRequests();

signals:
    void exec_SI();
    void open_SI();

public slots:
    void exec_SL();
    void open_SL();
    void autodelete_SL(QObject* box);

private:
    // Answers true and stores the result when the seam holds an answer.
    bool takePresetAnswer();
    void reportClosed();

    QPointer<QWidget> m_parent;
    MessageBoxRequest m_request;
    int m_result = 0;
    std::function<void(int)> m_closed;
};
