// Typed printf-style formatting of wide formats.
#include "FormatArg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// The text is converted into a QString of its own, so the caller's buffer need not outlive the
// argument. A null pointer prints as "(null)" instead of being read.
FormatArg::FormatArg(const wchar_t* text)
    : kind_(Kind::Text), text_(text ? QString::fromWCharArray(text) : QStringLiteral("(null)"))
{
}

FormatArg::FormatArg(const std::wstring& text) : kind_(Kind::Text), text_(QString::fromStdWString(text)) {}

FormatArg::FormatArg(const char* text) : kind_(Kind::Text), text_(text ? QString::fromUtf8(text) : "(null)")
{
}

FormatArg::FormatArg(const std::string& text) : kind_(Kind::Text), text_(QString::fromStdString(text)) {}

FormatArg::FormatArg(const QString& text) : kind_(Kind::Text), text_(text) {}

std::uint64_t FormatArg::asUnsigned() const
{
    if (kind_ != Kind::Signed)
        return unsigned_;
    if (bytes_ >= sizeof(std::uint64_t))
        return static_cast<std::uint64_t>(signed_);
    // Keeps the low bytes_ * 8 bits, so a 4-byte -1 gives 0xFFFFFFFF and not sixteen F digits.
    // Eight bytes are handled above because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = (std::uint64_t(1) << (bytes_ * 8)) - 1;
    return static_cast<std::uint64_t>(signed_) & mask;
}

namespace
{

// A width or precision of -1 means that none was given. This differs from 0: "%.0s" prints no
// text, "%s" all of it.
struct Placeholder
{
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

bool readNumber(const QString& format, int& pos, int& value)
{
    if (pos >= format.size() || !format[pos].isDigit())
        return false;
    long long v = 0;
    while (pos < format.size() && format[pos].isDigit())
    {
        v = v * 10 + format[pos].digitValue();
        // Checked at each digit, so a long run of digits fails before v can overflow; 100000 still
        // passes.
        if (v > 100000)
            return false;
        ++pos;
    }
    value = static_cast<int>(v);
    return true;
}

// Takes the argument for a "*". It advances next, so the conversion that follows reads the
// argument after it.
bool takeInt(const FormatArgs& args, std::size_t& next, int& value)
{
    if (next >= args.size())
        return false;
    const FormatArg& a = args[next++];
    if (a.kind() != FormatArg::Kind::Signed && a.kind() != FormatArg::Kind::Unsigned)
        return false;
    const long long v =
        a.kind() == FormatArg::Kind::Signed ? a.asSigned() : static_cast<long long>(a.asUnsigned());
    if (v < -100000 || v > 100000)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Fills with spaces whatever the flags, so '0' has no effect on text, characters or pointers.
// "%5s" with "ab" gives three spaces and "ab".
QString pad(const QString& text, const Placeholder& placeholder)
{
    if (placeholder.width <= text.size())
        return text;
    const QString fill(placeholder.width - text.size(), QLatin1Char(' '));
    return placeholder.flags.contains('-') ? text + fill : fill + text;
}

// Numbers go through the C library with a conversion whose type we chose, so
// the value always matches what the conversion reads.
QString formatNumber(const Placeholder& placeholder, const char* length, const char* conversion, ...)
{
    // Rebuilds the format from the parsed parts: flags "-", width 8, length "ll" and conversion
    // "d" become "%-8lld". The caller must pass exactly the type that this reads.
    QByteArray f = "%" + placeholder.flags.toLatin1();
    if (placeholder.width >= 0)
        f += QByteArray::number(placeholder.width);
    if (placeholder.precision >= 0)
        f += "." + QByteArray::number(placeholder.precision);
    f += length;
    f += conversion;
    char buffer[512];
    va_list ap;
    va_start(ap, conversion);
    const int n = std::vsnprintf(buffer, sizeof buffer, f.constData(), ap);
    va_end(ap);
    if (n < 0)
        return {};
    // vsnprintf returns the length the full text would have had, so it is capped at the 511
    // characters the buffer can hold.
    return QString::fromLatin1(buffer, std::min<int>(n, sizeof buffer - 1));
}

bool formatOne(const Placeholder& placeholder, const FormatArg& arg, QString& out)
{
    const char c = placeholder.conversion.toLatin1();
    switch (c)
    {
    case 'd':
    case 'i':
        if (arg.kind() == FormatArg::Kind::Signed)
            out += formatNumber(placeholder, "ll", "d", static_cast<long long>(arg.asSigned()));
        else if (arg.kind() == FormatArg::Kind::Unsigned)
            out += formatNumber(placeholder, "ll", "d", static_cast<long long>(arg.asUnsigned()));
        else
            return false;
        return true;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    {
        if (arg.kind() != FormatArg::Kind::Signed && arg.kind() != FormatArg::Kind::Unsigned)
            return false;
        // The caller's own letter is kept, so 'x' and 'X' differ in case. asUnsigned cuts negative
        // values to their original size first.
        const char conv[2] = {c, 0};
        out += formatNumber(placeholder, "ll", conv, static_cast<unsigned long long>(arg.asUnsigned()));
        return true;
    }
    case 'c':
    {
        if (arg.kind() != FormatArg::Kind::Signed && arg.kind() != FormatArg::Kind::Unsigned)
            return false;
        const char32_t ch = static_cast<char32_t>(arg.asUnsigned());
        out += pad(QString::fromUcs4(&ch, 1), placeholder);
        return true;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    {
        if (arg.kind() != FormatArg::Kind::Real)
            return false;
        const char conv[2] = {c, 0};
        out += formatNumber(placeholder, "", conv, arg.asReal());
        return true;
    }
    case 'p':
        if (arg.kind() != FormatArg::Kind::Pointer)
            return false;
        // Zero-filled upper-case digits without a prefix, 16 of them where pointers have 8 bytes.
        out += pad(QStringLiteral("%1")
                       .arg(arg.asUnsigned(), int(sizeof(void*) * 2), 16, QLatin1Char('0'))
                       .toUpper(),
                   placeholder);
        return true;
    case 's':
    case 'S':
    {
        if (arg.kind() != FormatArg::Kind::Text)
            return false;
        QString text = arg.asText();
        // Precision is a maximum length: "%.3s" with "abcdef" gives "abc". Truncation comes before
        // padding, so the width applies to the shortened text.
        if (placeholder.precision >= 0 && placeholder.precision < text.size())
            text.truncate(placeholder.precision);
        out += pad(text, placeholder);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool FormatPrintf(const QString& format, const FormatArgs& args, QString& out)
{
    // Cleared before the format is read, so out must not be the same string as format. It is
    // filled only on success; arguments left over are ignored.
    out.clear();
    QString result;
    std::size_t next = 0;
    int pos = 0;
    const int size = format.size();
    while (pos < size)
    {
        const QChar ch = format[pos++];
        if (ch != QLatin1Char('%'))
        {
            result += ch;
            continue;
        }
        if (pos >= size)
            return false;
        if (format[pos] == QLatin1Char('%'))
        {
            result += QLatin1Char('%');
            ++pos;
            continue;
        }
        Placeholder placeholder;
        while (pos < size && QStringLiteral("-+ #0").contains(format[pos]))
            placeholder.flags += format[pos++];
        if (pos < size && format[pos] == QLatin1Char('*'))
        {
            ++pos;
            if (!takeInt(args, next, placeholder.width))
                return false;
            // A negative width from an argument means left alignment, as in C: -8 becomes the '-'
            // flag and a width of 8.
            if (placeholder.width < 0)
            {
                placeholder.flags += QLatin1Char('-');
                placeholder.width = -placeholder.width;
            }
        }
        else if (pos < size && format[pos].isDigit() && !readNumber(format, pos, placeholder.width))
            return false;
        if (pos < size && format[pos] == QLatin1Char('.'))
        {
            ++pos;
            // A point without digits means a precision of 0. A negative one from an argument
            // counts as not given.
            placeholder.precision = 0;
            if (pos < size && format[pos] == QLatin1Char('*'))
            {
                ++pos;
                if (!takeInt(args, next, placeholder.precision))
                    return false;
                if (placeholder.precision < 0)
                    placeholder.precision = -1;
            }
            else if (pos < size && format[pos].isDigit() && !readNumber(format, pos, placeholder.precision))
                return false;
        }
        // Length modifiers: the arguments carry their own types, so these only
        // need to be recognised.
        static const char* const kLengths[] = {"I64", "I32", "hh", "ll", "h", "l", "L",
                                               "w",   "I",   "z",  "j",  "t", "q"};
        // Longer modifiers stand before their own beginnings in the list: if "I" matched before
        // "I64", the '6' would be taken for the conversion. The loop repeats until nothing
        // matches, so "%ws" is left with 's'.
        for (bool matched = true; matched;)
        {
            matched = false;
            for (const char* len : kLengths)
            {
                const QString l = QLatin1String(len);
                if (format.midRef(pos, l.size()) == l)
                {
                    pos += l.size();
                    matched = true;
                    break;
                }
            }
        }
        if (pos >= size)
            return false;
        placeholder.conversion = format[pos++];
        if (next >= args.size())
            return false;
        // Arguments for "*" were taken before the value: "%*d" with 5 and 42 gives "42" after
        // three spaces.
        if (!formatOne(placeholder, args[next++], result))
            return false;
    }
    out = result;
    return true;
}
