// The UI connector's wiring: the three hand-over signals run inside the emit
// on the emitting thread, the errors automatically, everything else queued.
#include "AvUiConnectorBase.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

namespace
{

// Stands in for the antivirus manager: its signals by name and signature.
class TestEmitter : public QObject
{
    Q_OBJECT

signals:
    // Signals have no bodies here: moc generates them, which is why the .moc file is included at
    // the end.
    void ShowBaloon(AvBaloonMsgId id);
    void ShowBaloon2(AvBaloonMsgId id, int code);
    void AvDbVerUInfo(QString id, QString time, QString md5);
    void AvDownloadProgress(QString text);
    void AvError(AvErrorId id);
    void ValidAvDbAssured();
    void NewAvDbDownloaded();
    void DelayedUpdateFinished(bool success);
    void RTStarted();
    void ODStarted();
    void ODPaused();
    void ODResumed();
    void ODStopped(bool keepGoing);
    void AvError2(AvErrorId id, int code);
    // The receiver answers through the pointer, which points into the emitter's stack. The slot
    // therefore has to run before the emit returns; a queued call would find the action gone.
    void AskUserFeedback(bool realTime, FileScanAction* action);
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters);
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved);
};

// Notes on which thread each slot ran.
class Receiver : public AvUiConnectorBase
{
public:
    // A missing name means that the slot has not run yet. There is no lock: the worker's entries
    // are written before the join, and the test thread reads or writes the map only after it.
    std::map<std::string, QThread*> ranOn;

    // A later call overwrites an earlier one, so the last thread is what counts.
    void Note(const char* name) { ranOn[name] = QThread::currentThread(); }
    void ShowBaloon(AvBaloonMsgId) override { Note("ShowBaloon"); }
    void ShowBaloon2(AvBaloonMsgId, int) override { Note("ShowBaloon2"); }
    void AvDbVerUInfo(QString, QString, QString) override { Note("AvDbVerUInfo"); }
    void AvDownloadProgress(QString) override { Note("AvDownloadProgress"); }
    void AvError(AvErrorId) override { Note("AvError"); }
    void ValidAvDbAssured() override { Note("ValidAvDbAssured"); }
    void NewAvDbDownloaded() override { Note("NewAvDbDownloaded"); }
    void DelayedUpdateFinished(bool) override { Note("DelayedUpdateFinished"); }
    void RTStarted() override { Note("RTStarted"); }
    void ODStarted() override { Note("ODStarted"); }
    void ODPaused() override { Note("ODPaused"); }
    void ODResumed() override { Note("ODResumed"); }
    void ODStopped(bool) override { Note("ODStopped"); }
    void AvError2(AvErrorId, int) override { Note("AvError2"); }
    void AskUserFeedback(bool, FileScanAction* action) override
    {
        Note("AskUserFeedback");
        action->answer = SCAN_ACTION_DELETE;
    }
    void ScanProgress(bool, QString, QString, ThreatTransition, ThreatTransition, StatisticInfo) override
    {
        Note("ScanProgress");
    }
    void ScanNotification(bool, ScanNotifType, std::wstring, std::wstring, bool, bool) override
    {
        Note("ScanNotification");
    }
};

TEST(AvUiConnectorTest, ConnectsEachSignalWithTheKindItsThreadsNeed)
{
    TestEmitter manager;
    Receiver receiver;
    receiver.ConnectManager(&manager);

    // Qt makes a QThread object for a std::thread on demand and may free it when the thread ends.
    // The pointer is therefore only compared after the join, never dereferenced.
    QThread* worker = nullptr;
    int answer = 0;
    std::thread thread(
        [&]
        {
            worker = QThread::currentThread();
            FileScanAction action;
            emit manager.AskUserFeedback(false, &action);
            answer = action.answer; // written before the emit returned
            emit manager.ScanProgress(false, "o", "s", TT_CLEAN, TT_NONE, StatisticInfo());
            emit manager.ScanNotification(false, SN_DELETED, L"o", L"s", false, false);
            emit manager.AvError(AV_ERR_SCAN_FAILED);
            emit manager.AvError2(AV_ERR_SCAN_CODE, 5);
            emit manager.ShowBaloon(BALOON_SCANNER_INITIALIZED);
            emit manager.ODStopped(true);
        });
    // After the join all the worker's emits are over. No events have been served on this thread
    // since, so anything queued must still be waiting.
    thread.join();
    EXPECT_EQ(answer, SCAN_ACTION_DELETE);
    for (const char* name : {"AskUserFeedback", "ScanProgress", "ScanNotification"})
        EXPECT_EQ(receiver.ranOn[name], worker) << name;
    // Uses count because operator[] would insert an empty entry, which would upset the total of 17
    // checked below. AvError is queued here since it was emitted away from the receiver's thread.
    for (const char* name : {"AvError", "AvError2", "ShowBaloon", "ODStopped"})
        EXPECT_EQ(receiver.ranOn.count(name), 0u) << name << " waits for the receiver's thread";

    // On the receiver's own thread: errors at once, the rest queued.
    emit manager.AvError(AV_ERR_SCAN_FAILED);
    emit manager.RTStarted();
    emit manager.ShowBaloon2(BALOON_UNKNOWN_ERROR, 3);
    // Sender and receiver now share a thread, so a direct or automatic connection would have run
    // these slots already. A count of zero proves that they are queued.
    EXPECT_EQ(receiver.ranOn.count("RTStarted"), 0u);
    EXPECT_EQ(receiver.ranOn.count("ShowBaloon2"), 0u);
    emit manager.AvDbVerUInfo("1", "t", "m");
    emit manager.AvDownloadProgress("p");
    emit manager.ValidAvDbAssured();
    emit manager.NewAvDbDownloaded();
    emit manager.DelayedUpdateFinished(true);
    emit manager.ODStarted();
    emit manager.ODPaused();
    emit manager.ODResumed();
    // Delivers what both threads queued, including the worker's ODStopped, which is not emitted
    // again here.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.ranOn.size(), 17u) << "every signal reaches its slot";
    for (const auto& [name, ranOn] : receiver.ranOn)
    {
        // The three hand-over slots ran on the worker, as checked above. Every other slot must
        // have run here, also those whose signal came from the worker.
        if (name != "AskUserFeedback" && name != "ScanProgress" && name != "ScanNotification")
        {
            EXPECT_EQ(ranOn, QThread::currentThread()) << name;
        }
    }
}

} // namespace

#include "AvUiConnectorTest.moc"
