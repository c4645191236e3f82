// Fills a window's language combo box with the languages the host has
// installed and switches the program's language to the one picked.
#pragma once

#include "IMultilangSupport.h"

class QComboBox;

class ComboLangManager : public virtual IMultilangSupport
{
public:
    struct Language
    {
        const char* name; // the language's own name, never translated
        int slot;         // the language manager's slot
        unsigned short primary;
        unsigned short sub;
    };
    // In the order the combo box lists them.
    static const Language kLanguages[4];

    void SetComboBox(QComboBox* combo) { combo_ = combo; }
    // Fills the combo box and selects the current language, then re-translates.
    void FillLanguages();
    // Switches to the current item's language and stores it.
    void OnLanguageSelected();
    // The slot of an item; -1 for an index with no item.
    int SlotOf(int index) const;

protected:
    QComboBox* combo_ = nullptr;
    int slots_[4] = {0, 0, 0, 0};
};
