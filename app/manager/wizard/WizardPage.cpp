/*
 * Ties a page's lifetime to the language manager's listener list: the constructor registers the
 * page, the destructor takes it off again. Both look up the application and its manager anew and
 * skip the step when either is null, so a page can also exist without them.
 */
#include "WizardPage.h"

#include "CTovarelBastynManagerApp.h"
#include "ErrorMessage.h"
#include "LanguageManager.h"
#include "UiResources.h"
#include "WideScreen.h"

#include <QCoreApplication>

WizardPage::WizardPage(QWidget* parent) : QWidget(parent)
{
    UiResources::Init();
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->RegisterListener(this);
}

WizardPage::~WizardPage()
{
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->UnregisterListener(this);
}

QString WizardPage::Mt(const char* text)
{
    // "MTEXT" is the translation context; a text without a translation there comes back unchanged.
    return QCoreApplication::translate("MTEXT", text);
}

void WizardPage::ApplyLook(const QString& styleSheetName)
{
    setStyleSheet(UiResources::StyleSheet(styleSheetName));
    WideScreen::Apply(this);
}

QString WizardPage::ErrorText(HRESULT code)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    return QString::fromStdWString(ErrorMessage(app ? app->GetLanguageManager() : nullptr).Format(code));
}
