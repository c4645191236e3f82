// The settings of the full report to the management server, in the order in
// which they travel, each with the kind that decides how its value becomes
// text.
#pragma once

#include "HResult.h"

#include <cstddef>
#include <string>

class PropertyBagHddV2;

class PropertyReport
{
public:
    enum class Kind
    {
        Number,
        Text,
        Bool,
        Bytes
    };

    struct Entry
    {
        int index;
        Kind kind;
    };

    // The report table in report order.
    static const Entry* Table();
    static std::size_t Count();
    // The kind of a reported index; false for an index outside the report.
    static bool KindOf(int index, Kind& kind);

    // The value as the report sends it: numbers in signed decimal, texts and
    // bools as the store reads them, bytes as lower-case hexadecimal. A
    // setting that is not set, or whose read fails, gives an empty text.
    static std::wstring ValueAsText(PropertyBagHddV2& bag, int index, Kind kind);
    // The same with the read's result: E_PROP_NOT_SET for a setting that is
    // not set; the text is empty whenever the read failed.
    static HRESULT ReadAsText(PropertyBagHddV2& bag, int index, Kind kind, std::wstring& text);

    // The value as a log line may show it: secrets become a row of "*" of
    // their length.
    static std::wstring ForLog(int index, const std::wstring& value);
};
