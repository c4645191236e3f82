// quor: text conversions, XML decoding, system messages, version and range
// parsing and the e-mail check.
#include "Quor.h"

#include "platform/SystemErrors.h"

#include <QString>
#include <QTextCodec>

#include <climits>
#include <clocale>
#include <cwchar>
#include <cwctype>

#include <locale.h>

namespace quor
{

namespace
{

using Facet = std::codecvt<wchar_t, char, std::mbstate_t>;

// Converts text between wide, locale and UTF-8 forms, decodes XML references, and parses versions,
// version ranges and mail addresses. Both locale conversions can run through this template, which
// calls a codecvt step repeatedly, keeps the conversion state between calls and enlarges the
// output when a step leaves input over. They throw when a character cannot be converted, and the
// OrUtf8 variants catch that and fall back to the UTF-8 functions, which report failure as an
// empty string. ParseVersionRanges builds on ParseVersion, where 0 stands for a refused text.
template <typename From, typename To, typename Convert>
std::basic_string<To> convertThrough(const std::basic_string<From>& input, Convert convert)
{
    std::basic_string<To> output;
    if (input.empty())
        return output;
    output.resize(input.size());
    std::mbstate_t state{};
    const From* from = input.data();
    const From* fromEnd = input.data() + input.size();
    std::size_t produced = 0;
    for (;;)
    {
        const From* fromNext = from;
        To* to = &output[0] + produced;
        To* toEnd = &output[0] + output.size();
        To* toNext = to;
        const std::codecvt_base::result r = convert(state, from, fromEnd, fromNext, to, toEnd, toNext);
        // Kept as a count and not as a pointer, because the resize at the end of the loop may move
        // the buffer.
        produced = static_cast<std::size_t>(toNext - &output[0]);
        from = fromNext;
        const bool allConsumed = from == fromEnd;
        if (r == std::codecvt_base::ok)
        {
            if (allConsumed)
                break;
        }
        else if (r == std::codecvt_base::partial)
        {
            if (allConsumed)
            {
                if (produced < output.size())
                    break;
                throw SWSConversionNotEnoughDataException();
            }
        }
        else if (r == std::codecvt_base::noconv)
        {
            // Same representation: copy the rest unchanged.
            while (from != fromEnd)
            {
                if (produced >= output.size())
                    output.resize(output.size() * 2 + 1);
                output[produced++] = static_cast<To>(*from++);
            }
            break;
        }
        else
            throw SWSConversionFailedException();
        // The next step continues where this one stopped, with more room: a size of 3 becomes 10,
        // then 24.
        output.resize(output.size() * 2 + 4);
    }
    output.resize(produced);
    return output;
}

} // namespace

std::wstring StringToWString(const std::string& text, const std::locale& locale)
{
    const Facet& facet = std::use_facet<Facet>(locale);
    return convertThrough<char, wchar_t>(
        text, [&](std::mbstate_t& state, const char* from, const char* fromEnd, const char*& fromNext,
                  wchar_t* to, wchar_t* toEnd, wchar_t*& toNext)
        { return facet.in(state, from, fromEnd, fromNext, to, toEnd, toNext); });
}

std::string WStringToString(const std::wstring& text, const std::locale& locale)
{
    // glibc's facet aborts the process when a piece of text converts to no
    // bytes at all, which the C locale does with characters it drops (U+E0000
    // and its tag neighbours). A named locale converts one character at a time
    // through the C library under that same locale instead, with the facet's
    // results: a character the locale cannot hold throws.
    if (const std::string name = locale.name(); name != "*")
    {
        const locale_t c = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(nullptr));
        if (c != locale_t(nullptr))
        {
            // uselocale changes the calling thread only, so other threads keep their locale during
            // the loop.
            const locale_t previous = uselocale(c);
            std::string output;
            std::mbstate_t state{};
            char bytes[MB_LEN_MAX];
            bool failed = false;
            for (const wchar_t character : text)
            {
                const std::size_t n = std::wcrtomb(bytes, character, &state);
                // Leaves the loop instead of throwing here, so that the thread's locale is
                // restored and c is freed first.
                if (n == static_cast<std::size_t>(-1))
                {
                    failed = true;
                    break;
                }
                // n may be 0 for a character the locale drops, which then adds nothing; the
                // explicit length also keeps embedded null characters.
                output.append(bytes, n);
            }
            // The previous locale must be back before freelocale, since freeing a locale that is
            // still in use is undefined.
            uselocale(previous);
            freelocale(c);
            if (failed)
                throw SWSConversionFailedException();
            return output;
        }
    }
    // Reached for a locale without a single name, or when the C library cannot open the name.
    const Facet& facet = std::use_facet<Facet>(locale);
    return convertThrough<wchar_t, char>(
        text, [&](std::mbstate_t& state, const wchar_t* from, const wchar_t* fromEnd,
                  const wchar_t*& fromNext, char* to, char* toEnd, char*& toNext)
        { return facet.out(state, from, fromEnd, fromNext, to, toEnd, toNext); });
}

std::string WStringToUtf8(const std::wstring& text)
{
    for (wchar_t c : text)
    {
        // Surrogate halves and values above 0x10FFFF have no UTF-8 form; a single one makes the
        // whole result empty.
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
    }
    return QString::fromStdWString(text).toStdString();
}

std::wstring Utf8ToWString(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    // Strict, like the system's conversion: invalid UTF-8 fails instead of
    // turning into replacement characters.
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.data(), static_cast<int>(bytes.size()), &state);
    // remainingChars catches a sequence cut off at the end of the input, such as a final lone
    // 0xC3.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return {};
    return text.toStdWString();
}

std::wstring StringToWStringOrUtf8(const std::string& text)
{
    try
    {
        return StringToWString(text);
    }
    catch (const std::exception&)
    {
        // Bytes that are not valid UTF-8 either give an empty text, so this path does not report
        // the failure by an exception.
        return Utf8ToWString(text);
    }
}

std::string WStringToStringOrUtf8(const std::wstring& text)
{
    try
    {
        return WStringToString(text);
    }
    catch (const std::exception&)
    {
        return WStringToUtf8(text);
    }
}

// Writes two digits per byte, high half first, and a closing null, so out needs room for 2 * count
// + 1 characters. The byte 0x3F gives "3f"; a count of 0 writes just the null.
void BytesToHex(const void* bytes, std::size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    out[2 * count] = '\0';
}

void XmlUnescape(std::wstring& text)
{
    // One scan from the start, so that a decoded '&' never starts another
    // reference: "&amp;amp;" becomes "&amp;".
    static const struct
    {
        const wchar_t* reference;
        wchar_t character;
    } kReferences[] = {
        {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}, {L"&amp;", L'&'}};
    std::wstring out;
    // A reference shrinks to one character, so the result cannot outgrow the input and one
    // reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        bool decoded = false;
        if (text[i] == L'&')
        {
            for (const auto& r : kReferences)
            {
                const std::size_t len = std::char_traits<wchar_t>::length(r.reference);
                // compare stops at the end of the text, so a cut-off "&am" matches nothing and is
                // not read past.
                if (text.compare(i, len, r.reference) == 0)
                {
                    out += r.character;
                    i += len;
                    decoded = true;
                    break;
                }
            }
        }
        // An ampersand that starts none of the five references, as in "&#65;", is copied as it
        // stands.
        if (!decoded)
            out += text[i++];
    }
    text.swap(out);
}

std::wstring FormatSystemMessage(std::uint32_t code, std::uint16_t languageId)
{
    return QString::fromStdString(platform::SystemMessages::instance().message(code, languageId))
        .toStdWString();
}

std::uint32_t ParseVersion(const std::wstring& text)
{
    std::uint32_t result = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part)
    {
        const std::size_t dot = text.find(L'.', pos);
        if (part < 3 && dot == std::wstring::npos)
            return 0;
        const std::size_t end = dot == std::wstring::npos ? text.size() : dot;
        // Leading digits only; a part that does not fit a byte is not a
        // version or an address part, so the whole text is refused.
        std::uint32_t value = 0;
        // A part without leading digits counts as 0, and whatever follows the digits is ignored:
        // "7b" gives 7.
        for (std::size_t i = pos; i < end && std::iswdigit(text[i]); ++i)
        {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - L'0');
            // Tested after each digit, so value never passes 2559 and cannot overflow however long
            // the part is.
            if (value > 255)
                return 0;
        }
        result = (result << 8) | value;
        pos = end + 1;
    }
    return result;
}

void ParseVersionRanges(const std::wstring& text, std::vector<std::pair<std::uint32_t, std::uint32_t>>& list)
{
    std::wstring rest = text;
    if (!rest.empty() && rest[0] == L'|')
        rest.erase(0, 1);
    std::size_t pos = 0;
    // pos may equal the size, for an empty text or after a trailing bar; substr then yields an
    // empty item, which has no dash and is skipped.
    while (pos <= rest.size())
    {
        std::size_t bar = rest.find(L'|', pos);
        if (bar == std::wstring::npos)
            bar = rest.size();
        const std::wstring item = rest.substr(pos, bar - pos);
        const std::size_t dash = item.find(L'-');
        if (dash != std::wstring::npos)
            list.emplace_back(ParseVersion(item.substr(0, dash)), ParseVersion(item.substr(dash + 1)));
        pos = bar + 1;
    }
}

bool IsValidEmail(const std::wstring& text)
{
    if (text.empty())
        return false;
    const std::size_t at = text.find(L'@');
    if (at == std::wstring::npos || at == 0 || text.find(L'@', at + 1) != std::wstring::npos)
        return false;
    const std::wstring domain = text.substr(at + 1);
    if (domain.size() < 2)
        return false;
    const std::size_t dot = domain.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return false;
    return dot + 1 < domain.size();
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit)
{
    // A unit of 0 means no rounding; the division below could not take it.
    if (unit == 0)
        return value;
    // Integer division drops the remainder: 10 with unit 4 gives 13 / 4 = 3, then 12, and 12 stays
    // 12. The sum value + unit - 1 must fit in 64 bits.
    return (value + unit - 1) / unit * unit;
}

} // namespace quor
