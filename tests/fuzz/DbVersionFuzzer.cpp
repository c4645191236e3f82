// The engine database's versions.id, as a database update leaves it on the
// drive: the id, md5 and time read from it never hold a character their
// patterns do not allow.
#include "ScanLibrary.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

namespace
{

bool OnlyOf(const QString& text, bool (*allowed)(QChar))
{
    for (QChar c : text)
        if (!allowed(c))
            return false;
    return true;
}

bool IsAsciiDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(QChar c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsTimeChar(QChar c)
{
    return IsAsciiDigit(c) || c == ':' || c == '-' || c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const DbVersion version = ParseDbVersion(text);
    if (!OnlyOf(version.id, IsAsciiDigit) || !OnlyOf(version.md5, IsWordChar) ||
        !OnlyOf(version.time, IsTimeChar))
        std::abort();
    if (version.id.size() > text.size() || version.md5.size() > text.size() ||
        version.time.size() > text.size())
        std::abort();
    return 0;
}
