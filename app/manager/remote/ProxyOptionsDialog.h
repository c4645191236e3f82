// Offered during the first set-up of a managed drive when even the proxy
// retry failed: retry with a proxy, retry without one, or close the set-up.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class ProxyOptionsDialog;
}

class ProxyOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        kNone = 0,
        kRetryWithProxy = 1,
        kRetryWithoutProxy = 2,
        kClose = 3
    };

    explicit ProxyOptionsDialog(QWidget* parent = nullptr);
    ~ProxyOptionsDialog() override;

    void SetConnectionInfo(const QString& text);
    // The choice of the last showing.
    int Choice() const { return m_choice; }

public slots:
    void OnRetryWithNewProxySettings();
    void OnRetryWithNoProxy();
    void OnClose();

protected:
    // Escape and the title bar's close end the set-up as the close button does:
    // otherwise the loop that shows the dialog would open it again.
    void reject() override;

private:
    std::unique_ptr<Ui::ProxyOptionsDialog> m_ui;
    int m_choice = kNone;
};
