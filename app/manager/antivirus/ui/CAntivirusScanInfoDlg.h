// The "Scan Log" window of a scan tab: one row per object the running or last
// on-demand scan reported, with its threat and its state before and after the
// engine acted.
#pragma once

#include "IMultilangSupport.h"

#include <QDialog>
#include <QPointer>
#include <QTableWidgetItem>
#include <QTimer>

#include <memory>

namespace Ui
{
class AntivirusScanInfoDlg;
}
class QTableWidget;
class TTitleBar;

// A state cell, coloured by its exact text; an empty state reads "no action".
class ScanStateItem : public QTableWidgetItem
{
public:
    explicit ScanStateItem(const QString& state);
};

class CAntivirusScanInfoDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    explicit CAntivirusScanInfoDlg(QWidget* parentTab);
    ~CAntivirusScanInfoDlg() override;

    void Clear();
    void SetPath(const QString& fullPath, const QString& shownText);
    // Puts the row where the table's current order wants it; the columns are
    // fitted and the row shown only while the window is open, at most a few
    // times a second, so that a scan of many files never waits on the table.
    void AddRow(const QString& file, const QString& threat, const QString& initialState,
                const QString& finalState);

    void Retranslate() override;
    QTableWidget* Table() const;

public slots:
    void OnBnClickedOk();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void OnSortIndicatorChanged(int column, Qt::SortOrder order);
    void FitAndScroll();

private:
    int SortedRowFor(const QTableWidgetItem& item) const;
    void ScheduleFit();
    // Narrows the file column so the state columns stay in the window.
    void FitFileColumn();

    std::unique_ptr<Ui::AntivirusScanInfoDlg> m_ui;
    TTitleBar* m_titleBar = nullptr;
    QTimer m_fitTimer;
    QTableWidgetItem* m_lastAdded = nullptr;
    bool m_fitPending = false;
};
