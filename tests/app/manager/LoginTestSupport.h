// The login tests' common ground: the application on a simulated drive with
// its secure letter set, the stored settings by name, and a hand that
// answers modal windows (the login dialog, the contact and configuration
// dialogs) when they open, as a person would.
#pragma once

#include "ApplicationTestSupport.h"
#include "CLoginDlg.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"

#include "sim/Drive.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

namespace tbmtest
{

constexpr const char* kLoginSerial = "TBLOGINTEST1";
constexpr HRESULT kWrongPassword = static_cast<HRESULT>(0x80040364u);

// After the run was told to end, every modal loop falls through until the
// main loop runs; this runs it once, so that the next test starts afresh.
inline void runMainLoopOnce()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    GuiHandOver::SetGuiClosing(false);
}

// Calls `act` with each top-level window of type W the first time it is
// shown, from the event loop that runs while it is modal.
template <typename W> class WindowHand : public QObject
{
public:
    explicit WindowHand(std::function<void(W*)> act) : act_(std::move(act))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    int seen() const { return seen_; }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            W* window = qobject_cast<W*>(widget);
            if (!window || !window->isVisible() || window == current_)
                continue;
            current_ = window;
            ++seen_;
            act_(window);
            return;
        }
        // A hidden window may be shown again: it counts as a new showing.
        if (current_ && !current_->isVisible())
            current_.clear();
    }

    std::function<void(W*)> act_;
    QTimer timer_;
    // The window being answered; it may be gone by the next look.
    QPointer<W> current_;
    int seen_ = 0;
};

template <typename T> T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline void typeAndLogin(CLoginDlg* dialog, const QString& password)
{
    child<QLineEdit>(dialog, "m_edtPassword")->setText(password);
    child<QPushButton>(dialog, "m_btnLogin")->click();
}

class LoginFixture : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        makeApp();
        openDrive(kLoginSerial);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    }
    void TearDown() override
    {
        if (app && app->IsClosing())
            runMainLoopOnce();
        ApplicationFixture<>::TearDown();
    }

    PropertyBagHddV2& bag() { return *app->GetPropertyBag(); }
    void setInt(int index, int value) { ASSERT_EQ(bag().SetIntProperty(index, value), S_OK); }
    void setText(int index, const wchar_t* value) { ASSERT_EQ(bag().SetStringProperty(index, value), S_OK); }
    // -1 when not set.
    int storedInt(int index)
    {
        int value = -1;
        return SUCCEEDED(bag().GetIntProperty(index, value)) ? value : -1;
    }
    // "<not set>" when not set.
    std::wstring storedText(int index)
    {
        std::wstring value;
        return SUCCEEDED(bag().GetStringProperty(index, value)) ? value : std::wstring(L"<not set>");
    }
    bool driveUnlocked() { return sim::drive::status(kLoginSerial)->unlocked; }
    // Texts of the boxes answered since the last call.
    QStringList boxTexts()
    {
        QStringList texts;
        for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
            texts << request.text;
        return texts;
    }
    static void answer(int button, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            CMessageBoxDlg::SetNextAnswer(button);
    }
};

} // namespace tbmtest
