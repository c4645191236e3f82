// The on-screen keyboard: a small tool window below a password dialog that
// types into one of its line edits, never takes the focus or the activation,
// and can shuffle its character keys.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;

namespace Ui
{
class KeyboardDlg;
}

class KeyboardDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kKeyCount = 47;
    // The standard layout, position by position: unshifted and shifted.
    static const QString kDefaultNormal;
    static const QString kDefaultShifted;

    KeyboardDlg(QWidget* owner, QLineEdit* target);
    ~KeyboardDlg() override;

    void SetTargetEdit(QLineEdit* edit);
    void MoveBelowParent();

    // The current layout, for the owner's tests.
    const QString& NormalTable() const { return normal_; }
    const QString& ShiftedTable() const { return shifted_; }
    bool IsCapsLock() const { return capsLock_; }
    bool IsShift() const { return shift_; }
    // The character key at a position of the layout.
    QPushButton* CharacterKey(int position) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Relabel();
    void Type(QChar c);
    void Shuffle();
    void GiveFocusBack();
    // The character a key shows; null for the special keys.
    static QChar LabelCharacter(const QPushButton* key);

    Ui::KeyboardDlg* ui_;
    bool capsLock_ = false;
    bool shift_ = false;
    // The owner's edit; a page may be gone before the keyboard.
    QPointer<QLineEdit> target_;
    QString normal_;
    QString shifted_;
};
