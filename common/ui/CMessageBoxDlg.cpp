// Carrying message-box requests to the GUI thread, and the answers tests preset.
#include "CMessageBoxDlg.h"

#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "GuiHandOver.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQueue>

namespace
{
// The mutex guards both lists, since tests may fill or read them on one thread while boxes are
// answered on another.
struct Seam
{
    QMutex mutex;
    QQueue<int> answers;
    QList<MessageBoxRequest> answered;
};

Seam& seam()
{
    static Seam s;
    return s;
}

QString fromWide(const wchar_t* text)
{
    // fromWCharArray reads up to the terminator, so a null pointer must not reach it.
    return text ? QString::fromWCharArray(text) : QString();
}
} // namespace

CMessageBoxDlg::CMessageBoxDlg(QWidget* parent, const QString& title, const QString& text, int buttons,
                               int icon, const QString& detail, int labelMode)
    : m_parent(parent)
{
    m_request.title = title;
    m_request.text = text;
    m_request.detail = detail;
    m_request.buttons = buttons;
    m_request.icon = icon;
    m_request.labelMode = labelMode;
    m_request.parent = parent;
}

void CMessageBoxDlg::SetNextAnswer(int button)
{
    QMutexLocker lock(&seam().mutex);
    seam().answers.enqueue(button);
}

void CMessageBoxDlg::ClearNextAnswers()
{
    QMutexLocker lock(&seam().mutex);
    seam().answers.clear();
    seam().answered.clear();
}

QList<MessageBoxRequest> CMessageBoxDlg::TakeAnsweredRequests()
{
    QMutexLocker lock(&seam().mutex);
    QList<MessageBoxRequest> taken;
    // Swapping under the lock hands over and empties the list in one step, so no request is lost
    // or returned twice.
    taken.swap(seam().answered);
    return taken;
}

// The return value tells whether an answer was waiting; the answer itself cannot, as 0 is a valid
// one. Each answer is used up by one box.
bool CMessageBoxDlg::takePresetAnswer()
{
    QMutexLocker lock(&seam().mutex);
    if (seam().answers.isEmpty())
        return false;
    m_result = seam().answers.dequeue();
    seam().answered.append(m_request);
    return true;
}

void CMessageBoxDlg::exec_SL()
{
    // The box is built before the seam is asked, so its construction also runs when an answer is
    // preset; it is then destroyed without being shown.
    CustomMessageBox box(m_request.title, m_request.text, m_request.detail, m_request.buttons, m_request.icon,
                         m_parent, m_request.labelMode);
    // Otherwise closing this box as the last window could end the application.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    if (takePresetAnswer())
        return;
    m_result = box.exec();
}

void CMessageBoxDlg::reportClosed()
{
    std::function<void(int)> closed;
    // Emptying m_closed before the call makes the callback run at most once, although both
    // finished and destroyed lead here.
    closed.swap(m_closed);
    if (closed)
        closed(m_result);
}

void CMessageBoxDlg::open_SL()
{
    // No box is built in this case, so the request has to report and delete itself.
    if (takePresetAnswer())
    {
        reportClosed();
        deleteLater();
        return;
    }
    auto* box = new CustomMessageBox(m_request.title, m_request.text, QString(), m_request.buttons,
                                     m_request.icon, m_parent, 0);
    box->setAttribute(Qt::WA_DeleteOnClose, true);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    // This runs before the box is deleted and stores the answer; the later report from
    // autodelete_SL then finds no callback left.
    connect(box, &QDialog::finished, this,
            [this](int result)
            {
                m_result = result;
                reportClosed();
            });
    // Deleting the box is what ends the request's life. The call is queued, so the box is gone by
    // the time the slot runs and its pointer must not be used.
    connect(box, &QObject::destroyed, this, &CMessageBoxDlg::autodelete_SL, Qt::QueuedConnection);
    box->open();
}

void CMessageBoxDlg::autodelete_SL(QObject*)
{
    // A box that went with its parent never finished: it still counts as closed.
    reportClosed();
    deleteLater();
}

namespace AppUtil
{
int ShowMessageBox(QWidget* parent, const QString& title, const QString& text, bool show, int buttons,
                   int icon, const QString& detail, int labelMode)
{
    if (!show)
        return 0;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no GUI thread to carry the box to.
    if (app == nullptr)
        return 0;

    auto* request = new CMessageBoxDlg(parent, title, text, buttons, icon, detail, labelMode);
    // The box is always built and run on the GUI thread; a worker's request
    // travels there through the hand-over queue rather than a blocking queued
    // call, so that a GUI thread which is itself waiting for this worker still
    // serves it, and a closing GUI releases the worker instead of hanging it.
    QObject::connect(request, &CMessageBoxDlg::exec_SI, request, &CMessageBoxDlg::exec_SL,
                     Qt::DirectConnection);
    QObject::connect(request, &CMessageBoxDlg::open_SI, request, &CMessageBoxDlg::open_SL);
    // moveToThread must be called on the object's current thread and needs an object without a
    // parent. After it, slots and deletion belong to the GUI thread.
    request->moveToThread(app->thread());

    // The direct connection runs exec_SL inside this call, so the answer is stored before emit
    // returns.
    GuiHandOver::Run([request] { emit request->exec_SI(); });
    // Stays 0 if the box was never run.
    const int result = request->Result();
    request->deleteLater();
    return result;
}

int ShowMessageBox(QWidget* parent, const wchar_t* title, const wchar_t* text, bool show, int buttons,
                   int icon, const char* detail, int labelMode)
{
    return ShowMessageBox(parent, fromWide(title), fromWide(text), show, buttons, icon,
                          detail ? QString::fromLocal8Bit(detail) : QString(), labelMode);
}

void OpenMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons, int icon)
{
    OpenMessageBox(parent, title, text, buttons, icon, nullptr);
}

void OpenMessageBox(QWidget* parent, const QString& title, const QString& text, int buttons, int icon,
                    std::function<void(int)> closed)
{
    QCoreApplication* app = QCoreApplication::instance();
    // The callback is dropped here without being called.
    if (app == nullptr)
        return;
    auto* request = new CMessageBoxDlg(parent, title, text, buttons, icon);
    request->SetClosed(std::move(closed));
    QObject::connect(request, &CMessageBoxDlg::exec_SI, request, &CMessageBoxDlg::exec_SL);
    QObject::connect(request, &CMessageBoxDlg::open_SI, request, &CMessageBoxDlg::open_SL);
    request->moveToThread(app->thread());
    // On the GUI thread the slot runs within this emit, so with a preset answer the callback runs
    // before this function returns; from a worker it is queued. The request may delete itself
    // afterwards and must not be touched again.
    emit request->open_SI();
}

void OpenMessageBox(QWidget* parent, const wchar_t* title, const wchar_t* text, int buttons, int icon)
{
    OpenMessageBox(parent, fromWide(title), fromWide(text), buttons, icon);
}
} // namespace AppUtil
