/*
 * Holds five minimums, indexed by RuleIndex, and measures candidates against them. The constructor
 * fills in the table's defaults, so an object is usable before Load replaces them with the stored
 * values. Check builds on CountClasses for the class marks and adds length and match; Accepts runs
 * the same check with the password as its own confirmation.
 */
#include "PasswordPolicy.h"

#include "ErrorLogging.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"

#include <QChar>
#include <QVector>

namespace
{
// In the order of RuleIndex, because the same index selects the row here and the value in values_.
// The last three columns are default, minimum and maximum.
const PasswordPolicy::Rule kRules[PasswordPolicy::RuleCount] = {
    {PASSWORD_MIN_LENGTH, "PASSWORD_MIN_LENGTH", 8, 0, PasswordPolicy::kMaxLength},
    {PASSWORD_MIN_SMALL_LETTERS, "PASSWORD_MIN_SMALL_LETTERS", 0, 0, 5},
    {PASSWORD_MIN_CAPITAL_LETTERS, "PASSWORD_MIN_CAPITAL_LETTERS", 1, 0, 5},
    {PASSWORD_MIN_SYMBOLS, "PASSWORD_MIN_SYMBOLS", 0, 0, 5},
    {PASSWORD_MIN_NUMERALS, "PASSWORD_MIN_NUMERALS", 1, 0, 5},
};
} // namespace

const PasswordPolicy::Rule& PasswordPolicy::RuleOf(int index)
{
    return kRules[index];
}

PasswordPolicy::PasswordPolicy()
{
    for (int i = 0; i < RuleCount; ++i)
        values_[i] = kRules[i].defaultValue;
}

void PasswordPolicy::Load(PropertyBagHddV2& bag, const wchar_t* logPrefix, const char* lengthName)
{
    for (int i = 0; i < RuleCount; ++i)
    {
        const Rule& rule = kRules[i];
        int value = rule.defaultValue;
        // The default is assigned again on failure, so whatever a failed read left in `value` is
        // not used.
        if (FAILED(bag.GetIntProperty(rule.property, value)) || value < rule.minimum || value > rule.maximum)
            value = rule.defaultValue;
        values_[i] = value;
        const char* name = (i == MinLength && lengthName) ? lengthName : rule.name;
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"%s PropertyBag.App::%hs = %d", logPrefix, name,
                          value);
    }
}

bool PasswordPolicy::HasClassRules() const
{
    return values_[MinLower] > 0 || values_[MinUpper] > 0 || values_[MinSpecial] > 0 ||
           values_[MinNumerals] > 0;
}

PasswordPolicy::Counts PasswordPolicy::CountClasses(const QString& password)
{
    Counts counts;
    const QVector<uint> characters = password.toUcs4();
    for (const uint c : characters)
    {
        if (QChar::isDigit(c))
            ++counts.numerals;
        else if (QChar::isLetter(c))
            QChar::isUpper(c) ? ++counts.upper : ++counts.lower;
        else
            ++counts.special;
    }
    return counts;
}

PasswordPolicy::Marks PasswordPolicy::Check(const QString& candidate, const QString& confirmation) const
{
    Marks marks;
    if (HasClassRules())
    {
        const Counts counts = CountClasses(candidate);
        marks.lower = counts.lower >= values_[MinLower];
        marks.upper = counts.upper >= values_[MinUpper];
        marks.special = counts.special >= values_[MinSpecial];
        marks.numerals = counts.numerals >= values_[MinNumerals];
        marks.classesPassed = marks.lower && marks.upper && marks.special && marks.numerals;
    }
    // An empty confirmation does not match, so two empty fields do not show as equal.
    marks.match = !confirmation.isEmpty() && confirmation == candidate;
    // An empty candidate fails even where the minimum length is 0, which the range allows.
    if (candidate.isEmpty())
    {
        marks.length = false;
        marks.acceptable = false;
        return marks;
    }
    // Counts UTF-16 units, where CountClasses counts whole characters. With the defaults
    // "Passw0rd" meets the rules: 8 units, one upper-case letter, one numeral.
    const int length = candidate.size();
    marks.length = length >= values_[MinLength] && length <= kMaxLength;
    marks.acceptable = marks.length && marks.classesPassed && marks.match;
    return marks;
}

bool PasswordPolicy::Accepts(const QString& password) const
{
    return Check(password, password).acceptable;
}
