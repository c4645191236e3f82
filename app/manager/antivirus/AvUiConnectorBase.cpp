// Wiring of the antivirus manager's signals to the user interface.
#include "AvUiConnectorBase.h"

// Binds a manager's signals to this receiver's slots through one table of signal, slot and
// connection type. The value types are registered first, because Qt refuses a queued call whose
// argument types it does not know by name. Direct entries run in the emitting thread before the
// emit returns, queued ones later in the receiver's event loop, and automatic ones choose by
// thread at each emit.
void AvUiConnectorBase::ConnectManager(QObject* manager)
{
    RegisterAvConnectorTypes();
    const auto direct = Qt::DirectConnection;
    const auto queued = Qt::QueuedConnection;
    const auto automatic = Qt::AutoConnection;
    struct Wire
    {
        const char* signal;
        const char* slot;
        Qt::ConnectionType type;
    };
    // AskUserFeedback has to stay direct: its pointer is valid only during the call, and the
    // answer is written through it. Entries are matched as text at run time, so a changed
    // signature breaks its connection without a compile error.
    const Wire wires[] = {
        {SIGNAL(AskUserFeedback(bool, FileScanAction*)), SLOT(AskUserFeedback(bool, FileScanAction*)),
         direct},
        {SIGNAL(ScanProgress(bool, QString, QString, ThreatTransition, ThreatTransition, StatisticInfo)),
         SLOT(ScanProgress(bool, QString, QString, ThreatTransition, ThreatTransition, StatisticInfo)),
         direct},
        {SIGNAL(ScanNotification(bool, ScanNotifType, std::wstring, std::wstring, bool, bool)),
         SLOT(ScanNotification(bool, ScanNotifType, std::wstring, std::wstring, bool, bool)), direct},
        {SIGNAL(AvError(AvErrorId)), SLOT(AvError(AvErrorId)), automatic},
        {SIGNAL(AvError2(AvErrorId, int)), SLOT(AvError2(AvErrorId, int)), automatic},
        {SIGNAL(ShowBaloon(AvBaloonMsgId)), SLOT(ShowBaloon(AvBaloonMsgId)), queued},
        {SIGNAL(ShowBaloon2(AvBaloonMsgId, int)), SLOT(ShowBaloon2(AvBaloonMsgId, int)), queued},
        {SIGNAL(AvDbVerUInfo(QString, QString, QString)), SLOT(AvDbVerUInfo(QString, QString, QString)),
         queued},
        {SIGNAL(AvDownloadProgress(QString)), SLOT(AvDownloadProgress(QString)), queued},
        {SIGNAL(ValidAvDbAssured()), SLOT(ValidAvDbAssured()), queued},
        {SIGNAL(NewAvDbDownloaded()), SLOT(NewAvDbDownloaded()), queued},
        {SIGNAL(DelayedUpdateFinished(bool)), SLOT(DelayedUpdateFinished(bool)), queued},
        {SIGNAL(ODStarted()), SLOT(ODStarted()), queued},
        {SIGNAL(ODPaused()), SLOT(ODPaused()), queued},
        {SIGNAL(ODResumed()), SLOT(ODResumed()), queued},
        {SIGNAL(ODStopped(bool)), SLOT(ODStopped(bool)), queued},
        {SIGNAL(RTStarted()), SLOT(RTStarted()), queued},
    };
    // A manager without one of the signals simply leaves that slot idle.
    for (const Wire& wire : wires)
        connect(manager, wire.signal, this, wire.slot, wire.type);
}
