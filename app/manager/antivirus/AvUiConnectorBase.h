// The receiver of the antivirus manager's events, which the user interface
// implements, and the wiring that gives each signal the connection its
// threads need.
#pragma once

#include "AvTypes.h"

#include <QObject>
#include <QString>

class AvUiConnectorBase : public QObject
{
    Q_OBJECT

public:
    // Connects every event signal of `manager` to the slot of the same name:
    // the three that hand over objects run inside the emit, the errors
    // automatically, the rest queued.
    void ConnectManager(QObject* manager);

public slots:
    virtual void ShowBaloon(AvBaloonMsgId id) = 0;
    virtual void ShowBaloon2(AvBaloonMsgId id, int code) = 0;
    virtual void AvDbVerUInfo(QString id, QString time, QString md5) = 0;
    virtual void AvDownloadProgress(QString text) = 0;
    virtual void AvError(AvErrorId id) = 0;
    virtual void ValidAvDbAssured() = 0;
    virtual void NewAvDbDownloaded() = 0;
    virtual void DelayedUpdateFinished(bool success) = 0;
    virtual void RTStarted() = 0;
    virtual void ODStarted() = 0;
    virtual void ODPaused() = 0;
    virtual void ODResumed() = 0;
    virtual void ODStopped(bool keepGoing) = 0;
    virtual void AvError2(AvErrorId id, int code) = 0;
    virtual void AskUserFeedback(bool realTime, FileScanAction* action) = 0;
    virtual void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                              ThreatTransition final, StatisticInfo counters) = 0;
    virtual void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                                  bool noBalloon, bool reserved) = 0;
};
