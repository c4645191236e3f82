// The configuration's "TRMC Cloud Settings" page: the state of remote
// management, switching it on or off and registering the drive.
#pragma once

#include "WizardPage.h"

#include <memory>

namespace Ui
{
// Only declared here. The full type comes from the header generated from the page's form, so code
// that includes this header does not need that one.
class ConfigurationPageOnlineServices;
}

class CConfigurationPageOnlineServices : public WizardPage
{
    Q_OBJECT

public:
    explicit CConfigurationPageOnlineServices(QWidget* parent);
    // Has to be defined in a source file that sees the whole Ui class: destroying m_ui needs the
    // complete type, and a body in this header would not compile where only the declaration above
    // is known.
    ~CConfigurationPageOnlineServices() override;

    void Retranslate() override;
    virtual void InitPage();
    QString StatusText() const;

signals:
    void TestOssLaunch_SI();

public slots:
    void OnBnClickedRadioEnableOss();
    void OnBnClickedRadioDisableOss();
    void OnBnClickedSetSecServices();
    void OnBnClickedEnroll();
    void TestOssLaunch_SL();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool OneSelected() const;
    void RefreshStatus();
    void ShowAccountRow(bool show);
    QWidget* Dialog() const;

    std::unique_ptr<Ui::ConfigurationPageOnlineServices> m_ui;
    bool m_applied = false;
    bool m_changed = false;
    int m_status = 0;
};
