// The six contact values kept in the settings store, their checks and their
// reading and writing. Both edit pages and the login dialog's view use them.
#pragma once

#include "HResult.h"

#include <QString>

#include <array>

class PropertyBagHddV2;

namespace ContactInfo
{
// Field order of the edit pages.
enum Field
{
    Name,
    EmployeeId,
    Phone,
    Email,
    Department,
    Comments,
    FieldCount
};
using Values = std::array<QString, FieldCount>;

int PropertyOf(int field);
// As the log names the property.
const char* PropertyName(int field);
// The label the edit pages show for it, untranslated.
const char* LabelOf(int field);
// The translated refusal of a value that FirstValueNotFitting names.
QString NotFittingMessage(int field);
// Characters the edit fields accept, and the part of the comments stored.
constexpr int kFieldLength = 249;

// The characters the store's slot of the field holds: Latin-1 only.
int SlotCapacity(int field);
// -1 when every value fits its slot as it will be stored, else the first
// field that does not (too long, or a character the drive cannot keep).
int FirstValueNotFitting(const Values& values);

// The wizard page's check. `required`: remote management is on, so name,
// phone and e-mail must be given. Answers an untranslated message, or null.
const char* Validate(const Values& trimmed, bool required);
Values Trimmed(const Values& values);
// The comments as stored: their first 249 characters.
QString StoredComments(const QString& comments);

// Reads the six values; one that cannot be read is empty. `logPrefix` names
// the reader in the log lines.
Values Read(PropertyBagHddV2& bag, const wchar_t* logPrefix);
// Writes the six values, every write attempted; the first failure is answered.
HRESULT Write(PropertyBagHddV2& bag, const Values& values);
} // namespace ContactInfo
