// The antivirus events as the user sees them: balloons, message boxes, the
// scanning animation of the tray icon, the download progress in the tray's
// "Antivirus" submenu, the scan log, the date of the last database download,
// the antivirus dialog's scan state and results, and the automatic answer
// about an infected object. Lives on the GUI thread.
#pragma once

#include "AvErrorReport.h"
#include "AvScanLog.h"
#include "AvUiConnectorBase.h"
#include "FormatArg.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

class AntivirusDlg;
class PropertyBagHddV2;
class QMenu;
class SysTray;

class EventsFromAv : public AvUiConnectorBase
{
    Q_OBJECT

public:
    EventsFromAv();
    ~EventsFromAv() override;

    // Once, when the antivirus starts: keeps the pointers, connects the
    // manager's events and the animation, opens the scan log.
    void Initialize(QObject* manager, PropertyBagHddV2* bag, SysTray* tray, QMenu* submenu,
                    AntivirusDlg* dialog);

    static QString ThreatTransitionName(int value);
    static const char* ScanNotificationFormat(int type);
    // The threat up to and including the first "]" of a "]->[" past its start.
    static QString CutThreat(const QString& threat);
    // A wide printf format translated in "MTEXT" and filled; the English
    // format when the translation does not fit the arguments.
    static QString FormatTranslated(const char* english, const FormatArgs& args);

    AvScanLog& ScanLog() { return m_scanLog; }
    bool IsAnimating() const { return m_animation.isActive(); }
    int AnimationDelay() const { return m_animation.interval(); }
    // The frame the animation shows next, 1 to 9.
    static int NextFrame();
    // The icon this receiver last gave the tray; empty before the first.
    const QString& LastTrayIcon() const { return m_lastIcon; }
    // Error boxes waiting for their turn, the one on screen not counted.
    int PendingBoxes() const { return static_cast<int>(m_boxes.size()); }
    // The antivirus stops: boxes still waiting are dropped (their scanning
    // threads go on) and no new one is queued; one on screen stays until
    // confirmed.
    void StopBoxes();

    // A program run starts with its first balloon still to come; tests start runs of their own.
    static void ResetFirstBalloon();

signals:
    void ValidAvDbAssured2();
    void RTStarted2();

public slots:
    void ShowBaloon(AvBaloonMsgId id) override;
    void ShowBaloon2(AvBaloonMsgId id, int code) override;
    void AvDbVerUInfo(QString id, QString time, QString md5) override;
    void AvDownloadProgress(QString text) override;
    void AvError(AvErrorId id) override;
    void ValidAvDbAssured() override;
    void NewAvDbDownloaded() override;
    void DelayedUpdateFinished(bool success) override;
    void RTStarted() override;
    void ODStarted() override;
    void ODPaused() override;
    void ODResumed() override;
    void ODStopped(bool keepGoing) override;
    void AvError2(AvErrorId id, int code) override;
    void AskUserFeedback(bool realTime, FileScanAction* action) override;
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters) override;
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved) override;

    void OnNextTrayIconFrame();

private:
    void ShowNextBox();

private:
    struct PendingBox
    {
        QString title;
        QString text;
        int icon;
        // A tab ran a scan when the error came: the box belongs to the dialog.
        bool overDialog;
        // The scanning thread that reported it waits for its confirmation.
        std::shared_ptr<AvErrorReport> report;
    };

    void InitScanLog();
    void LogScanResult(bool realTime, const QString& path, const QString& threat, int initial, int final);
    void StartTrayAnimation();
    void StopTrayAnimation();
    // One box at a time, opened without a nested loop; a scanning thread's
    // error names its object, and that thread waits until the box is
    // confirmed (or it is stopped).
    void QueueBox(bool alwaysShown, const QString& title, const QString& text, int icon);
    void DropBoxes();
    std::wstring DocumentLetter() const;
    void SetTrayIcon(const QString& icon);

    QTimer m_animation;
    PropertyBagHddV2* m_bag = nullptr;
    SysTray* m_tray = nullptr;
    QPointer<QMenu> m_submenu;
    QPointer<AntivirusDlg> m_dialog;
    AvScanLog m_scanLog;
    std::deque<PendingBox> m_boxes;
    bool m_boxOnScreen = false;
    bool m_boxesStopped = false;
    QString m_lastIcon;
};
