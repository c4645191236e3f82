// The wizard's TRMC Cloud page: switches remote management on or off and
// registers the drive with a cloud account.
#pragma once

#include "WizardPage.h"

#include <memory>

namespace Ui
{
class SetupPageOnlineServices;
}

class CSetupPageOnlineServices : public WizardPage
{
    Q_OBJECT

public:
    explicit CSetupPageOnlineServices(QWidget* parent);
    ~CSetupPageOnlineServices() override;

    void Retranslate() override;
    bool IsApplied() const { return m_applied; }
    bool IsRegistered() const { return m_registered; }

public slots:
    void OnBnClickedRadioEnableOss();
    void OnBnClickedRadioDisableOss();
    void OnBnClickedSetSecServices();
    void OnBnClickedEnroll();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool OneSelected() const;
    void ShowAccountRow(bool show);
    QWidget* Wizard() const;

    std::unique_ptr<Ui::SetupPageOnlineServices> m_ui;
    bool m_applied = false;
    bool m_registered = false;
};

// Registers the drive with a cloud account on a job thread behind the
// progress dialog, so that the window stays alive during the long request.
bool EnrollToCloudJob(QWidget* parent, const QString& accountId);
