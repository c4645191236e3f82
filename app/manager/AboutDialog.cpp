// The about box.
#include "AboutDialog.h"

#include "AppVersion.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "ui_AboutDialog.h"

#include <QEvent>
#include <QIcon>

// Builds the whole box in its constructor, a frameless application-modal dialog of fixed size, and
// gives callers the text label, icon label and OK button of its generated form.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::AboutDialog)
{
    UiResources::Init();
    m_ui->setupUi(this);
    // With the window frame switched off below, this bar at the top of the layout takes the place
    // of the system's title bar.
    m_ui->mainVerticalLayout->insertWidget(0, new TTitleBar(this, tr("About Dialog"), false));

    const bool wide = WideScreen::IsWide();
    // The wide sizes are exactly twice the normal ones: 353x120 becomes 706x240, and the 71-pixel
    // icon 142.
    setFixedSize(wide ? QSize(706, 240) : QSize(353, 120));
    m_ui->iconLabel->setFixedSize(wide ? QSize(142, 142) : QSize(71, 71));
    WideScreen::Apply(this);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("AboutDlg")));

    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Without this, closing the box while no other window is visible could end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("About"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));

    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_ui->textLabel->setText(QStringLiteral("Tovarel Bastyn<br>Manager HDD<br>") +
                             tr("Version %1.%2.%3.%4")
                                 .arg(AppVersion::kMajor)
                                 .arg(AppVersion::kMinor)
                                 .arg(AppVersion::kBuild)
                                 .arg(AppVersion::kRevision) +
                             QStringLiteral("<br>&copy; Tovarel"));
}

// Defined here because the unique_ptr needs the complete Ui::AboutDialog to delete it, and the
// header only declares that type.
AboutDialog::~AboutDialog() = default;

QLabel* AboutDialog::textLabel() const
{
    return m_ui->textLabel;
}

QLabel* AboutDialog::iconLabel() const
{
    return m_ui->iconLabel;
}

QPushButton* AboutDialog::okButton() const
{
    return m_ui->okButton;
}

void AboutDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
    {
        // The version text stays as built.
        m_ui->okButton->setText(tr("OK"));
        m_ui->iconLabel->setText(QString());
    }
    QDialog::changeEvent(event);
}
