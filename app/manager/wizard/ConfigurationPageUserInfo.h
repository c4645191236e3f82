// The configuration's "Contact Info" tab: edits and saves the six contact
// values, each write going to the drive by itself.
#pragma once

#include "ContactInfo.h"
#include "WizardPage.h"

#include <memory>

namespace Ui
{
class ConfigurationPageUserInfo;
}

class ConfigurationPageUserInfo : public WizardPage
{
    Q_OBJECT

public:
    explicit ConfigurationPageUserInfo(QWidget* parent);
    ~ConfigurationPageUserInfo() override;

    // Empty because changeEvent renews the form's texts on LanguageChange.
    void Retranslate() override {}
    // Replaces the field contents with the stored values, unsaved edits included.
    void FillFields();
    bool IsDirty() const { return m_dirty; }

public slots:
    void OnBnClickedApply();
    void OnEnChangeName(const QString&) { Edited(); }
    void OnEnChangeNumber(const QString&) { Edited(); }
    void OnEnChangeId(const QString&) { Edited(); }
    void OnEnChangeEmail(const QString&) { Edited(); }
    void OnEnChangeComments();
    void OnEnChangeDepartment(const QString&);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Edited();
    ContactInfo::Values FieldValues() const;

    std::unique_ptr<Ui::ConfigurationPageUserInfo> m_ui;
    // Set by a user edit and cleared only by a successful Apply; while it is set, showEvent does
    // not reload the fields.
    bool m_dirty = false;
    // True only while FillFields sets the comments, whose change signal cannot tell typing from
    // filling.
    bool m_filling = false;
};
