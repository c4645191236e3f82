/*
 * Shows the welcome text and reports the page complete each time it is shown, since there is
 * nothing to fill in. The texts are set by Retranslate, once at construction and again on a
 * language change.
 */
#include "CSetupPageStart.h"

#include "WideScreen.h"
#include "ui_SetupPageStart.h"

#include <QEvent>

CSetupPageStart::CSetupPageStart(QWidget* parent) : WizardPage(parent), m_ui(new Ui::SetupPageStart)
{
    m_ui->setupUi(this);
    m_ui->iconLabel->setFixedSize(WideScreen::Scaled(QSize(100, 100)));
    ApplyLook(QStringLiteral("StartPage"));
    Retranslate();
}

CSetupPageStart::~CSetupPageStart() = default;

void CSetupPageStart::Retranslate()
{
    m_ui->welcomeLabel->setText(Mt("Welcome to the Tovarel Bastyn HDD Manager!"));
    m_ui->label_4->setText(Mt("To configure your device, please follow the menus and directions. You will be "
                              "required to set a password."));
    m_ui->label_2->setText(Mt("Please press the <Next> button to continue."));
    m_ui->label_3->setText(
        Mt("If you have trouble configuring your device, please press the <Reset> button at "
           "the bottom left to reset your drive to factory default."));
}

void CSetupPageStart::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    SendApplied(kPageComplete);
}

void CSetupPageStart::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
    {
        // The order matters: retranslateUi puts back the texts from the form, and Retranslate then
        // replaces them with the translated ones. The other way round, the form's texts would win.
        m_ui->retranslateUi(this);
        Retranslate();
    }
    WizardPage::changeEvent(event);
}
