/*
 * Saves the security parameters as soon as the page is shown with a password pending, and reports
 * the page complete once they are stored. showEvent hides the success label and asks the wizard;
 * if no password is pending, success is shown at once. Otherwise ApplySecurityParameters loops
 * until a save succeeds, the user gives up or the application is closing. A successful save clears
 * the pending state, so coming back to the page does not save again.
 */
#include "CSetupPageEnd.h"

#include "CSetupWizzard.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "WizardServices.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_SetupPageEnd.h"

CSetupPageEnd::CSetupPageEnd(QWidget* parent) : WizardPage(parent), m_ui(new Ui::SetupPageEnd)
{
    m_ui->setupUi(this);
    ApplyLook(QStringLiteral("FinishPage"));
    m_ui->successLabel->setVisible(false);
    Retranslate();
}

CSetupPageEnd::~CSetupPageEnd() = default;

void CSetupPageEnd::Retranslate()
{
    m_ui->successLabel->setText(Mt(
        "Your security parameters are configured successfully!\n\n\nTo complete the setup wizard and begin "
        "using your Tovarel Bastyn HDD, please press the <Finish> button below.\n\n\nThank You,\n-Team "
        "Tovarel"));
}

bool CSetupPageEnd::IsSuccessShown() const
{
    // isHidden reads the label's own flag, so the answer holds even while the page around it is
    // not visible; isVisible would then be false.
    return !m_ui->successLabel->isHidden();
}

CSetupWizzard* CSetupPageEnd::Wizard() const
{
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* wizard = qobject_cast<CSetupWizzard*>(ancestor))
            return wizard;
    return nullptr;
}

void CSetupPageEnd::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    m_ui->successLabel->setVisible(false);
    CSetupWizzard* wizard = Wizard();
    // A page without a CSetupWizzard above it cannot ask and takes the saving path.
    if (!wizard || wizard->IsPasswordPending())
    {
        ApplySecurityParameters();
        return;
    }
    m_ui->successLabel->setVisible(true);
    SendApplied(kPageComplete);
}

void CSetupPageEnd::ApplySecurityParameters()
{
    for (;;)
    {
        CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
        // Checked on every round, so that a Retry during shutdown ends the loop without another
        // save.
        if (app && app->IsClosing())
            return;
        const HRESULT result = WizardServices::Instance().SaveSecurityParameters(this, 1);
        if (SUCCEEDED(result))
        {
            if (CSetupWizzard* wizard = Wizard())
                wizard->ClearPasswordPending();
            m_ui->successLabel->setVisible(true);
            SendApplied(kPageComplete);
            return;
        }
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"CSetupPageEnd.ApplySecurityParameters - saving failed: 0x%08X",
                          static_cast<std::uint32_t>(result));
        const int answer = AppUtil::ShowMessageBox(nullptr, Mt("Error"), ErrorText(result), true,
                                                   AppUtil::MbRetry | AppUtil::MbAbort, 3);
        if (answer != AppUtil::MbRetry)
        {
            emit OnWndMsg_SI(WM_PAGE_CLOSE_WIZARD, 0, 0, nullptr);
            return;
        }
    }
}
