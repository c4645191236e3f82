// The drive's password rules: five values kept in the settings store, the
// character classes of a candidate and the check of a candidate against the
// rules. Shared by the setup wizard's and the configuration's password pages
// and by the start-up check of the password the user logged in with.
#pragma once

#include <QString>

class PropertyBagHddV2;

class PasswordPolicy
{
public:
    // At most this many characters can be typed into a password edit.
    static constexpr int kMaxLength = 255;

    struct Rule
    {
        int property;
        const char* name; // as the log names the property
        int defaultValue;
        int minimum;
        int maximum;
    };
    enum RuleIndex
    {
        MinLength,
        MinLower,
        MinUpper,
        MinSpecial,
        MinNumerals,
        RuleCount
    };
    static const Rule& RuleOf(int index);

    // The defaults: eight characters, one upper-case letter and one numeral.
    PasswordPolicy();

    int Value(int index) const { return values_[index]; }
    void SetValue(int index, int value) { values_[index] = value; }
    int MinimumLength() const { return values_[MinLength]; }

    // Reads the five values; one that cannot be read, or lies outside its
    // range, takes its default. A minimum length above the longest password
    // that can be typed would make every password fail, so the range stops
    // there. `logPrefix` names the reader in the log lines, `lengthName` the
    // minimum length's property when the reader calls it otherwise.
    void Load(PropertyBagHddV2& bag, const wchar_t* logPrefix, const char* lengthName = nullptr);

    // True when at least one class minimum is set.
    bool HasClassRules() const;

    struct Counts
    {
        int lower = 0;
        int upper = 0;
        int special = 0;
        int numerals = 0;
    };
    // Classifies by Unicode properties of the character, not by the C
    // locale: a digit is a numeral; a letter is upper-case when it is one and
    // lower-case otherwise (letters without case count as lower-case);
    // everything else is special. Surrogate pairs count as one character.
    static Counts CountClasses(const QString& password);

    // Which rules a candidate meets; the marks of the pages.
    struct Marks
    {
        bool match = false;
        bool length = false;
        bool lower = true;
        bool upper = true;
        bool special = true;
        bool numerals = true;
        bool classesPassed = true;
        bool acceptable = false; // the password may be applied
    };
    Marks Check(const QString& candidate, const QString& confirmation) const;
    // The check without a confirmation: the rules alone.
    bool Accepts(const QString& password) const;

private:
    int values_[RuleCount];
};
