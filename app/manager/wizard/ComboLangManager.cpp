/*
 * Links combo box positions to language slots. FillLanguages records in slots_ which slot each
 * added item stands for, and OnLanguageSelected looks the current item up there and passes the
 * slot to the application. SetComboBox has to be called first; without a combo box both do
 * nothing.
 */
#include "ComboLangManager.h"

#include "CTovarelBastynManagerApp.h"
#include "LanguageManager.h"
#include "Quor.h"

#include <QComboBox>

// The position in this table is not the slot: French is listed fourth but has slot 2.
const ComboLangManager::Language ComboLangManager::kLanguages[4] = {
    {"English", 0, 9, 1},
    {"Deutsch", 1, 7, 1},
    {"Espa\xc3\xb1ol", 3, 10, 1},
    {"Fran\xc3\xa7"
     "ais",
     2, 12, 1},
};

void ComboLangManager::FillLanguages()
{
    if (!combo_)
        return;
    for (const Language& language : kLanguages)
    {
        // A skipped language moves later items up. Without German, the items are English, Spanish
        // and French, and slots_ starts 0, 3, 2.
        if (!quor::IsLanguageGroupInstalled(language.primary, language.sub))
            continue;
        combo_->addItem(QString::fromUtf8(language.name));
        const int index = combo_->count() - 1;
        if (index < 4)
            slots_[index] = language.slot;
    }
    // Stays selected when no listed item has the current slot.
    combo_->setCurrentIndex(0);
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    const int current = app && app->GetLanguageManager() ? app->GetLanguageManager()->GetLanguage() : 0;
    for (int i = 0; i < combo_->count() && i < 4; ++i)
    {
        if (slots_[i] == current)
        {
            combo_->setCurrentIndex(i);
            break;
        }
    }
    Retranslate();
}

int ComboLangManager::SlotOf(int index) const
{
    if (!combo_ || index < 0 || index >= combo_->count() || index >= 4)
        return -1;
    return slots_[index];
}

void ComboLangManager::OnLanguageSelected()
{
    if (!combo_)
        return;
    // An index with no item (an emptied or empty list) chooses nothing.
    const int slot = SlotOf(combo_->currentIndex());
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (slot < 0 || !app)
        return;
    app->ChangeLanguage(slot, true);
}
