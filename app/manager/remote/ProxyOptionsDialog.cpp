// The proxy options dialog.
#include "ProxyOptionsDialog.h"

#include "TTitleBar.h"
#include "UiResources.h"
#include "ui_ProxyOptionsDialog.h"

#include <QIcon>

ProxyOptionsDialog::ProxyOptionsDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::ProxyOptionsDialog)
{
    UiResources::Init();
    m_ui->setupUi(this);
    setWindowTitle(tr("Proxy Options"));
    setWindowTitle(QStringLiteral("Tovarel Bastyn HDD Manager"));
    // TTitleBar is given windowTitle() as it stands here, so the title has to be set before this
    // line. Index 0 puts the bar above everything the form laid out.
    m_ui->mainVerticalLayout->insertWidget(0, new TTitleBar(this, windowTitle(), true));
    setFixedSize(480, 175);
    // Frameless drops the system's own title bar, which the inserted TTitleBar stands in for.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    // Closing this dialog while no other window is open must not make Qt end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));
    setStyleSheet(QStringLiteral("QDialog { background-color: grey; }"
                                 "QDialog:!active { background-color: rgb(197, 197, 197); }"
                                 "#aboutDlgFrame { border-image: url(:/images/TBMH_Clean.png); }"
                                 "#iconLabel { image: url(:/images/TBMH_Icon.png); }"
                                 "QLabel { color: white; font-size: 11px; }"
                                 "QPushButton { font-size: 11px; }"));
    connect(m_ui->m_btnChange, &QPushButton::clicked, this, &ProxyOptionsDialog::OnRetryWithNewProxySettings);
    connect(m_ui->m_btnRetry, &QPushButton::clicked, this, &ProxyOptionsDialog::OnRetryWithNoProxy);
    connect(m_ui->m_btnClose, &QPushButton::clicked, this, &ProxyOptionsDialog::OnClose);
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
ProxyOptionsDialog::~ProxyOptionsDialog() = default;

void ProxyOptionsDialog::SetConnectionInfo(const QString& text)
{
    m_ui->m_connInfoLabel->setText(text);
}

void ProxyOptionsDialog::OnRetryWithNewProxySettings()
{
    // Stored before accept(), which ends the modal loop: whoever ran the dialog reads Choice()
    // afterwards.
    m_choice = kRetryWithProxy;
    accept();
}

void ProxyOptionsDialog::OnRetryWithNoProxy()
{
    m_choice = kRetryWithoutProxy;
    accept();
}

void ProxyOptionsDialog::OnClose()
{
    m_choice = kClose;
    // The qualified call goes straight to the base class, past the override below.
    QDialog::reject();
}

void ProxyOptionsDialog::reject()
{
    m_choice = kClose;
    QDialog::reject();
}
