// The contact values a user types or a drive hands over, six texts split at
// U+001F: the wizard's check, the trimming and the test against the store's
// slots, which must refuse whatever the store could not keep.
#include "ContactInfo.h"
#include "FuzzText.h"

#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromStdWString(fuzztext::Wide(data, size));
    const QStringList parts = text.split(QChar(0x1F));
    ContactInfo::Values values;
    for (int i = 0; i < ContactInfo::FieldCount && i < parts.size(); ++i)
        values[i] = parts[i];

    const ContactInfo::Values trimmed = ContactInfo::Trimmed(values);
    for (int i = 0; i < ContactInfo::FieldCount; ++i)
        if (trimmed[i].size() > values[i].size() || trimmed[i] != trimmed[i].trimmed())
            std::abort();
    for (const bool required : {false, true})
    {
        const char* failure = ContactInfo::Validate(trimmed, required);
        if (!failure && required &&
            (trimmed[ContactInfo::Name].isEmpty() || trimmed[ContactInfo::Phone].isEmpty() ||
             trimmed[ContactInfo::Email].isEmpty()))
            std::abort();
    }
    const int unfit = ContactInfo::FirstValueNotFitting(values);
    for (int i = 0; i < ContactInfo::FieldCount; ++i)
    {
        const QString stored =
            i == ContactInfo::Comments ? ContactInfo::StoredComments(values[i]) : values[i];
        bool fits = stored.size() <= ContactInfo::SlotCapacity(i);
        for (const QChar c : stored)
            fits = fits && c.unicode() <= 0xFF;
        if (i < unfit || unfit < 0 ? !fits : (i == unfit && fits))
            std::abort();
    }
    return 0;
}
