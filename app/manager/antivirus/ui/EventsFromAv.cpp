// The user interface's receiver of the antivirus events.
#include "EventsFromAv.h"

#include "AntivirusDlg.h"
#include "AppFunctions.h"
#include "AppUtil.h"
#include "AppUtilMessageBox.h"
#include "AvUiHost.h"
#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"
#include "SysTray.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QMenu>

#include "HostPath.h"

namespace
{
// Both live for the whole program run.
bool g_firstBalloon = true;
// The number of the next icon, from 1 to 9. It is not reset between scans, so an animation goes on
// where the last one ended.
int g_frame = 1;

constexpr int kMaxText = 8191;
// The same image as frame 1 of the animation.
const QString kNormalIcon = QStringLiteral(":/icons/AV_SCAN01_16x16x8.png");

struct BalloonText
{
    int id;
    const char* title;
    const char* text;
    int icon;
};

const char* const kEngineUpdating =
    "Antivirus is currently being updated and the antivirus engine has not yet been "
    "initialized.\nThe scan engine will start once the antivirus definitions have "
    "been downloaded.";

// The two engine start failures are absent, because ShowBaloon words them by whether a balloon has
// come before. An id without a row gets the general unknown-error text.
const BalloonText kBalloons[] = {
    {BALOON_UPDATE_SERVER_UNREACHABLE, "Error",
     "Could not contact server! Antivirus database will not be updated.", 3},
    {BALOON_SCANNER_INITIALIZED, "Attention!", "Antivirus scanner initialized successfully!", 1},
    {BALOON_PLUGIN_SYSTEM_ERROR, "Error",
     "A detection or disinfection plugin encountered a system error\n(cannot allocate memory or disk space "
     "for "
     "temporary files)",
     3},
    {BALOON_ALREADY_UP_TO_DATE, "Attention!", "Antivirus is already up to date.", 1},
    {BALOON_NOW_UP_TO_DATE, "Attention!", "Antivirus is now up to date.", 1},
    {BALOON_CHECKING_FOR_UPDATES, "Attention!",
     "Antivirus is checking for updates...\n(Meanwhile is still active.)", 1},
    {BALOON_DB_DOWNLOADING, "Attention!",
     "Antivirus database is downloading.\nAntivirus will start once the download is finished.", 1},
};

struct ErrorText
{
    int id;
    const char* title;
    const char* text;
    // If false, the text is shown in English as it stands, without a lookup; the title is
    // translated in either case.
    bool translated;
    int icon;
};

// AV_ERR_INSTANCE_CODE and AV_ERR_SCAN_CODE have no row: they come with a number and are worded by
// AvError2.
const ErrorText kErrors[] = {
    {AV_ERR_DEVICE_FULL, "Attention!",
     "Your device is full.\nAntivirus update could not be performed.\nPlease free up some space on your "
     "device to "
     "benefit from the Antivirus features.",
     true, 2},
    {AV_ERR_WRITE_PROTECTED, "Attention!",
     "The write protect switch is currently enabled. In order to download the latest antivirus definitions, "
     "please "
     "change it to the unlock position.",
     true, 2},
    {AV_ERR_INIT_REQUIRED, "Error", "ThreatScanner_CreateInstance: SCAN_ERROR_INIT_REQUIRED", false, 3},
    {AV_ERR_NO_MEMORY, "Error", "ThreatScanner_CreateInstance: SCAN_ERROR_NO_MEMORY", false, 3},
    {AV_ERR_INSTANCE_BUSY, "Error",
     "The scanner instance cannot be shut down since it is\nrunning active scan or database record "
     "enumeration.",
     true, 3},
    {AV_ERR_SHAREDMEM_MAPPING, "Error", "DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING", true, 3},
    {AV_ERR_SCAN_FAILED, "Error", "Scan failed on this file!", true, 3},
    {AV_ERR_DISINFECT_FAILED, "Error", "Disinfection failed on this file!", true, 3},
    {AV_ERR_PATH_INACCESSIBLE, "Error", "Couldn't access the given path!", true, 3},
    {AV_ERR_ENGINE_BUSY, "Error",
     "The antivirus is busy!\nPlease wait until the current scan is done and try again!", true, 3},
    {AV_ERR_SCAN_STOPPED, "Error", "Info: The scanning was stopped", true, 3},
    {AV_ERR_INTERNAL, "Error", "Info: Av internal error. Please report", true, 3},
    {AV_ERR_MAX_FILES, "Error", "Info: Maximum number of scanned files reached", true, 3},
    {AV_ERR_MAX_ARCHIVE_LEVELS, "Error", "Info: Maximum number of levels inside archive reached", true, 3},
    {AV_ERR_MAX_SCAN_BYTES, "Error", "Info: Av reached maximum reserved scan bytes", true, 3},
    {AV_ERR_RT_MISSED_CHANGES, "Error",
     "Real time scanner missed some disk changes.\nIt is recommended that you restart the application and "
     "make a "
     "manual\nAntivirus Scan of your security partition.",
     true, 3},
    {AV_ERR_OFFLINE, "Error",
     "Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)", true,
     3},
    {AV_ERR_UPDATES_DISABLED, "Error",
     "Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)", true, 3},
};

// Indexed by the notification type, so the order must follow the values of ScanNotifType. Each
// format takes the path first and the threat second, and a new entry also needs the upper bound in
// ScanNotificationFormat raised.
const char* const kNotificationFormats[] = {
    nullptr,
    "Antivirus default action failed for object:\n%s\nThreat: %s",
    "Failed to abort scanning at object:\n%s\nThreat: %s",
    "Disinfection or deletion failed on path:\n%s\nThreat: %s",
    "Failed to rename\n%s\nThreat: %s",
    "Failed to delete\n%s\nThreat: %s",
    "Failed to copy to quarantine\n%s\nThreat: %s",
    "Failed to move to quarantine\n%s\nThreat: %s",
    "Failed to copy and archive to quarantine\n%s\nThreat: %s",
    "Failed to move and archive to quarantine\n%s\nThreat: %s",
    "Disinfection failed on path:\n%s\nThreat: %s",
    "File was disinfected:\n%s\nThreat: %s",
    "Infected file was deleted:\n%s\nThreat: %s",
    "Infected file was moved:\n%s\nThreat: %s",
    "Move failed for infected file:\n%s\nThreat: %s",
    "Could not update archive. This file remains infected inside archive:\n%s\nThreat: %s",
    "Could not scan file because is password protected %s\nThreat: %s",
    "Viral status of file is unknown\n%s\nThreat: %s",
};
const char* const kUnknownNotificationFormat = "Antivirus action failed for object:\n%s\nThreat: %s";

// Entry n - 1 is how long frame n stays, in milliseconds. One round takes about 1500 ms; the two
// zeros let frames 4 and 5 give way on the next pass of the event loop.
const int kFrameDelays[] = {500, 100, 300, 0, 0, 200, 100, 100, 200};

QString Tr(const char* text)
{
    return AvUiHost::Translate(text);
}

void Balloon(SysTray* tray, const QString& title, const QString& text, int icon, int timeoutMs)
{
    // An empty text is what FormatTranslated returns when no format could be filled, and it shows
    // no balloon.
    if (tray && !text.isEmpty())
        tray->ShowBalloon(title.toStdWString(), text.toStdWString(), icon, timeoutMs);
}

// Outside names may hold line ends or other control characters.
QString Shown(const QString& text)
{
    return AvScanLog::EscapeControls(text);
}
} // namespace

EventsFromAv::EventsFromAv()
{
    m_animation.setSingleShot(true);
}

EventsFromAv::~EventsFromAv()
{
    m_animation.stop();
    // Settles the boxes that still wait. One already on screen is settled by its own callback,
    // which copes with this object being gone.
    DropBoxes();
}

void EventsFromAv::ResetFirstBalloon()
{
    // The flag belongs to the program and not to one receiver, so creating a new receiver does not
    // by itself bring back the first-balloon wording.
    g_firstBalloon = true;
}

void EventsFromAv::Initialize(QObject* manager, PropertyBagHddV2* bag, SysTray* tray, QMenu* submenu,
                              AntivirusDlg* dialog)
{
    m_bag = bag;
    m_tray = tray;
    m_submenu = submenu;
    m_dialog = dialog;
    if (manager)
        ConnectManager(manager);
    // Unique, so that a second Initialize does not advance the animation by two frames per
    // timeout.
    connect(&m_animation, &QTimer::timeout, this, &EventsFromAv::OnNextTrayIconFrame, Qt::UniqueConnection);
    InitScanLog();
}

std::wstring EventsFromAv::DocumentLetter() const
{
    return AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER");
}

void EventsFromAv::InitScanLog()
{
    const QString drive = QString::fromStdWString(DocumentLetter());
    // Without a drive letter there is no partition to hold the log, so it is not opened.
    if (drive.isEmpty())
        return;
    // Older versions kept the log at the partition's root.
    QFile::remove(quor::HostPath(drive + QStringLiteral("/TovarelAv.log")));
    m_scanLog.Open(drive + QStringLiteral("/SYSTEM/AvLogs/TovarelAv.log"));
}

QString EventsFromAv::FormatTranslated(const char* english, const FormatArgs& args)
{
    QString out;
    // The translation is tried first, then the English original, in case a translation's
    // placeholders do not fit the arguments. If both fail the result is empty.
    if (!FormatPrintf(Tr(english), args, out) && !FormatPrintf(QString::fromLatin1(english), args, out))
        out.clear();
    return out.left(kMaxText);
}

// The names stay untranslated because they are compared as text, in the colour table of the scan
// log window and in LogScanResult. Zero and values above 13 give an empty string, which a state
// cell shows as "no action".
QString EventsFromAv::ThreatTransitionName(int value)
{
    static const char* const names[] = {"",
                                        "scan failed",
                                        "clean",
                                        "disinfected",
                                        "infected",
                                        "suspicious",
                                        "renamed",
                                        "deleted",
                                        "deletion failed",
                                        "moved",
                                        "password protected",
                                        "move failed",
                                        "archive repack failed",
                                        "skipped"};
    if (value < 1 || value > 13)
        return QString();
    return QString::fromLatin1(names[value]);
}

const char* EventsFromAv::ScanNotificationFormat(int type)
{
    // The lower bound keeps the null entry at index 0 from being returned; 0 and 18, for example,
    // both give the general format.
    if (type >= 1 && type <= 17)
        return kNotificationFormats[type];
    return kUnknownNotificationFormat;
}

QString EventsFromAv::CutThreat(const QString& threat)
{
    // Keeps the part up to the first closing bracket of a chain: for "[A]->[B]" the match is at 2
    // and the result is "[A]". Without a match, or with one at the very start, the text stays
    // whole.
    const int at = threat.indexOf(QLatin1String("]->["));
    return at > 0 ? threat.left(at + 1) : threat;
}

void EventsFromAv::ShowBaloon(AvBaloonMsgId id)
{
    // These values stand for an id found in neither the branches nor the table, and each branch
    // replaces only what differs.
    QString title = Tr("Error");
    QString text = Tr("Antivirus reported an unknown error.");
    int icon = 3;
    if (id == BALOON_ENGINE_LOADING)
    {
        // As the first balloon of the run, a failed engine load is told as an update still in
        // progress, since the definitions may not have been downloaded yet. Later the same event
        // is reported as an engine error.
        title = Tr(g_firstBalloon ? "Attention!" : "Error");
        text = Tr(g_firstBalloon ? kEngineUpdating : "ThreatScanner_Initialize: SCAN_ERROR_LOADING_ENGINE");
        icon = g_firstBalloon ? 1 : 3;
    }
    else if (id == BALOON_ENGINE_FILE_OPEN)
    {
        text = Tr(g_firstBalloon ? kEngineUpdating : "ThreatScanner_Initialize: SCAN_ERROR_FILE_OPEN");
    }
    else
    {
        for (const BalloonText& balloon : kBalloons)
            if (balloon.id == id)
            {
                title = Tr(balloon.title);
                text = Tr(balloon.text);
                icon = balloon.icon;
            }
    }
    Balloon(m_tray, title, text, icon, 5000);
    // Cleared after any balloon, whatever its id, and even when there was no tray icon to show it.
    g_firstBalloon = false;
}

void EventsFromAv::ShowBaloon2(AvBaloonMsgId, int code)
{
    // The cast makes a negative code print as its 32-bit pattern, so -1 reads 0xFFFFFFFF.
    const QString text = QStringLiteral("Antivirus: ") +
                         FormatTranslated("Failed with error code: 0x%X", {static_cast<std::uint32_t>(code)});
    Balloon(m_tray, Tr("Error"), text, 3, 5000);
}

void EventsFromAv::AvDbVerUInfo(QString id, QString time, QString md5)
{
    m_scanLog.WriteDbVersion(id, time, md5);
}

void EventsFromAv::AvDownloadProgress(QString text)
{
    // The submenu's title serves as the progress display. It is built anew each time, so the texts
    // do not pile up.
    if (m_submenu)
        m_submenu->setTitle(Tr("Antivirus") + QLatin1Char(' ') + text);
}

void EventsFromAv::AvError(AvErrorId id)
{
    for (const ErrorText& error : kErrors)
        if (error.id == id)
        {
            // Missed disk changes are the one error shown even when the drive suppresses pop-ups,
            // because the user has to act on it with a restart and a manual scan.
            QueueBox(id == AV_ERR_RT_MISSED_CHANGES, Tr(error.title),
                     error.translated ? Tr(error.text) : QString::fromLatin1(error.text), error.icon);
            return;
        }
    QueueBox(false, Tr("Error"), QStringLiteral("unknown error @EventsFromAv::AvError"), 3);
}

void EventsFromAv::AvError2(AvErrorId id, int code)
{
    // Only these two ids carry a code worth showing; for others the text names this method and
    // leaves the code out.
    const QString text =
        id == AV_ERR_INSTANCE_CODE || id == AV_ERR_SCAN_CODE
            ? QStringLiteral("Antivirus: ") +
                  FormatTranslated("Failed with error code: 0x%X", {static_cast<std::uint32_t>(code)})
            : QStringLiteral("unknown error @EventsFromAv::AvError2");
    QueueBox(false, Tr("Error"), text, 3);
}

// Boxes are shown one at a time in the order they arrive. Everything a box needs is gathered here,
// because it may open much later, when the scan and the current report have changed.
void EventsFromAv::QueueBox(bool alwaysShown, const QString& title, const QString& text, int icon)
{
    if (m_boxesStopped || (!alwaysShown && AvUiHost::IsPopupSuppressed(m_bag)))
        return;
    std::shared_ptr<AvErrorReport> report = AvErrorReport::Current();
    QString shown = text;
    // The object goes on a line of its own, with its control characters escaped so that a file
    // name cannot add further lines to the box.
    if (report && !report->Object().isEmpty())
        shown += QLatin1Char('\n') + Shown(AvUiHost::DriveForm(report->Object()));
    // Counted when the box is queued, not when it opens. Each call needs its BoxClosed, which
    // comes from the callback in ShowNextBox or, for a box that was never opened, from DropBoxes.
    if (report)
        report->BoxOpened();
    m_boxes.push_back(PendingBox{title, shown, icon, m_dialog && m_dialog->IsScanRunning(), report});
    if (!m_boxOnScreen)
        ShowNextBox();
}

// Reaches only the waiting boxes: the one on screen has already left the queue and reports its
// closing itself.
void EventsFromAv::DropBoxes()
{
    for (const PendingBox& box : m_boxes)
        if (box.report)
            box.report->BoxClosed();
    m_boxes.clear();
}

void EventsFromAv::StopBoxes()
{
    // Set before the queue is emptied, so that nothing can be added behind it.
    m_boxesStopped = true;
    DropBoxes();
}

void EventsFromAv::ShowNextBox()
{
    // A queued call can come too late: QueueBox may have opened another box in the meantime, or
    // DropBoxes may have emptied the queue.
    if (m_boxOnScreen || m_boxes.empty())
        return;
    const PendingBox box = m_boxes.front();
    // The box is taken out and the flag set before anything opens, so an error arriving meanwhile
    // waits in the queue and does not open a second box.
    m_boxes.pop_front();
    m_boxOnScreen = true;
    // The dialog may have been destroyed since the box was queued; the pointer is then null and
    // the box opens without a parent.
    QWidget* parent = box.overDialog ? m_dialog.data() : nullptr;
    QPointer<EventsFromAv> self(this);
    AppUtil::OpenMessageBox(parent, box.title, box.text, AppUtil::MbOk, box.icon,
                            [self, report = box.report](int)
                            {
                                // Done before the check on the receiver: the callback shares
                                // ownership of the report, which must hear of the closing even if
                                // the receiver is gone.
                                if (report)
                                    report->BoxClosed();
                                // The antivirus may have been torn down while the box was open.
                                if (!self)
                                    return;
                                self->m_boxOnScreen = false;
                                // The next box is opened from the event loop, after this callback
                                // has returned, and not from inside the closing of the last one.
                                if (!self->m_boxes.empty())
                                    QMetaObject::invokeMethod(self.data(), &EventsFromAv::ShowNextBox,
                                                              Qt::QueuedConnection);
                            });
}

void EventsFromAv::ValidAvDbAssured()
{
    // AvUiManager listens to this second signal; it inserts the scan tabs and enables the tray
    // entries.
    emit ValidAvDbAssured2();
}

void EventsFromAv::NewAvDbDownloaded()
{
    if (!m_bag)
        return;
    // This is the computer's current date, not one taken from the downloaded database.
    const std::wstring date = AppUtil::FormatDateMdy(QDateTime::currentSecsSinceEpoch());
    m_bag->SetStringProperty(AV_LAST_UPDATE_DATE, date);
}

void EventsFromAv::DelayedUpdateFinished(bool) {}

void EventsFromAv::RTStarted()
{
    emit RTStarted2();
}

void EventsFromAv::StartTrayAnimation()
{
    // An animation already under way keeps its pace and is not thrown back to the initial 500 ms.
    if (m_animation.isActive())
        return;
    m_animation.setSingleShot(true);
    m_animation.start(500);
}

void EventsFromAv::StopTrayAnimation()
{
    // Each frame starts the timer again, so an idle timer means that no animation runs. A scan
    // stopped after a pause therefore leaves the icon alone here, as the pause has already
    // restored it.
    if (!m_animation.isActive())
        return;
    m_animation.stop();
    SetTrayIcon(kNormalIcon);
}

void EventsFromAv::ODStarted()
{
    StartTrayAnimation();
    if (m_dialog)
        m_dialog->ODStarted();
}

void EventsFromAv::ODPaused()
{
    StopTrayAnimation();
    if (m_dialog)
        m_dialog->ODPaused();
}

void EventsFromAv::ODResumed()
{
    StartTrayAnimation();
    if (m_dialog)
        m_dialog->ODResumed();
}

void EventsFromAv::ODStopped(bool keepGoing)
{
    StopTrayAnimation();
    if (m_dialog)
        m_dialog->ODStopped(keepGoing);
}

int EventsFromAv::NextFrame()
{
    // A number out of range is reported as 1, which is also where OnNextTrayIconFrame goes on from
    // it.
    return g_frame >= 1 && g_frame <= 9 ? g_frame : 1;
}

void EventsFromAv::SetTrayIcon(const QString& icon)
{
    // Remembered even without a tray icon to set.
    m_lastIcon = icon;
    if (m_tray)
        m_tray->SetTrayIcon(icon);
}

// Shows the current frame, moves on to the next and starts the timer with the shown frame's delay.
// After frame 9, which stays 200 ms, the counter reaches 10 and goes back to 1.
void EventsFromAv::OnNextTrayIconFrame()
{
    QString icon;
    int delay = 0;
    if (g_frame >= 1 && g_frame <= 9)
    {
        icon = QStringLiteral("AV_SCAN0%1_16x16x8.png").arg(g_frame);
        delay = kFrameDelays[g_frame - 1];
    }
    else
    {
        // With the increment below this becomes 1. No icon is set, and the zero delay brings frame
        // 1 on the next pass of the event loop.
        g_frame = 0;
    }
    ++g_frame;
    if (g_frame > 9)
        g_frame = 1;
    if (!icon.isEmpty())
        SetTrayIcon(QStringLiteral(":/icons/") + icon);
    // Single shot, because the delay differs from frame to frame.
    m_animation.setSingleShot(true);
    m_animation.start(delay);
}

// No question is put to the user: the answer is written into the caller's structure before this
// returns.
void EventsFromAv::AskUserFeedback(bool realTime, FileScanAction* action)
{
    if (!action)
        return;
    // The order counts. Closing comes first and aborts even on a clean object; a clean object then
    // continues in both kinds of scan. Of the rest, real-time scanning deletes, while an on-demand
    // scan follows the dialog's setting, or deletes if there is no dialog.
    if (AvUiHost::Get().IsClosing())
        action->answer = SCAN_ACTION_ABORT;
    else if (action->statusText == L"clean")
        action->answer = SCAN_ACTION_CONTINUE;
    else if (realTime)
        action->answer = SCAN_ACTION_DELETE;
    else
        action->answer = m_dialog ? m_dialog->GetInfectedAction() : SCAN_ACTION_DELETE;
}

void EventsFromAv::ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                                ThreatTransition final, StatisticInfo counters)
{
    const QString threat = CutThreat(status);
    const QString path = AvUiHost::DriveForm(object);
    // The log is given the unescaped forms, because LogScanResult escapes them itself. The dialog
    // calls below get the escaped ones, and only for on-demand scans; real-time results end in the
    // log.
    LogScanResult(realTime, path, threat, initial, final);
    if (!realTime && m_dialog)
    {
        m_dialog->UpdateStatistics(Shown(path), Shown(threat), counters);
        m_dialog->AddScanResult(Shown(path), Shown(threat), ThreatTransitionName(initial),
                                ThreatTransitionName(final));
    }
}

void EventsFromAv::LogScanResult(bool realTime, const QString& rawPath, const QString& rawThreat, int initial,
                                 int final)
{
    // Clean and skipped objects can be left out by the log's own settings; results with any other
    // initial state are written.
    if ((initial == TT_CLEAN && !m_scanLog.LogClean()) || (initial == TT_SKIPPED && !m_scanLog.LogSkipped()))
        return;
    // Names from the partition may hold any character; none may end the line.
    const QString path = AvScanLog::EscapeControls(rawPath);
    const QString threat = AvScanLog::EscapeControls(rawThreat);
    const QString initialName = ThreatTransitionName(initial);
    // Where several values go in, they are passed to a single arg call, so a path that itself
    // contains "%1" is not taken for a placeholder.
    QString line;
    // The first match decides. An object going from infected to deleted reads "was 'infected' and
    // now is 'deleted'"; one whose final state is TT_NONE or unchanged gets a plain status line,
    // and the clean marker is not repeated as a threat.
    if (initial == TT_PASSWORD_PROTECTED)
        line = QStringLiteral("File: '%1' cannot be scanned because is password protected").arg(path);
    else if (final != TT_NONE && final != initial)
        line = QStringLiteral("was '%1' and now is '%2'. File '%3' Threat: '%4'")
                   .arg(initialName, ThreatTransitionName(final), path, threat);
    else if (initialName == QLatin1String("clean") && threat == QLatin1String("[CLEAN]"))
        line = QStringLiteral("status: 'clean' File '%1'").arg(path);
    else
        line = QStringLiteral("status: '%1' File '%2': Threat: '%3'").arg(initialName, path, threat);
    m_scanLog.WriteScanEvent(realTime, line);
}

void EventsFromAv::ScanNotification(bool realTime, ScanNotifType type, std::wstring object,
                                    std::wstring status, bool noBalloon, bool)
{
    const QString threat = Shown(CutThreat(QString::fromStdWString(status)));
    const QString path = Shown(AvUiHost::DriveForm(QString::fromStdWString(object)));
    QString text = FormatTranslated(ScanNotificationFormat(type), {path, threat});
    // Logged before the balloon check, so a notification without a balloon still leaves a trace.
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"ScanProgressCallback2 scan failed: %s", text);
    if (noBalloon)
        return;
    const QString logPath = m_scanLog.Path();
    // These two cases replace the formatted text with one that points to the scan log. A deletion
    // does so only in real-time scanning; in an on-demand scan it keeps the general wording.
    if (type == SN_PASSWORD_PROTECTED)
        text = QStringLiteral(
                   "Could not scan the file %1 for viruses.\nPlease check AV log file %2 for scan details")
                   .arg(path, logPath);
    else if (realTime && type == SN_DELETED)
        text = QStringLiteral("Virus '%1' detected in file %2. The file is deleted. Please check AV log file "
                              "%3 for scan details.")
                   .arg(threat, path, logPath);
    Balloon(m_tray, QStringLiteral("Antivirus"), text, 1, 5000);
}
