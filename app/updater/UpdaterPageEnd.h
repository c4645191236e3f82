// The wizard's Finish page: runs the update on a worker thread behind a
// progress dialog and reports how many drives were updated.
#pragma once

#include "IMultilangSupport.h"
#include "WizardMessages.h"

#include <QWidget>

#include <memory>

class IProgressDlg;

namespace Ui
{
class UpdaterPageEnd;
}

class UpdaterPageEnd : public QWidget, public IMultilangSupport
{
    Q_OBJECT

public:
    struct UpdateArguments
    {
        IProgressDlg* progress = nullptr;
        int* updatedAppsCount = nullptr;
    };

    explicit UpdaterPageEnd(QWidget* parent);
    ~UpdaterPageEnd() override;
    void Retranslate() override;
    static int UpdateThreadProc(void* arguments);
    // The closing text for a number of updated drives.
    static QString ResultText(int updatedCount);

signals:
    void OnWndMsg_SI(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void UpdateDevices_SI();

public slots:
    void UpdateDevices_SL();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::UpdaterPageEnd> ui;
    QWidget* wizard_;
    bool done_ = false;
};
