// Building, placing and ending the program's message box.
#include "CustomMessageBox.h"

#include "ui_CustomMessageBox.h"

#include "SplashScreen.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

CustomMessageBox::CustomMessageBox(const QString& title, const QString& text, const QString& detail,
                                   int buttons, int icon, QWidget* parent, int labelMode)
    : QDialog(parent), m_ui(new Ui::CustomMessageBox), m_title(title), m_icon(icon), m_labelMode(labelMode)
{
    UiResources::Init();
    m_ui->setupUi(this);
    setMinimumSize(minimumSizeHint());

    applyIcon();

    QString shown = text.trimmed();
    if (!detail.isEmpty())
        shown += QStringLiteral("\n\n") + detail;
    m_ui->textLabel->setText(shown);

    m_ui->buttonBox->setStandardButtons(QDialogButtonBox::StandardButtons(buttons));
    applyLabels();
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &CustomMessageBox::buttonWasClicked);

    setWindowTitle(title);
    if (SplashScreen::IsEnabled() && SplashScreen::Instance()->IsShown())
        m_centerOn = SplashScreen::Instance();
    else
        m_centerOn = parent;

    m_ui->verticalLayout->insertWidget(0, new TTitleBar(this, title, false));

    WideScreen::Apply(this);

    setStyleSheet(UiResources::StyleSheet(QStringLiteral("TMessageBox")));
    setWindowIcon(QIcon(QStringLiteral(":/images/TBMH.png")));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // The form's size fits its placeholder only; grow to what the text, the
    // icon and the buttons need, so that nothing is cut off.
    // Polish first: the style sheet's fonts decide the sizes.
    ensurePolished();
    if (m_labelMode == NewDriveOrLogin)
        widenAnswerButtons();
    for (QLayout* nested : findChildren<QLayout*>())
        nested->invalidate();
    m_ui->frame->updateGeometry();
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
    resize(size().expandedTo(sizeHint()));
}

CustomMessageBox::~CustomMessageBox() = default;

QDialogButtonBox* CustomMessageBox::buttonBox() const
{
    return m_ui->buttonBox;
}

QLabel* CustomMessageBox::textLabel() const
{
    return m_ui->textLabel;
}

QLabel* CustomMessageBox::iconLabel() const
{
    return m_ui->messageIconLabel;
}

void CustomMessageBox::applyIcon()
{
    QPixmap picture;
    if (m_icon == CheckMark)
        picture = QPixmap(QStringLiteral(":/images/checkmarkGreen.png"));
    else if (m_icon >= Information && m_icon <= Question)
        picture = QMessageBox::standardIcon(QMessageBox::Icon(m_icon));
    if (WideScreen::IsWide() && !picture.isNull())
        picture = picture.scaled(picture.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_ui->messageIconLabel->setPixmap(picture);
}

void CustomMessageBox::applyLabels()
{
    QPushButton* yes = m_ui->buttonBox->button(QDialogButtonBox::Yes);
    QPushButton* no = m_ui->buttonBox->button(QDialogButtonBox::No);
    QPushButton* cancel = m_ui->buttonBox->button(QDialogButtonBox::Cancel);
    switch (m_labelMode)
    {
    case UpdateLater:
        if (yes)
            yes->setText(QCoreApplication::translate("MTEXT", "Update"));
        if (no)
            no->setText(QCoreApplication::translate("MTEXT", "Later"));
        break;
    case CancelLater:
        if (cancel)
            cancel->setText(QCoreApplication::translate("MTEXT", "Later"));
        break;
    case NewDriveOrLogin:
        if (yes)
            yes->setText(QCoreApplication::translate("MTEXT", "New Drive Setup"));
        if (no)
            no->setText(QCoreApplication::translate("MTEXT", "Login to Drive"));
        widenAnswerButtons();
        break;
    default:
        break;
    }
}

void CustomMessageBox::widenAnswerButtons()
{
    // The two answers of the start-up question are long; they share the whole
    // row. The button box rebuilds its row when its style changes, so this is
    // applied again once the box is polished.
    auto* row = qobject_cast<QBoxLayout*>(m_ui->buttonBox->layout());
    for (QDialogButtonBox::StandardButton which : {QDialogButtonBox::Yes, QDialogButtonBox::No})
    {
        QPushButton* button = m_ui->buttonBox->button(which);
        if (button == nullptr)
            continue;
        button->setSizePolicy(QSizePolicy::Expanding, button->sizePolicy().verticalPolicy());
        if (row != nullptr)
            row->setStretchFactor(button, 1);
    }
}

void CustomMessageBox::buttonWasClicked(QAbstractButton* button)
{
    done(int(m_ui->buttonBox->standardButton(button)));
}

void CustomMessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &CustomMessageBox::centerInParentSlot);
}

void CustomMessageBox::centerInParentSlot()
{
    if (m_centerOn.isNull())
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr)
            move(screen->geometry().center() - rect().center());
        return;
    }
    // The parent may be a page or another widget inside a window; its own
    // geometry is then relative to that window, so centre on the window.
    const QWidget* window = m_centerOn->window();
    const QRect target = window->frameGeometry();
    QPoint topLeft = target.center() - rect().center();
    const QScreen* screen = window->screen();
    if (screen != nullptr)
    {
        // Stay wholly on the screen that shows the window we centre on.
        const QRect area = screen->geometry();
        if (topLeft.x() < area.left())
            topLeft.setX(area.left());
        if (topLeft.y() < area.top())
            topLeft.setY(area.top());
        if (topLeft.x() + width() > area.right())
            topLeft.setX(area.right() - width());
        if (topLeft.y() + height() > area.bottom())
            topLeft.setY(area.bottom() - height());
    }
    move(topLeft);
}

bool CustomMessageBox::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
    {
        m_ui->retranslateUi(this);
        // The form and the button box put back their own texts (the form's
        // "Dialog", no icon, the standard button names); the caller's texts are
        // already in the user's language and stay.
        setWindowTitle(m_title);
        applyIcon();
        applyLabels();
    }
    return handled;
}
