// The program's message box: frameless, always on top, with our title bar, an
// icon, the text and a centred row of standard buttons.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>

#include <memory>

class QAbstractButton;

namespace Ui
{
class CustomMessageBox;
}

class CustomMessageBox : public QDialog
{
    Q_OBJECT

public:
    // Icons: 0 none, 1 information, 2 warning, 3 critical, 4 question, 5 our green check mark.
    enum Icon
    {
        NoIcon = 0,
        Information = 1,
        Warning = 2,
        Critical = 3,
        Question = 4,
        CheckMark = 5
    };
    // Label modes relabel buttons for three questions: 1 Yes/No read "Update"/"Later",
    // 2 Cancel reads "Later", 3 Yes/No read "New Drive Setup"/"Login to Drive".
    enum LabelMode
    {
        NoLabels = 0,
        UpdateLater = 1,
        CancelLater = 2,
        NewDriveOrLogin = 3
    };

    CustomMessageBox(const QString& title, const QString& text, const QString& detail, int buttons, int icon,
                     QWidget* parent, int labelMode);

    ~CustomMessageBox() override;

    QDialogButtonBox* buttonBox() const;
    QLabel* textLabel() const;
    QLabel* iconLabel() const;

public slots:
    void buttonWasClicked(QAbstractButton* button);
    void centerInParentSlot();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyIcon();
    void applyLabels();
    void widenAnswerButtons();

    std::unique_ptr<Ui::CustomMessageBox> m_ui;
    QPointer<QWidget> m_centerOn;
    QString m_title;
    int m_icon;
    int m_labelMode;
};
