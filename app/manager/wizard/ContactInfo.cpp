/*
 * Maps the contact fields to their store properties and checks, reads and writes their values. A
 * Field number indexes both the Values array and the kFields table, while kStoreOrder alone sets
 * the order of store access. FirstValueNotFitting and Write both take their text from StoredValue,
 * so what is checked is exactly what is written. Callers should run that check before Write,
 * because Write does not repeat it.
 */
#include "ContactInfo.h"

#include "ErrorLogging.h"
#include "Quor.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "device/SlotTable.h"

#include <QCoreApplication>

namespace ContactInfo
{
namespace
{
struct FieldInfo
{
    int property;
    const char* name;
    const char* label;
};
// Indexed by Field, so the rows must stay in the order of that enum; a swapped row would store a
// value under another field's property.
const FieldInfo kFields[FieldCount] = {
    {DEVICE_ADMINISTRATOR, "DEVICE_ADMINISTRATOR", "Device Name:"},
    {EMPLOYEE_ID_NAME, "EMPLOYEE_ID_NAME", "Employee ID:"},
    {USER_NUMBER, "USER_NUMBER", "Phone Number:"},
    {USER_EMAIL, "USER_EMAIL", "E-mail address:"},
    {USER_DEPARTMENT, "USER_DEPARTMENT", "Department:"},
    {USER_COMMENTS, "USER_COMMENTS", "Comments:"},
};
// The order in which the values are read and written.
const int kStoreOrder[FieldCount] = {Name, Phone, Email, EmployeeId, Department, Comments};

// Only the comments are shortened; any other value that is too long stays whole and is refused by
// FirstValueNotFitting.
QString StoredValue(const Values& values, int field)
{
    return field == Comments ? StoredComments(values[field]) : values[field];
}
} // namespace

int PropertyOf(int field)
{
    return kFields[field].property;
}

const char* PropertyName(int field)
{
    return kFields[field].name;
}

const char* LabelOf(int field)
{
    return kFields[field].label;
}

QString NotFittingMessage(int field)
{
    // The label without its colon, and without the blank that some languages
    // put before it ("Commentaires :"), so the sentence reads evenly.
    QString label = QCoreApplication::translate("MTEXT", LabelOf(field)).trimmed();
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return QCoreApplication::translate(
               "MTEXT", "The %1 field is too long or holds characters that cannot be stored on the device.")
        .arg(label.trimmed());
}

int SlotCapacity(int field)
{
    const SlotDescriptor& slot = SlotTable().Find(PropertyOf(field));
    // A slot of size 252 holds 249 characters. A missing slot, or one of size 3 or less, gives 0,
    // so that only an empty value fits.
    return SlotTable::HasSlot(slot) && slot.size > 3 ? slot.size - 3 : 0;
}

int FirstValueNotFitting(const Values& values)
{
    for (int field = 0; field < FieldCount; ++field)
    {
        const QString value = StoredValue(values, field);
        if (value.size() > SlotCapacity(field))
            return field;
        // One character above 0xFF is enough to refuse the field: "é" (U+00E9) passes, "€"
        // (U+20AC) does not.
        for (const QChar c : value)
            if (c.unicode() > 0xFF)
                return field;
    }
    return -1;
}

Values Trimmed(const Values& values)
{
    Values trimmed;
    for (int i = 0; i < FieldCount; ++i)
        trimmed[i] = values[i].trimmed();
    return trimmed;
}

// Answers the first problem in the order name, phone, e-mail. The values must already be trimmed,
// or a field of blanks would count as filled. Without `required` an empty e-mail passes, but one
// that is given must still be valid.
const char* Validate(const Values& trimmed, bool required)
{
    if (required && trimmed[Name].isEmpty())
        return "The Device Name is a required field.";
    if (required && trimmed[Phone].isEmpty())
        return "The Phone number is a required field.";
    if (trimmed[Email].isEmpty())
        return required ? "The Email is a required field." : nullptr;
    if (!quor::IsValidEmail(trimmed[Email].toStdWString()))
        return "The Email field is not a valid e-mail address.";
    return nullptr;
}

QString StoredComments(const QString& comments)
{
    return comments.left(kFieldLength);
}

Values Read(PropertyBagHddV2& bag, const wchar_t* logPrefix)
{
    Values values;
    for (const int field : kStoreOrder)
    {
        std::wstring text;
        // A failed read does not stop the loop; the text is cleared so that nothing the call may
        // have left in it is used.
        if (FAILED(bag.GetStringProperty(PropertyOf(field), text)))
            text.clear();
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"%s PropertyBag.App::%hs = %s", logPrefix,
                          PropertyName(field), text);
        values[field] = QString::fromStdWString(text);
    }
    return values;
}

HRESULT Write(PropertyBagHddV2& bag, const Values& values)
{
    HRESULT first = S_OK;
    for (const int field : kStoreOrder)
    {
        const HRESULT hr =
            bag.SetStringProperty(PropertyOf(field), StoredValue(values, field).toStdWString());
        // Only the earliest failure is kept: if Phone and Email both fail, Phone's code is
        // answered, as it comes first in kStoreOrder.
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}
} // namespace ContactInfo
