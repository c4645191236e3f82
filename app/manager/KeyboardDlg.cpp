// The on-screen keyboard. Each character key remembers its place in the
// layout; a shuffle moves the characters, never the keys. Nothing typed here
// goes to a log.
#include "KeyboardDlg.h"

#include "ClassicStyle.h"
#include "WideScreen.h"
#include "ui/UiResources.h"
#include "ui_KeyboardDlg.h"

#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>

namespace
{
constexpr char kPositionProperty[] = "keyPosition";
constexpr ushort kDeleteCode = 127;
} // namespace

const QString KeyboardDlg::kDefaultNormal =
    QStringLiteral("`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./");
const QString KeyboardDlg::kDefaultShifted =
    QStringLiteral("~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?");

KeyboardDlg::KeyboardDlg(QWidget* owner, QLineEdit* target)
    : QDialog(owner), ui_(new Ui::KeyboardDlg), target_(target), normal_(kDefaultNormal),
      shifted_(kDefaultShifted)
{
    UiResources::Init();
    ui_->setupUi(this);

    // The Caps Lock key keeps its classic look.
    ClassicStyle::Apply(ui_->capsPushButton);
    ui_->capsPushButton->setCheckable(true);
    ui_->shiftPushButton->setCheckable(true);
    setFocusPolicy(Qt::NoFocus);

    // A tool window that never takes the focus or the activation from the
    // owner: every key goes to the owner's edit.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);

    if (WideScreen::Apply(this))
    {
        setFixedWidth(680);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    else
        setFixedSize(340, 170);

    QFile style(QStringLiteral(":/qss/KeyboardDialogStyleSheet.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));

    for (QPushButton* key : findChildren<QPushButton*>())
    {
        key->setFocusPolicy(Qt::NoFocus);
        key->installEventFilter(this);
        // The designer labels are the standard layout's shifted characters.
        const QChar c = LabelCharacter(key);
        if (!c.isNull())
            key->setProperty(kPositionProperty, kDefaultShifted.indexOf(c));
    }
    if (WideScreen::IsWide())
        adjustSize();

    MoveBelowParent();
    Relabel();
}

KeyboardDlg::~KeyboardDlg()
{
    delete ui_;
}

void KeyboardDlg::SetTargetEdit(QLineEdit* edit)
{
    target_ = edit;
}

void KeyboardDlg::MoveBelowParent()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    const QRect f = owner->frameGeometry();
    const QRect k = frameGeometry();
    move(f.x() + (f.width() - k.width()) / 2, f.y() + f.height());
}

QPushButton* KeyboardDlg::CharacterKey(int position) const
{
    for (QPushButton* key : findChildren<QPushButton*>())
    {
        const QVariant value = key->property(kPositionProperty);
        if (value.isValid() && value.toInt() == position)
            return key;
    }
    return nullptr;
}

QChar KeyboardDlg::LabelCharacter(const QPushButton* key)
{
    const QString label = key->text();
    if (label == QLatin1String("&&"))
        return QLatin1Char('&');
    if (label.size() == 1)
        return label.at(0);
    return QChar();
}

void KeyboardDlg::Relabel()
{
    const QString& table = capsLock_ || shift_ ? shifted_ : normal_;
    for (QPushButton* key : findChildren<QPushButton*>())
    {
        const QVariant position = key->property(kPositionProperty);
        if (!position.isValid())
            continue;
        const QChar c = table.at(position.toInt());
        key->setText(c == QLatin1Char('&') ? QStringLiteral("&&") : QString(c));
    }
    GiveFocusBack();
}

void KeyboardDlg::GiveFocusBack()
{
    if (!target_)
        return;
    if (QWidget* window = target_->window())
        window->activateWindow();
    target_->setFocus(Qt::OtherFocusReason);
}

void KeyboardDlg::Type(QChar c)
{
    if (target_)
    {
        if (c.unicode() == kDeleteCode)
            target_->clear();
        else
            target_->insert(QString(c));
    }
    GiveFocusBack();
}

void KeyboardDlg::Shuffle()
{
    // The system's generator: a layout nobody can predict from the time of
    // the click. Both tables move together, so each key keeps its pair.
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = kKeyCount - 1; i > 0; --i)
    {
        const int j = static_cast<int>(random->bounded(static_cast<quint32>(i + 1)));
        const QChar normal = normal_.at(i);
        normal_[i] = normal_.at(j);
        normal_[j] = normal;
        const QChar shifted = shifted_.at(i);
        shifted_[i] = shifted_.at(j);
        shifted_[j] = shifted;
    }
}

bool KeyboardDlg::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        GiveFocusBack();
    return QDialog::event(e);
}

bool KeyboardDlg::eventFilter(QObject* watched, QEvent* e)
{
    auto* key = qobject_cast<QPushButton*>(watched);
    if (!key || e->type() != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, e);
    const auto* mouse = static_cast<QMouseEvent*>(e);
    if (!key->rect().contains(mouse->pos()))
        return QDialog::eventFilter(watched, e);

    bool typed = false;
    if (key == ui_->pushButton_48)
    {
        Type(QChar(kDeleteCode));
        typed = true;
    }
    else if (key == ui_->capsPushButton)
    {
        // The toolkit toggles the key itself when the event goes on.
        capsLock_ = !capsLock_;
        Relabel();
    }
    else if (key == ui_->shiftPushButton)
    {
        shift_ = !shift_;
        Relabel();
    }
    else if (key == ui_->pushButton_39)
    {
        Shuffle();
        Relabel();
    }
    else if (key == ui_->pushButton_58)
    {
        Type(QLatin1Char(' '));
        typed = true;
    }
    else
    {
        const QChar c = LabelCharacter(key);
        if (!c.isNull())
        {
            Type(c);
            typed = true;
        }
    }
    // Shift holds for one key; Caps Lock until pressed again.
    if (typed && shift_)
    {
        shift_ = false;
        ui_->shiftPushButton->setChecked(false);
        Relabel();
    }
    return QDialog::eventFilter(watched, e);
}
