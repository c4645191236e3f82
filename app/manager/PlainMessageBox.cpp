// Plain toolkit message boxes with a test seam.
#include "PlainMessageBox.h"

#include <QMutex>
#include <QMutexLocker>

#include <deque>

namespace
{
QMutex& seamMutex()
{
    static QMutex mutex;
    return mutex;
}
std::deque<int>& presetAnswers()
{
    static std::deque<int> answers;
    return answers;
}
QList<PlainMessageBoxRequest>& answeredRequests()
{
    static QList<PlainMessageBoxRequest> requests;
    return requests;
}
} // namespace

// Takes a queued answer if there is one, otherwise runs a real box and waits for the click. With
// Ok and then Cancel queued, the first call returns Ok, the second Cancel, and the third shows a
// box.
int PlainMessageBox::Show(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                          QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon)
{
    {
        // The lock ends with this block, before exec: an open box must not hold up other threads,
        // nor a nested Show on this one, as the mutex is not recursive.
        QMutexLocker guard(&seamMutex());
        if (!presetAnswers().empty())
        {
            const int answer = presetAnswers().front();
            presetAnswers().pop_front();
            answeredRequests().append({title, text, buttons, defaultButton, icon});
            return answer;
        }
    }
    return Make(title, text, buttons, defaultButton, icon)->exec();
}

std::unique_ptr<QMessageBox> PlainMessageBox::Make(const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton,
                                                   QMessageBox::Icon icon)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons);
    // NoButton leaves the choice of default to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

void PlainMessageBox::SetNextAnswer(int button)
{
    QMutexLocker guard(&seamMutex());
    presetAnswers().push_back(button);
}

// Drops the records along with the unused answers, so neither carries over into a later test.
void PlainMessageBox::ClearNextAnswers()
{
    QMutexLocker guard(&seamMutex());
    presetAnswers().clear();
    answeredRequests().clear();
}

QList<PlainMessageBoxRequest> PlainMessageBox::TakeAnsweredRequests()
{
    QMutexLocker guard(&seamMutex());
    QList<PlainMessageBoxRequest> taken;
    taken.swap(answeredRequests());
    return taken;
}
