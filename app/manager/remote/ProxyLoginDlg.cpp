// The proxy dialog.
#include "ProxyLoginDlg.h"

#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "ProxySettings.h"
#include "QStrToChar.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "ui_ProxyLoginDlg.h"

#include <QEvent>
#include <QIcon>
#include <QPointer>

namespace
{
// Kept for the whole run; a test may delete it and get a fresh one.
QPointer<ProxyLoginDlg> g_instance;

const char* const kContext = "ProxyLoginDlgClass";
} // namespace

ProxyLoginDlg* ProxyLoginDlg::Instance()
{
    // The QPointer turns null when the dialog is deleted, so a call after Destroy builds a new
    // dialog instead of returning a dangling pointer. The dialog has no parent that would delete
    // it.
    if (!g_instance)
        g_instance = new ProxyLoginDlg;
    return g_instance;
}

void ProxyLoginDlg::Destroy()
{
    delete g_instance.data();
}

void ProxyLoginDlg::accept()
{
    std::wstring password = m_ui->m_ebPassword->text().toStdWString();
    std::wstring record, problem;
    // Composing the record is only a trial to see whether the fields can be stored; the result is
    // thrown away, and the caller fetches the fields with GetProxySettings.
    const bool storable = ProxySettings::ComposeRecord(
        m_ui->m_ebAddress->text().toStdWString(), ProxySettings::TypeOfIndex(m_ui->m_cbType->currentIndex()),
        m_ui->m_ebUserName->text().toStdWString(), password, record, problem);
    // Done before the result is looked at, so both the refusal and the accepted path overwrite
    // these copies.
    std::fill(record.begin(), record.end(), L'\0');
    std::fill(password.begin(), password.end(), L'\0');
    if (!storable)
    {
        AppUtil::ShowMessageBox(this, QCoreApplication::translate("MTEXT", "Error"),
                                QString::fromStdWString(problem), true, AppUtil::MbOk,
                                CustomMessageBox::Critical);
        // Leaving without QDialog::accept keeps the dialog open with the typed fields in place for
        // correction.
        return;
    }
    QDialog::accept();
}

ProxyLoginDlg::ProxyLoginDlg() : m_ui(new Ui::ProxyLoginDlgClass)
{
    UiResources::Init();
    m_ui->setupUi(this);
    // The layout exists only after setupUi. Position 0 puts the bar on top, where it stands in for
    // the system's title bar that the frameless window lacks.
    m_ui->mainVerticalLayout->insertWidget(
        0,
        new TTitleBar(this, QCoreApplication::translate(kContext, "Configure connection settings"), false));
    setFixedSize(WideScreen::Scaled(QSize(413, 236)));
    WideScreen::Apply(this);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("ProxyLoginDlg")));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    // Closing this dialog as the last visible window must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));

    // accept is virtual, so the click reaches the override above with its check, although the base
    // class is named here.
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetConfigureMode();
    // Focus goes to the first empty field in the order address, user name, password; with both
    // others filled it goes to the password.
    if (m_ui->m_ebAddress->text().isEmpty())
        m_ui->m_ebAddress->setFocus();
    else if (m_ui->m_ebUserName->text().isEmpty())
        m_ui->m_ebUserName->setFocus();
    else
        m_ui->m_ebPassword->setFocus();
}

ProxyLoginDlg::~ProxyLoginDlg() = default;

// typeIndex is a position in the type list, not a proxy type; ProxyManager converts it with
// IndexOfType before the call.
void ProxyLoginDlg::SetProxySettings(const std::string& address, int typeIndex)
{
    m_ui->m_stDetails->setText(QCoreApplication::translate(
        kContext, "Proxy server needs authentication. Please provide your credentials :"));
    m_ui->m_ebAddress->setText(QString::fromLocal8Bit(address.c_str()));
    m_ui->m_cbType->setCurrentIndex(typeIndex);
}

void ProxyLoginDlg::SetConfigureMode()
{
    m_ui->m_stDetails->setText(QCoreApplication::translate(kContext, "Set up your connection preferences."));
}

void ProxyLoginDlg::GetProxySettings(std::string& address, int& typeIndex, std::string& userName,
                                     std::string& password) const
{
    address = QStrToChar(m_ui->m_ebAddress->text()).str();
    typeIndex = m_ui->m_cbType->currentIndex();
    userName = QStrToChar(m_ui->m_ebUserName->text()).str();
    password = QStrToChar(m_ui->m_ebPassword->text()).str();
}

void ProxyLoginDlg::Retranslate()
{
    m_ui->retranslateUi(this);
    // The title bar was added by hand and is not part of the generated form, so retranslateUi does
    // not reach it and its caption is set separately.
    if (auto* bar = findChild<TTitleBar*>())
        bar->SetCaption(QCoreApplication::translate(kContext, "Configure connection settings"));
    m_ui->m_cbType->setCurrentIndex(kHttpIndex);
}

void ProxyLoginDlg::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, which is how an open or
    // hidden dialog follows a language switch.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}
