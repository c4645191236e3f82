// The on-screen keyboard under the headless platform: key sequences typed
// into an owner's edit, the shuffle, the position under the owner and the
// focus that never leaves the edit.
#include "CaseName.h"
#include "KeyboardDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Each test gets an owner dialog with one edit and a keyboard that types into it. Tests press keys
// by real mouse clicks on the buttons, found by what they show at that moment, and then read the
// edit's text and the keyboard's state.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_unique<QDialog>();
        owner->resize(400, 200);
        auto* layout = new QVBoxLayout(owner.get());
        edit = new QLineEdit(owner.get());
        layout->addWidget(edit);
        owner->show();
        // The focus check in the key sequences needs an active window. The events are processed at
        // the end of the set-up so that showing and activation are done before the first click.
        owner->activateWindow();
        keyboard = new KeyboardDlg(owner.get(), edit);
        keyboard->show();
        QApplication::processEvents();
    }
    // The edit is a child of the owner and goes with it, so `edit` must not be used after this.
    void TearDown() override { owner.reset(); }

    QPushButton* special(const char* name) { return keyboard->findChild<QPushButton*>(name); }
    // The key that now shows `c`.
    QPushButton* keyShowing(QChar c)
    {
        // The search goes by the present labels, so the answer changes with Shift, Caps and a
        // shuffle: 'Q' is found only while the upper-case characters are shown, and nullptr comes
        // back otherwise.
        for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
        {
            QPushButton* key = keyboard->CharacterKey(i);
            if (shown(key) == c)
                return key;
        }
        return nullptr;
    }
    // Qt reads a single "&" in a button's text as a shortcut mark, so the ampersand key carries
    // "&&". An empty label or another one of several characters gives a null QChar.
    static QChar shown(QPushButton* key)
    {
        const QString label = key->text();
        return label == QLatin1String("&&") ? QLatin1Char('&') : label.size() == 1 ? label.at(0) : QChar();
    }
    // The five names are tried first; other text counts as a character, of which only the first is
    // used, so `key` must not be empty. The character has to be on show already: "Q" needs Shift
    // or Caps before it.
    void press(const QString& key)
    {
        QPushButton* button = nullptr;
        if (key == "Shift")
            button = special("shiftPushButton");
        else if (key == "Caps")
            button = special("capsPushButton");
        else if (key == "Del")
            button = special("pushButton_48");
        else if (key == "Space")
            button = special("pushButton_58");
        else if (key == "Shuffle")
            button = special("pushButton_39");
        else
            button = keyShowing(key.at(0));
        // A failed ASSERT leaves only this helper, not the test that called it. It keeps the click
        // from getting a null button.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<QDialog> owner;
    QLineEdit* edit = nullptr;
    KeyboardDlg* keyboard = nullptr;
};

TEST_F(KeyboardTest, ANewKeyboardShowsTheLowerCaseStandardLayout)
{
    QString labels;
    // The labels are joined in key order, so the comparison checks each key's place too. A label
    // that is not one character adds a null QChar and fails it.
    for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
        labels += shown(keyboard->CharacterKey(i));
    EXPECT_EQ(labels, KeyboardDlg::kDefaultNormal);
    EXPECT_TRUE(keyboard->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(keyboard->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(keyboard->size(), QSize(340, 170));
    // This takes in Shift, Caps, Del and the other special buttons, not just the character keys. A
    // button that accepted focus would draw it away from the edit when clicked.
    for (QPushButton* key : keyboard->findChildren<QPushButton*>())
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
}

// The keys are pressed in order; the other fields tell what must hold after the last one.
struct KeyCase
{
    std::string name;
    QStringList keys;
    QString typed;
    bool shift;
    bool caps;
    QChar firstDigitKey; // what the key of '1' shows afterwards
};

class KeySequenceTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(KeySequenceTest, TypesWhatTheKeysShow)
{
    const KeyCase& c = GetParam();
    edit->setText(QStringLiteral("x"));
    // The selected "x" shows whether a key edits at all: typing "q" replaces it, while Shift alone
    // leaves it in place.
    edit->selectAll();
    for (const QString& key : c.keys)
        press(key);
    EXPECT_EQ(edit->text(), c.typed);
    EXPECT_EQ(keyboard->IsShift(), c.shift);
    // The dialog's own state and the button's checked look are compared separately, so that
    // neither can change without the other.
    EXPECT_EQ(special("shiftPushButton")->isChecked(), c.shift);
    EXPECT_EQ(keyboard->IsCapsLock(), c.caps);
    EXPECT_EQ(special("capsPushButton")->isChecked(), c.caps);
    // No case shuffles, so key 1 still carries the pair '1' and '!'.
    EXPECT_EQ(shown(keyboard->CharacterKey(1)), c.firstDigitKey);
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the focus stays in the edit";
}

// Finding a key is part of the check. In ShiftForOneKey "w" is found only if Shift ended with "Q";
// in CapsAndShift "W" is found only if Caps outlives that Shift. ShiftedSpace shows that a space
// uses up Shift too, since "a" is then found in lower case.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequenceTest,
    ::testing::Values(KeyCase{"Plain", {"q", "1", "/"}, "q1/", false, false, '1'},
                      KeyCase{"ShiftForOneKey", {"Shift", "Q", "w"}, "Qw", false, false, '1'},
                      KeyCase{"ShiftAlone", {"Shift"}, "x", true, false, '!'},
                      KeyCase{"CapsLockStays", {"Caps", "!", "Q", "Q"}, "!QQ", false, true, '!'},
                      KeyCase{"CapsAndShift", {"Caps", "Shift", "Q", "W"}, "QW", false, true, '!'},
                      KeyCase{"CapsOffAgain", {"Caps", "Q", "Caps", "q"}, "Qq", false, false, '1'},
                      KeyCase{"DelClearsAll", {"q", "w", "Del"}, "", false, false, '1'},
                      KeyCase{"DelOnEmpty", {"Del", "Del"}, "", false, false, '1'},
                      KeyCase{"Ampersand", {"Shift", "&"}, "&", false, false, '1'},
                      KeyCase{"Space", {"a", "Space", "b"}, "a b", false, false, '1'},
                      KeyCase{"ShiftedSpace", {"Shift", "Space", "a"}, " a", false, false, '1'}),
    tbmtest::CaseName());

TEST_F(KeyboardTest, TheAmpersandKeyShowsOneAmpersand)
{
    press("Shift");
    QPushButton* key = keyShowing('&');
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text(), QStringLiteral("&&")) << "a doubled ampersand is drawn as one";
}

TEST_F(KeyboardTest, AShuffleKeepsEveryCharacterOnOneKeyWithItsPair)
{
    // The second shuffle starts from a layout that is no longer the default one.
    press("Shuffle");
    press("Shuffle");
    QString normal, shifted;
    for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
        normal += shown(keyboard->CharacterKey(i));
    // Shift stays on until a key is typed, so the whole loop reads the shifted characters.
    // Pressing it again afterwards turns it off; otherwise the first click further down would type
    // a shifted character.
    press("Shift");
    for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
        shifted += shown(keyboard->CharacterKey(i));
    press("Shift");

    QString sortedNormal = normal, sortedDefault = KeyboardDlg::kDefaultNormal;
    // Sorting takes the order out of the comparison: a lost or doubled character still makes the
    // two strings differ.
    std::sort(sortedNormal.begin(), sortedNormal.end());
    std::sort(sortedDefault.begin(), sortedDefault.end());
    EXPECT_EQ(sortedNormal, sortedDefault);
    // A pair has the same index in both default tables, such as 1 for '1' and '!', wherever the
    // shuffle has put its key.
    for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
        EXPECT_EQ(KeyboardDlg::kDefaultNormal.indexOf(normal.at(i)),
                  KeyboardDlg::kDefaultShifted.indexOf(shifted.at(i)))
            << "key " << i << " keeps its pair";

    // Each key types what it shows.
    for (int i = 0; i < KeyboardDlg::kKeyCount; ++i)
    {
        edit->clear();
        QTest::mouseClick(keyboard->CharacterKey(i), Qt::LeftButton);
        EXPECT_EQ(edit->text(), QString(normal.at(i)));
    }
}

TEST_F(KeyboardTest, ShufflesDiffer)
{
    // 47! layouts: two equal ones in a row mean no randomness at all.
    press("Shuffle");
    const QString first = keyboard->NormalTable();
    press("Shuffle");
    EXPECT_NE(keyboard->NormalTable(), first);
    EXPECT_NE(first, KeyboardDlg::kDefaultNormal);
}

TEST_F(KeyboardTest, TheKeyboardFollowsItsOwnerCentredBelowIt)
{
    for (const QPoint& place : {QPoint(100, 200), QPoint(700, 50)})
    {
        owner->move(place);
        keyboard->MoveBelowParent();
        const QRect f = owner->frameGeometry();
        const QRect k = keyboard->frameGeometry();
        // QRect::bottom() is y + height - 1, so y + height is the first row below the owner's
        // frame.
        EXPECT_EQ(k.top(), f.y() + f.height());
        // The left and right margins must match. An odd difference in width cannot be halved,
        // hence the one pixel allowed.
        EXPECT_LE(std::abs((k.left() - f.left()) - (f.right() - k.right())), 1);
    }
}

TEST_F(KeyboardTest, AGoneEditTakesNoKeys)
{
    // Two ways to lose the edit: the target is set to null, and later a target is deleted without
    // the keyboard being told. In both, the keys must neither crash nor fall back to the first
    // edit, which has to stay empty.
    keyboard->SetTargetEdit(nullptr);
    press("q");
    auto* other = new QLineEdit(owner.get());
    keyboard->SetTargetEdit(other);
    delete other;
    press("q");
    press("Del");
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace
