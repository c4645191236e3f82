// A scan tab of the antivirus dialog.
#include "AntivirusTab.h"

#include "AvUiHost.h"
#include "CAntivirusScanInfoDlg.h"
#include "ClassicStyle.h"
#include "HostPath.h"
#include "LanguageManager.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "ui_AntivirusTab.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>

#include <memory>
#include <mutex>

namespace
{
// Runs one scan tab from the start click to the end of the scan. A click picks a path, marks the
// tab as running and emits ODStart; pause, resume and stop are only requests, and the buttons that
// depend on their outcome change when ODPaused, ODResumed or ODStopped comes back. Reports that
// arrive while no scan runs are dropped. Progress is thinned out by a single-shot timer, while
// result rows go straight to the log window. The chooser replacement is shared by all tabs and
// guarded by this lock.
std::mutex g_chooserLock;
// Empty means that HostChooser asks the user.
AntivirusTab::Chooser g_chooser;

// Ten views a second: as fast as anyone reads a changing number.
constexpr int kProgressIntervalMs = 100;

QString Translate(const char* text)
{
    // The context is the class name, the same one tr() uses inside the class.
    return QCoreApplication::translate("AntivirusTab", text);
}

// Blocks until the dialog is answered. Cancelling and accepting without a selection both give an
// empty string, which the start click takes as no scan.
QString HostChooser(ScanTabMode mode, QWidget* parent, const QString& caption)
{
    std::unique_ptr<QFileDialog> dialog(AntivirusTab::CreateChooser(mode, parent, caption));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}
} // namespace

QFileDialog* AntivirusTab::CreateChooser(ScanTabMode mode, QWidget* parent, const QString& caption)
{
    // The partition's root: the folder a user of the drive scans from, not
    // the folder the program runs in.
    const QString drive = QString::fromStdWString(AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"));
    // A drive of "E:" gives "E:/" before the conversion to a host path. Without a defined drive
    // the start stays empty and Qt falls back to the current directory.
    const QString start = drive.isEmpty() ? QString() : quor::HostPath(drive + QLatin1Char('/'));
    auto* dialog = new QFileDialog(parent, caption, start);
    // The toolkit's own dialog: its texts come from the toolkit's
    // translations, which follow the language the user chose.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (mode == ScanTabPath)
    {
        dialog->setFileMode(QFileDialog::Directory);
        // Qt honours this option only in Directory mode.
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    }
    else
    {
        dialog->setFileMode(QFileDialog::ExistingFile);
        // "*.*" would hide every name without a dot here.
        dialog->setNameFilter(Translate("All Files (*)"));
    }
    return dialog;
}

AntivirusTab::AntivirusTab(QWidget* parent, ScanTabMode mode)
    : QWidget(parent), m_ui(new Ui::AntivirusTab), m_mode(mode)
{
    UiResources::Init();
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, true);
    if (WideScreen::IsWide())
    {
        ClassicStyle::Apply(m_ui->m_btnDelete);
        ClassicStyle::Apply(m_ui->m_btnDisinfect);
        WideScreen::Apply(this);
    }
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("AntivirusTab")));
    m_scanInfo = new CAntivirusScanInfoDlg(this);
    // Single shot, so the timer runs only after a view was shown and falls idle when reports
    // cease.
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &AntivirusTab::ShowPendingProgress);
    if (LanguageManager* languages = AvUiHost::Get().Languages())
        languages->RegisterListener(this);
    OnInitDialog();
}

AntivirusTab::~AntivirusTab()
{
    if (LanguageManager* languages = AvUiHost::Get().Languages())
        languages->UnregisterListener(this);
}

void AntivirusTab::OnInitDialog()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_ui->m_btnPauseScan, m_ui->m_btnResumeScan, m_ui->m_btnStopScan, m_ui->m_lblScannedFilesStatic,
             m_ui->m_lblVirusesStatic, m_ui->m_lblCleanFilesStatic, m_ui->m_lblSpywaresStatic,
             m_ui->m_lblInfectedFilesStatic, m_ui->m_lblAdywaresStatic, m_ui->m_lblUnknownStatusStatic,
             m_ui->m_lblUnknownThreatsStatic})
        ClassicStyle::Apply(widget);
    m_ui->m_lblAvPath->clear();
    // Nothing runs yet, so only the start button is usable; the other three become available as a
    // scan moves on.
    m_ui->m_btnPauseScan->setEnabled(false);
    m_ui->m_btnResumeScan->setEnabled(false);
    m_ui->m_btnStopScan->setEnabled(false);
    // In device mode this label is input as well as display: OnClickedAvStartScan reads the path
    // to scan back from it. A drive of "E:" becomes "E:\".
    if (m_mode == ScanTabDevice)
        m_ui->m_lblAvPath->setText(
            QString::fromStdWString(AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER")) +
            QLatin1Char('\\'));
    Retranslate();
    connect(m_ui->m_btnSelectPath, &QPushButton::clicked, this, &AntivirusTab::OnClickedAvStartScan);
    connect(m_ui->m_btnPauseScan, &QPushButton::clicked, this, &AntivirusTab::OnClickedAvPause);
    connect(m_ui->m_btnResumeScan, &QPushButton::clicked, this, &AntivirusTab::OnClickedAvResume);
    connect(m_ui->m_btnStopScan, &QPushButton::clicked, this, &AntivirusTab::OnClickedAvStop);
    connect(m_ui->m_btnScanInfo, &QPushButton::clicked, this, &AntivirusTab::OnClickedAvInfo);
}

void AntivirusTab::Retranslate()
{
    // The dots mark that a chooser opens first; the device tab starts without one.
    if (m_mode != ScanTabDevice)
        m_ui->m_btnSelectPath->setText(Translate("Start Scan") + QStringLiteral("..."));
    // Indexed by m_mode, so the order must follow ScanTabMode. The literals are translated at each
    // call, which lets a language change take effect.
    static const char* const captions[] = {"Device: ", "Path: ", "File: "};
    m_ui->m_lblAvPathStatic->setText(Translate(captions[m_mode]));
}

void AntivirusTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        m_ui->retranslateUi(this);
        Retranslate();
    }
}

bool AntivirusTab::IsDisinfectChosen() const
{
    return m_ui->m_btnDisinfect->isChecked();
}

void AntivirusTab::SetChooser(Chooser chooser)
{
    // The lock covers only the replacement; a chooser already copied by a pick goes on with the
    // old one.
    std::lock_guard<std::mutex> lock(g_chooserLock);
    g_chooser = std::move(chooser);
}

// Copies the chooser under the lock and calls it outside, since it may block for long or call
// SetChooser itself, which would deadlock on this non-recursive mutex. The answer is turned into
// its drive form; an empty one stays empty.
QString AntivirusTab::PickDirectory()
{
    Chooser chooser;
    {
        std::lock_guard<std::mutex> lock(g_chooserLock);
        chooser = g_chooser;
    }
    const QString caption = Translate("Pick a Directory:");
    const QString chosen =
        chooser ? chooser(ScanTabPath, this, caption) : HostChooser(ScanTabPath, this, caption);
    return AvUiHost::DriveForm(chosen);
}

QString AntivirusTab::PickFile()
{
    Chooser chooser;
    {
        std::lock_guard<std::mutex> lock(g_chooserLock);
        chooser = g_chooser;
    }
    const QString caption = Translate("Open File");
    // Unlike the folder chooser, this one hangs on the tab's parent, which is null until the tab
    // is inserted.
    QWidget* parent = parentWidget();
    const QString chosen =
        chooser ? chooser(ScanTabFile, parent, caption) : HostChooser(ScanTabFile, parent, caption);
    return AvUiHost::DriveForm(chosen);
}

// Shortens a path to its last part, accepting both kinds of slash. "E:\docs\" loses its trailing
// slash, the last separator is at 2, and "docs" remains. "E:\" becomes "E:", which has no
// separator and is returned whole.
QString AntivirusTab::DisplayName(const QString& path) const
{
    if (m_mode == ScanTabDevice)
        return path;
    QString trimmed = path;
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('\\')) || trimmed.endsWith(QLatin1Char('/'))))
        trimmed.chop(1);
    const int cut = std::max(trimmed.lastIndexOf(QLatin1Char('\\')), trimmed.lastIndexOf(QLatin1Char('/')));
    // The second test keeps a lone "/" from turning into an empty name.
    return cut >= 0 && cut + 1 < trimmed.size() ? trimmed.mid(cut + 1) : trimmed;
}

void AntivirusTab::OnClickedAvStartScan()
{
    // Cleared before the path is picked, so the log is empty even if the chooser is cancelled.
    m_scanInfo->Clear();
    QString path;
    if (m_mode == ScanTabDevice)
        path = m_ui->m_lblAvPath->text();
    else if (m_mode == ScanTabPath)
        path = PickDirectory();
    else
        path = PickFile();
    // Kept in full because the label below gets the short name and then each reported object;
    // ODStopped restores the label from here.
    m_scannedPath = path;
    if (path.isEmpty())
        return;
    m_ui->m_btnPauseScan->setEnabled(true);
    m_ui->m_btnResumeScan->setEnabled(false);
    m_ui->m_btnStopScan->setEnabled(true);
    m_ui->m_btnSelectPath->setEnabled(false);
    const QString shown = DisplayName(path);
    m_scanInfo->SetPath(path, shown);
    m_ui->m_lblAvPath->setText(shown);
    m_ui->m_lblAvPath->setToolTip(path);
    // Must precede the signal: directly connected slots run inside the emit, and both the dialog's
    // RunningTab and this tab's own handlers rely on the flag.
    m_running = true;
    emit ODStart(QStringList{path});
}

void AntivirusTab::OnClickedAvPause()
{
    // Blocks a second request while this one is pending. Resume is enabled only once ODPaused
    // confirms it.
    m_ui->m_btnPauseScan->setEnabled(false);
    emit ODPause();
}

void AntivirusTab::OnClickedAvResume()
{
    m_ui->m_btnResumeScan->setEnabled(false);
    emit ODResume();
}

void AntivirusTab::OnClickedAvStop()
{
    // All three go dark at once, and start stays disabled until ODStopped arrives, so no new scan
    // can overlap the one that is ending.
    m_ui->m_btnPauseScan->setEnabled(false);
    m_ui->m_btnResumeScan->setEnabled(false);
    m_ui->m_btnStopScan->setEnabled(false);
    emit ODStop();
}

void AntivirusTab::OnClickedAvInfo()
{
    m_scanInfo->show();
    // Brings the window forward when it is already open behind others.
    m_scanInfo->raise();
}

// Takes the untranslated source text, which serves as the lookup key.
void AntivirusTab::Notice(const char* text)
{
    AvUiHost::Get().ShowNotification(Translate("Attention!").toStdWString(), Translate(text).toStdWString(),
                                     1, 5000);
}

void AntivirusTab::ODPaused()
{
    if (!m_running)
        return;
    // Shows the last report now, so the figures seen during the pause are not one view behind.
    ShowPendingProgress();
    Notice("The current scan was successfully paused!");
    m_ui->m_btnResumeScan->setEnabled(true);
}

void AntivirusTab::ODResumed()
{
    if (!m_running)
        return;
    Notice("The current scan was successfully resumed!");
    m_ui->m_btnPauseScan->setEnabled(true);
}

void AntivirusTab::ODStopped(bool completed)
{
    if (!m_running)
        return;
    // Has to come before the timer is stopped, because showing a view starts the timer again, and
    // before the label is restored, because it writes the last object's path there.
    ShowPendingProgress();
    m_progressTimer.stop();
    Notice(completed ? "Scan completed." : "The current scan was successfully stopped!");
    m_ui->m_btnSelectPath->setEnabled(true);
    m_ui->m_btnPauseScan->setEnabled(false);
    m_ui->m_btnResumeScan->setEnabled(false);
    m_ui->m_btnStopScan->setEnabled(false);
    // Puts back the full path, which the device tab needs as input for its next scan.
    m_ui->m_lblAvPath->setText(m_scannedPath);
    // From here on late progress and result reports are ignored.
    m_running = false;
}

// Keeps only the newest report. With reports at 0, 30 and 60 ms, the first shows at once and
// starts the 100 ms timer, the second is overwritten by the third, and the third shows when the
// timer fires.
void AntivirusTab::UpdateStatistics(const QString& path, const QString&, const StatisticInfo& counters)
{
    if (!m_running)
        return;
    m_pendingPath = path;
    m_pendingCounters = counters;
    m_progressPending = true;
    // The first report after a quiet spell shows at once, later ones with the next view.
    if (!m_progressTimer.isActive())
        ShowPendingProgress();
}

void AntivirusTab::ShowPendingProgress()
{
    // Reached by the timer with nothing new, this returns without restarting it, so the next
    // report shows immediately.
    if (!m_progressPending)
        return;
    m_progressPending = false;
    m_ui->m_lblAvPath->setText(m_pendingPath);
    ShowCounters(m_pendingCounters);
    m_progressTimer.start();
}

void AntivirusTab::ShowCounters(const StatisticInfo& counters)
{
    m_ui->m_lblScannedFiles->setText(QString::number(counters.objectsScanned));
    m_ui->m_lblCleanFiles->setText(QString::number(counters.cleanObjects));
    m_ui->m_lblInfectedFiles->setText(QString::number(counters.infectedObjects));
    m_ui->m_lblUnknownStatus->setText(QString::number(counters.otherStatusObjects));
    m_ui->m_lblUnknownThreats->setText(QString::number(counters.unknownThreats));
    m_ui->m_lblViruses->setText(QString::number(counters.virusesFound));
    m_ui->m_lblSpywares->setText(QString::number(counters.spywareFound));
    m_ui->m_lblAdywares->setText(QString::number(counters.adwareFound));
}

// Not thinned out like the progress: a skipped row would be a lost result, whereas a skipped view
// is replaced by the next.
void AntivirusTab::AddScanResult(const QString& path, const QString& threat, const QString& initialState,
                                 const QString& finalState)
{
    if (!m_running)
        return;
    m_scanInfo->AddRow(path, threat, initialState, finalState);
}
