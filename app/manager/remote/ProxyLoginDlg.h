// The dialog in which the user types a proxy: address, type, user name and
// password. One per process, kept between uses so that it shows what was
// typed last.
#pragma once

#include "IMultilangSupport.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui
{
class ProxyLoginDlgClass;
}

class ProxyLoginDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    // Type indexes of the type list.
    enum TypeIndex
    {
        kHttpIndex = 0,
        kSocks4Index = 1,
        kSocks5Index = 2
    };

    // The one dialog, created on the first call.
    static ProxyLoginDlg* Instance();
    // Deletes it; the application calls this before it ends.
    static void Destroy();
    ~ProxyLoginDlg() override;

    // The proxy asked for credentials: says so, and shows its address and type.
    void SetProxySettings(const std::string& address, int typeIndex);
    // Opened from the tray to set the proxy up.
    void SetConfigureMode();
    // The fields as narrow text and the type index; read after OK.
    void GetProxySettings(std::string& address, int& typeIndex, std::string& userName,
                          std::string& password) const;

    // Re-applies every text; the detail line returns to the set-up text and
    // the type list to HTTP.
    void Retranslate() override;

public slots:
    // OK: only fields the drive can keep as typed close the dialog; others
    // get a message saying why.
    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    ProxyLoginDlg();

    std::unique_ptr<Ui::ProxyLoginDlgClass> m_ui;
};
