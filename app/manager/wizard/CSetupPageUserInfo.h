// The wizard's Contact Info page: edits, checks and saves the six contact
// values; name, phone and e-mail are required while remote management is on.
#pragma once

#include "ContactInfo.h"
#include "WizardPage.h"

#include <memory>
#include <string>

namespace Ui
{
class SetupPageUserInfo;
}

class CSetupPageUserInfo : public WizardPage
{
    Q_OBJECT

public:
    explicit CSetupPageUserInfo(QWidget* parent);
    ~CSetupPageUserInfo() override;

    void Retranslate() override {}
    void FillFields();
    bool ValidateFields(std::wstring& message);
    bool IsDirty() const { return m_dirty; }

public slots:
    void OnBnClickedCancel();
    void OnBnClickedApply();
    void OnEnChangeName(const QString&);
    void OnEnChangeNumber(const QString&);
    void OnEnChangeId(const QString&);
    void OnEnChangeEmail(const QString&);
    void OnEnChangeDepartment(const QString&);
    void OnEnChangeComments();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ContactInfo::Values FieldValues() const;
    void SetFieldValues(const ContactInfo::Values& values);
    void Edited();
    QWidget* Wizard() const;

    std::unique_ptr<Ui::SetupPageUserInfo> m_ui;
    bool m_dirty = false;
    bool m_filling = false;
};
