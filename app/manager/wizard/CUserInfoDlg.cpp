/*
 * Shows contact values passed in by the caller in a small frameless dialog with a single OK
 * button. The constructor does nearly all the work: it builds the form, places it under the
 * parent, fills it and, for the limited form, hides the rows below the phone number and shrinks
 * the window. Nothing is read back from the fields, so closing the dialog changes no data.
 */
#include "CUserInfoDlg.h"

#include "CTovarelBastynManagerApp.h"
#include "LanguageManager.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "WizardStyle.h"
#include "ui_UserInfoDlg.h"

#include <QEvent>
#include <QIcon>

namespace
{
const QString kApplicationName = QStringLiteral("Tovarel Bastyn HDD Manager");
}

CUserInfoDlg::CUserInfoDlg(bool limited, const QString& name, const QString& phone, const QString& email,
                           const QString& department, const QString& comments, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::UserInfoDlg)
{
    UiResources::Init();
    m_ui->setupUi(this);
    setFixedSize(325, 243);
    // Tight margins, so that the two rows of the limited form fit its height.
    m_ui->frameLayout->setContentsMargins(4, 2, 4, 4);
    m_ui->frameLayout->setSpacing(2);
    m_ui->formLayout->setContentsMargins(4, 2, 4, 2);
    m_ui->formLayout->setVerticalSpacing(2);
    m_titleBar = new TTitleBar(this, kApplicationName, true);
    m_ui->mainVerticalLayout->insertWidget(0, m_titleBar);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The caller keeps ownership: closing only hides the dialog and does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("UserInfoDlg")));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(kApplicationName);
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->RegisterListener(this);
    if (parent)
    {
        const QRect frame = parent->frameGeometry();
        // Centred under the parent with the top edge at its lower border. For a parent at left 100
        // and 400 wide, the dialog's 325 give 100 + 75 / 2 = 137. The limited form has the same
        // width, so it stays centred too.
        move(frame.left() + (frame.width() - width()) / 2, frame.top() + frame.height());
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_ui->m_labelName, m_ui->m_labelPhone, m_ui->m_labelEmail, m_ui->m_labelEmpl,
             m_ui->m_labelComments, m_ui->m_lineEditName, m_ui->m_lineEditPhone, m_ui->m_lineEditEmail,
             m_ui->m_lineEditEmpl, m_ui->m_lineEditComments})
        WizardStyle::ApplyCleanlooks(widget);
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &CUserInfoDlg::OnOk);
    Retranslate();

    m_ui->m_lineEditName->setText(name);
    m_ui->m_lineEditPhone->setText(phone);
    if (limited)
    {
        // The last three values are not put into their fields at all in this branch, so hidden
        // fields hold no data.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 m_ui->m_labelEmail, m_ui->m_lineEditEmail, m_ui->m_labelEmpl, m_ui->m_lineEditEmpl,
                 m_ui->m_labelComments, m_ui->m_lineEditComments})
            widget->hide();
        setFixedSize(325, 110);
    }
    else
    {
        m_ui->m_lineEditEmail->setText(email);
        m_ui->m_lineEditEmpl->setText(department);
        m_ui->m_lineEditComments->setText(comments);
    }
    // Must follow the choice of height above, so that it works on the final size, 243 or 110.
    WideScreen::Apply(this);
}

CUserInfoDlg::~CUserInfoDlg()
{
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->UnregisterListener(this);
}

void CUserInfoDlg::OnOk()
{
    accept();
}

void CUserInfoDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        m_ui->retranslateUi(this);
        // Set after retranslateUi, which may write the form's own title. From the first language
        // change on, this title replaces the application name given in the constructor.
        setWindowTitle(tr("Customer information"));
        Retranslate();
    }
}
