// Hands work from any thread to the GUI thread and waits for it, without
// hanging when the GUI closes or is itself waiting for the worker.
#pragma once

#include <functional>

class QThread;
class WaitEvent;

class GuiHandOver
{
public:
    // Runs `work` on the GUI thread (at once when called there) and waits until
    // it has run. Answers false, with the work not done, when the GUI closes or
    // `stopEvent` is set before the GUI thread took the work up; a worker then
    // reports the operation as aborted.
    static bool Run(const std::function<void()>& work, WaitEvent* stopEvent = nullptr);

    // Waits for `thread` to end. On the GUI thread it keeps carrying out the
    // work that threads hand over meanwhile, so a worker that asks the GUI for
    // something (a message box) while the GUI waits for it cannot deadlock.
    static void WaitForThread(QThread* thread);

    // Set once the GUI stops serving hand-overs (the application's exit, or
    // its own closing flag); pending hand-overs are abandoned from then on.
    static void SetGuiClosing(bool closing);
    static bool IsGuiClosing();

    static bool IsGuiThread();

private:
    static void ServePending();
};
