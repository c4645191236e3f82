// The wizard's last page: saves the security parameters chosen on the
// Password page, with Retry and Abort on failure, before Finish is allowed.
#pragma once

#include "WizardPage.h"

#include <memory>

namespace Ui
{
class SetupPageEnd;
}
class CSetupWizzard;

class CSetupPageEnd : public WizardPage
{
    Q_OBJECT

public:
    explicit CSetupPageEnd(QWidget* parent);
    ~CSetupPageEnd() override;

    void Retranslate() override;
    void ApplySecurityParameters();
    bool IsSuccessShown() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CSetupWizzard* Wizard() const;

    std::unique_ptr<Ui::SetupPageEnd> m_ui;
};
