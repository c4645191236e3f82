// The settings dialog after setup: the password page, the cloud page, and
// the contact page while remote management was switched off by the user. In forced mode only
// a successful password change lets it close with OK.
#pragma once

#include "IMultilangSupport.h"
#include "WizardMessages.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class ConfigurationDlg;
}
class TTitleBar;

class ConfigurationDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    ConfigurationDlg(bool normalMode, bool showOtherPages, QWidget* parent);
    ~ConfigurationDlg() override;

    bool IsPasswordChanged() const { return m_passwordChanged; }
    void Retranslate() override;
    bool IsOkEnabled() const;
    QStringList TabTitles() const;
    QWidget* Page(int index) const;

public slots:
    void OnBnClickedOk();
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreatePages();
    // Corporate mode, a disabled network, a master password from the server or
    // remote management imposed by the local administrator tool keep the cloud tab out.
    static bool CloudPageAllowed();
    void AddPage(QWidget* page, const QString& title);

    std::unique_ptr<Ui::ConfigurationDlg> m_ui;
    TTitleBar* m_titleBar = nullptr;
    bool m_normalMode = true;
    bool m_showOtherPages = true;
    bool m_passwordChanged = false;
};
