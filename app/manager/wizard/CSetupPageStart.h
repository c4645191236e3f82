// The wizard's first page: the welcome, always complete.
#pragma once

#include "WizardPage.h"

#include <memory>

namespace Ui
{
class SetupPageStart;
}

class CSetupPageStart : public WizardPage
{
    Q_OBJECT

public:
    explicit CSetupPageStart(QWidget* parent);
    // Defined in the source file, where the generated header completes Ui::SetupPageStart; m_ui
    // cannot be destroyed with only the declaration above.
    ~CSetupPageStart() override;

    void Retranslate() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::SetupPageStart> m_ui;
};
