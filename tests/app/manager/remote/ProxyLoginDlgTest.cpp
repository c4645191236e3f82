// The proxy dialog: one per process keeping what was typed, the credentials
// request for a given proxy, the fields read back, its sizes, and a language
// change returning it to the set-up text with HTTP selected.
#include "ProxyLoginDlg.h"

#include "WideScreen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace
{
// The tests drive the one proxy dialog of the process through its child widgets and read its state
// back from them or from GetProxySettings. Clicks are queued with a zero-delay timer before exec,
// because exec blocks until the dialog ends. Each test leaves no dialog behind and resets the
// screen width, so the next one starts with an untouched dialog of normal size.
class ProxyLoginDlgTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The tests count on Instance building a new dialog after the old one is deleted.
        delete ProxyLoginDlg::Instance();
        WideScreen::SetScreenWidthOverride(0);
    }
    // Asks Instance at each call, so it also finds the widgets of a dialog rebuilt within a test.
    // The pointer is null when no child has both the name and the type.
    template <typename T> T* Child(const char* name)
    {
        return ProxyLoginDlg::Instance()->findChild<T*>(QLatin1String(name));
    }
};

TEST_F(ProxyLoginDlgTest, OneDialogKeepsWhatWasTyped)
{
    ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
    EXPECT_EQ(ProxyLoginDlg::Instance(), dialog);
    EXPECT_EQ(Child<QLabel>("m_stDetails")->text(), QStringLiteral("Set up your connection preferences."));
    EXPECT_EQ(Child<QLineEdit>("m_ebPassword")->echoMode(), QLineEdit::Password);

    Child<QLineEdit>("m_ebAddress")->setText(QStringLiteral("proxy.corp:3128"));
    Child<QComboBox>("m_cbType")->setCurrentIndex(ProxyLoginDlg::kSocks4Index);
    Child<QLineEdit>("m_ebUserName")->setText(QStringLiteral("alice"));
    Child<QLineEdit>("m_ebPassword")->setText(QStringLiteral("s3cret"));
    QTimer::singleShot(0, Child<QPushButton>("m_btnOk"), &QPushButton::click);
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);

    std::string address, user, password;
    int type = -1;
    // Read after exec has returned: the dialog is hidden by then but still holds its fields.
    ProxyLoginDlg::Instance()->GetProxySettings(address, type, user, password);
    EXPECT_EQ(address, "proxy.corp:3128");
    EXPECT_EQ(type, ProxyLoginDlg::kSocks4Index);
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "s3cret");

    QTimer::singleShot(0, Child<QPushButton>("m_btnCancel"), &QPushButton::click);
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    // Cancel ends the dialog without clearing it, so the user name of the accepted run is still
    // there.
    EXPECT_EQ(Child<QLineEdit>("m_ebUserName")->text(), QStringLiteral("alice"));
}

TEST_F(ProxyLoginDlgTest, CredentialsRequestShowsTheProxy)
{
    ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
    dialog->SetProxySettings("gate.example:1080", ProxyLoginDlg::kSocks5Index);
    EXPECT_EQ(Child<QComboBox>("m_cbType")->currentText(), QStringLiteral("SOCKS5"));
    EXPECT_EQ(Child<QLineEdit>("m_ebAddress")->text(), QStringLiteral("gate.example:1080"));
    EXPECT_TRUE(
        Child<QLabel>("m_stDetails")->text().startsWith(QStringLiteral("Proxy server needs authentication")));
    // Brings back the set-up text after the request for credentials, on the same dialog.
    dialog->SetConfigureMode();
    EXPECT_EQ(Child<QLabel>("m_stDetails")->text(), QStringLiteral("Set up your connection preferences."));
}

TEST_F(ProxyLoginDlgTest, FixedSizeDoublesOnAVeryWideScreen)
{
    ProxyLoginDlg::Instance()->show();
    EXPECT_EQ(ProxyLoginDlg::Instance()->size(), QSize(413, 236));
    EXPECT_TRUE(ProxyLoginDlg::Instance()->windowFlags() & Qt::FramelessWindowHint);
    // The second half needs a dialog that is built and shown under the new width, not the one
    // already laid out.
    delete ProxyLoginDlg::Instance();

    WideScreen::SetScreenWidthOverride(3840);
    ProxyLoginDlg::Instance()->show();
    // Both sides are exactly doubled: 413 becomes 826 and 236 becomes 472.
    EXPECT_EQ(ProxyLoginDlg::Instance()->size(), QSize(826, 472));
    EXPECT_TRUE(Child<QLineEdit>("m_ebAddress")->property("uhd").toBool());
}

TEST_F(ProxyLoginDlgTest, LanguageChangeReturnsToTheSetUpTextAndHttp)
{
    // Starts from SOCKS4 and the credentials text, so that the return to HTTP and the set-up text
    // is a visible change.
    ProxyLoginDlg::Instance()->SetProxySettings("gate.example:1080", ProxyLoginDlg::kSocks4Index);
    QTranslator french;
    ASSERT_TRUE(french.load(QCoreApplication::applicationDirPath() + QStringLiteral("/TBMH_fr.qm")));
    QCoreApplication::installTranslator(&french);
    // Widgets hear of a new translator through events, which have to be delivered before the texts
    // are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QLabel>("m_stDetails")->text(),
              QString::fromUtf8("Définissez vos préférences de connexion."));
    EXPECT_EQ(Child<QLabel>("m_stPassword")->text(), QStringLiteral("Mot de passe :"));
    EXPECT_EQ(Child<QComboBox>("m_cbType")->currentIndex(), ProxyLoginDlg::kHttpIndex);
    EXPECT_EQ(Child<QPushButton>("m_btnCancel")->text(), QStringLiteral("Annuler"));
    // What was typed stays.
    EXPECT_EQ(Child<QLineEdit>("m_ebAddress")->text(), QStringLiteral("gate.example:1080"));
    // The translator is a local object and the application does not own it, so it is taken out
    // before it goes away. The later tests expect the English texts again.
    QCoreApplication::removeTranslator(&french);
    QCoreApplication::processEvents();
}
} // namespace
