// The wizard's Review page: searches for drives on a worker thread behind a
// progress dialog and lists their CD mount points.
#pragma once

#include "IMultilangSupport.h"
#include "WizardMessages.h"

#include <QWidget>

#include <memory>
#include <string>

class IProgressDlg;

namespace Ui
{
class UpdatePageConfirm;
}

class UpdatePageConfirm : public QWidget, public IMultilangSupport
{
    Q_OBJECT

public:
    // The search thread's arguments.
    struct LoadArguments
    {
        std::wstring* cdMountPoints = nullptr;
        IProgressDlg* progress = nullptr;
    };

    explicit UpdatePageConfirm(QWidget* parent);
    ~UpdatePageConfirm() override;
    void Retranslate() override;
    static int LoadDevicesThreadProc(void* arguments);

signals:
    void OnWndMsg_SI(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void LoadDevices_SI();

public slots:
    void LoadDevices_SL();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::UpdatePageConfirm> ui;
    QWidget* wizard_;
};
