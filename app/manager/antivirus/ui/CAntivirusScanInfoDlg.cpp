// The scan-results viewer of an antivirus scan tab.
#include "CAntivirusScanInfoDlg.h"

#include "CTovarelBastynManagerApp.h"
#include "LanguageManager.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "ui_AntivirusScanInfoDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace
{
struct StateColours
{
    const char* state;
    Qt::GlobalColor background;
    Qt::GlobalColor text;
};

// The texts are those returned by EventsFromAv::ThreatTransitionName and are compared exactly. A
// name changed in one place only would leave its cells in the default colours.
const StateColours kStateColours[] = {
    {"scan failed", Qt::black, Qt::white},   {"archive repack failed", Qt::black, Qt::white},
    {"clean", Qt::green, Qt::black},         {"disinfected", Qt::green, Qt::black},
    {"deleted", Qt::green, Qt::black},       {"infected", Qt::red, Qt::black},
    {"deletion failed", Qt::red, Qt::black}, {"move failed", Qt::red, Qt::black},
    {"suspicious", Qt::yellow, Qt::black},   {"renamed", Qt::green, Qt::red},
    {"moved", Qt::green, Qt::red},           {"password protected", Qt::white, Qt::gray},
    {"skipped", Qt::white, Qt::gray},
};

// A busy scan adds many rows a second; the table is fitted at most this often.
constexpr int kFitIntervalMs = 150;

LanguageManager* Languages()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    // The result is null when there is no application object, so the callers test it before they
    // register or unregister.
    return app ? app->GetLanguageManager() : nullptr;
}
} // namespace

ScanStateItem::ScanStateItem(const QString& state)
    : QTableWidgetItem(state.isEmpty() ? QCoreApplication::translate("AntivirusScanInfoDlg", "no action")
                                       : state)
{
    // The lookup uses the state as passed in, not the text shown. An empty state matches no entry,
    // so "no action" keeps the default colours.
    for (const StateColours& colours : kStateColours)
    {
        if (state == QLatin1String(colours.state))
        {
            setBackground(QBrush(colours.background, Qt::SolidPattern));
            setForeground(QBrush(colours.text, Qt::SolidPattern));
            break;
        }
    }
}

CAntivirusScanInfoDlg::CAntivirusScanInfoDlg(QWidget* parentTab)
    : QDialog(parentTab), m_ui(new Ui::AntivirusScanInfoDlg)
{
    UiResources::Init();
    m_ui->setupUi(this);
    // Built by hand and not part of the form, so retranslateUi does not reach its caption. It has
    // to exist before the Retranslate call at the end of this constructor.
    m_titleBar = new TTitleBar(this, windowTitle(), true);
    m_ui->mainVerticalLayout->insertWidget(0, m_titleBar);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("AntivirusScanInfoDlg")));
    setFixedSize(WideScreen::Scaled(QSize(750, 500)));
    WideScreen::Apply(this);

    QTableWidget* table = m_ui->tblScanInfo;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    // Long paths give way in their middle, where the folders are, so the
    // states at the right stay in the window.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    // The table keeps its order itself: the view's own sorting would sort
    // every row again for each one added.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    QHeaderView* header = table->horizontalHeader();
    // Switching the view's sorting off also hides the indicator, so the form's setting is put back
    // here. SortedRowFor takes a shown indicator as the sign that the rows are in order, and
    // clickable sections let the user change that order.
    header->setSortIndicatorShown(sorting);
    header->setSectionsClickable(sorting);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CAntivirusScanInfoDlg::OnSortIndicatorChanged);

    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(kFitIntervalMs);
    connect(&m_fitTimer, &QTimer::timeout, this, &CAntivirusScanInfoDlg::FitAndScroll);

    if (LanguageManager* languages = Languages())
        languages->RegisterListener(this);
    m_ui->m_lblInfoPath->clear();
    Retranslate();
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &CAntivirusScanInfoDlg::OnBnClickedOk);
}

CAntivirusScanInfoDlg::~CAntivirusScanInfoDlg()
{
    // Without this the language manager would go on calling a destroyed window at the next
    // language change.
    if (LanguageManager* languages = Languages())
        languages->UnregisterListener(this);
}

QTableWidget* CAntivirusScanInfoDlg::Table() const
{
    return m_ui->tblScanInfo;
}

void CAntivirusScanInfoDlg::Clear()
{
    m_ui->tblScanInfo->clearContents();
    m_ui->tblScanInfo->setRowCount(0);
    // The table has just deleted its items, so the old pointer would dangle, and FitAndScroll
    // would scroll to it.
    m_lastAdded = nullptr;
}

void CAntivirusScanInfoDlg::SetPath(const QString& fullPath, const QString& shownText)
{
    m_ui->m_lblInfoPath->setToolTip(fullPath);
    m_ui->m_lblInfoPath->setText(shownText);
}

// A binary search that relies on the rows already being sorted by the indicator's column. With
// ascending keys a, b, b, c and a new b, the first middle is row 2 (b), which moves low to 3; the
// next is row 3 (c), which sets high to 3. The result is 3, behind both equal keys.
int CAntivirusScanInfoDlg::SortedRowFor(const QTableWidgetItem& item) const
{
    QTableWidget* table = m_ui->tblScanInfo;
    const QHeaderView* header = table->horizontalHeader();
    const int rows = table->rowCount();
    // Without a shown indicator there is no order to keep, and the row goes to the end.
    if (!header->isSortIndicatorShown())
        return rows;
    const int column = header->sortIndicatorSection();
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    // After every row of equal key, as a stable sort of the appended row would put it.
    int low = 0;
    int high = rows;
    while (low < high)
    {
        const int middle = (low + high) / 2;
        const QTableWidgetItem* other = table->item(middle, column);
        // Descending order swaps the operands instead of negating the result, so equal keys still
        // let the new row go after them. A missing cell counts as coming earlier.
        const bool goesBefore = other && (ascending ? item < *other : *other < item);
        if (goesBefore)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void CAntivirusScanInfoDlg::AddRow(const QString& file, const QString& threat, const QString& initialState,
                                   const QString& finalState)
{
    QTableWidget* table = m_ui->tblScanInfo;
    QTableWidgetItem* cells[4] = {new QTableWidgetItem(file), new QTableWidgetItem(threat),
                                  new ScanStateItem(initialState), new ScanStateItem(finalState)};
    // The whole path of a file whose cell shows it shortened.
    cells[0]->setToolTip(file);
    const int column = table->horizontalHeader()->sortIndicatorSection();
    // The cell under the sorted column serves as the key. If the indicator names no column filled
    // here, the file cell is passed, but SortedRowFor then finds no cells to compare with and
    // returns the end of the table.
    const int row = SortedRowFor(*cells[column >= 0 && column < 4 ? column : 0]);
    table->insertRow(row);
    // The table takes ownership of the cells. The row number stays right throughout the loop only
    // because the view's own sorting is off; otherwise filling the sorted column could move the
    // row before its other cells were set.
    for (int i = 0; i < 4; ++i)
        table->setItem(row, i, cells[i]);
    // The item is kept and not its row number, because later inserts and sorts shift the rows.
    m_lastAdded = cells[0];
    ScheduleFit();
}

void CAntivirusScanInfoDlg::ScheduleFit()
{
    m_fitPending = true;
    // A running timer is not restarted, or a steady flow of rows would put the fit off for ever.
    // Rows added 0, 50 and 100 ms after the start share the fit at 150 ms. For a hidden window the
    // pending flag is enough.
    if (isVisible() && !m_fitTimer.isActive())
        m_fitTimer.start();
}

void CAntivirusScanInfoDlg::FitAndScroll()
{
    // The window may have been closed while the timer ran. m_fitPending then stays set, and
    // showEvent makes up for the fit.
    if (!isVisible())
        return;
    m_fitPending = false;
    QTableWidget* table = m_ui->tblScanInfo;
    table->resizeColumnsToContents();
    // Has to follow the resize, because it subtracts the widths the other columns have just been
    // given.
    FitFileColumn();
    if (m_lastAdded)
        table->scrollToItem(m_lastAdded);
}

void CAntivirusScanInfoDlg::FitFileColumn()
{
    QTableWidget* table = m_ui->tblScanInfo;
    QHeaderView* header = table->horizontalHeader();
    // The room the columns have once the row numbers and a vertical scroll
    // bar took theirs, so that rows added later cannot push the last column out.
    int room = table->contentsRect().width() - table->verticalScrollBar()->sizeHint().width();
    if (!table->verticalHeader()->isHidden())
        room -= table->verticalHeader()->sizeHint().width();
    // With 730 pixels of contents, 17 for the scroll bar, 30 for the row numbers and 340 for the
    // other columns, 343 remain, so a file column of 600 is narrowed to 343.
    for (int column = 1; column < header->count(); ++column)
        room -= header->sectionSize(column);
    // The column is only ever narrowed here, and not below the header's minimum, even when the
    // remaining room is negative.
    if (header->sectionSize(0) > room)
        header->resizeSection(0, std::max(room, header->minimumSectionSize()));
}

void CAntivirusScanInfoDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_fitPending)
        FitAndScroll();
}

void CAntivirusScanInfoDlg::OnSortIndicatorChanged(int column, Qt::SortOrder order)
{
    // Sorts the whole table once for each change of the indicator. This sets up the order that
    // SortedRowFor then relies on for single rows.
    m_ui->tblScanInfo->sortItems(column, order);
}

void CAntivirusScanInfoDlg::OnBnClickedOk()
{
    accept();
}

void CAntivirusScanInfoDlg::Retranslate()
{
    // The listener runs before the form's own language-change event arrives:
    // the caption comes from the translator, in the form's context.
    m_titleBar->SetCaption(QCoreApplication::translate("AntivirusScanInfoDlg", "Scan Log"));
}

void CAntivirusScanInfoDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        // The form's texts come first, then the caption, which the form does not know.
        m_ui->retranslateUi(this);
        Retranslate();
    }
}
