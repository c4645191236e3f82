// The wizard's first page: the welcome text and the icon.
#pragma once

#include "IMultilangSupport.h"
#include "WizardMessages.h"

#include <QWidget>

#include <memory>

namespace Ui
{
// Declares a page widget that listens for language changes and reaches the wizard only by emitting
// a signal.
class UpdaterPageStart;
}

class UpdaterPageStart : public QWidget, public IMultilangSupport
{
    Q_OBJECT

public:
    explicit UpdaterPageStart(QWidget* parent);
    // Defined in the source file, where the form class is complete, as unique_ptr needs for
    // deleting it.
    ~UpdaterPageStart() override;
    void Retranslate() override;

signals:
    void OnWndMsg_SI(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::UpdaterPageStart> ui;
};
