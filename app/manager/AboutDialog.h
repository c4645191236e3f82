// The about box: product name and program version, opened from the tray menu.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class AboutDialog;
}

class QLabel;
class QPushButton;

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    QLabel* textLabel() const;
    QLabel* iconLabel() const;
    QPushButton* okButton() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};
