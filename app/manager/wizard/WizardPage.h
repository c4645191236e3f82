// The common ground of the wizard's and the configuration's pages: the
// message they send their container and their re-translation on a language
// change.
#pragma once

#include "HResult.h"
#include "IMultilangSupport.h"
#include "WizardMessages.h"

#include <QString>
#include <QWidget>

class WizardPage : public QWidget, public IMultilangSupport
{
    Q_OBJECT

public:
    explicit WizardPage(QWidget* parent);
    ~WizardPage() override;

    // A user text in the current language.
    static QString Mt(const char* text);
    // The user's message for a failure code.
    static QString ErrorText(HRESULT code);

signals:
    void OnWndMsg_SI(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    void SendApplied(WPARAM state) { emit OnWndMsg_SI(WM_PAGE_APPLIED, state, PageParam(this), nullptr); }
    // Loads the page's style sheet and, on a wide screen, marks it "uhd".
    void ApplyLook(const QString& styleSheetName);
};
