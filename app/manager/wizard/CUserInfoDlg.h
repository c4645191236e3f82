// The contact information shown read-only from the login dialog; limited to
// name and phone number when the drive says so.
#pragma once

#include "IMultilangSupport.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class UserInfoDlg;
}
class TTitleBar;

class CUserInfoDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    CUserInfoDlg(bool limited, const QString& name, const QString& phone, const QString& email,
                 const QString& department, const QString& comments, QWidget* parent);
    ~CUserInfoDlg() override;

    void Retranslate() override {}

public slots:
    void OnOk();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::UserInfoDlg> m_ui;
    TTitleBar* m_titleBar = nullptr;
};
