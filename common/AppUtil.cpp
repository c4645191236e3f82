// Dates, password bytes and the shell's "open".
#include "AppUtil.h"

#include "HostPath.h"
#include "QuorExceptions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace AppUtil
{

namespace
{

bool localTime(std::int64_t time, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(time);
    return localtime_r(&t, &out) != nullptr;
}

// Characters of 0x80..0x9F in Windows-1252. The five bytes the code page
// leaves undefined map to the control characters of the same value, as the
// system's converter does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool toCp1252(wchar_t ch, std::uint8_t& byte)
{
    const auto code = static_cast<std::uint32_t>(ch);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
    {
        byte = static_cast<std::uint8_t>(code);
        return true;
    }
    for (int i = 0; i < 32; ++i)
    {
        if (kCp1252High[i] == code)
        {
            byte = static_cast<std::uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

std::int64_t ParseDate(const std::wstring& text)
{
    if (text.size() != 10)
        return -1;
    std::tm tm{};
    if (!localTime(static_cast<std::int64_t>(std::time(nullptr)), tm))
        return -1;
    int year = 0, month = 0, day = 0;
    if (std::swscanf(text.c_str(), L"%04d.%02d.%02d", &year, &month, &day) != 3)
        return -1;
    if (year > 2037)
        year = 2037;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::wstring FormatDate(std::int64_t time)
{
    std::tm tm{};
    if (!localTime(time, tm))
        return {};
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

std::wstring FormatDateMdy(std::int64_t time)
{
    std::tm tm{};
    if (!localTime(time, tm))
        return {};
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%02d/%02d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return buffer;
}

std::vector<std::uint8_t> WStringToBytes(const std::wstring& text)
{
    // Passwords must give the same bytes on every host the drive meets, so the
    // code page is fixed, and a character it cannot hold is refused rather
    // than cut or replaced.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (wchar_t ch : text)
    {
        std::uint8_t byte = 0;
        if (!toCp1252(ch, byte))
        {
            // The bytes so far are part of a password: gone before the throw.
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
            throw quor::SWSConversionFailedException();
        }
        bytes.push_back(byte);
    }
    return bytes;
}

bool ShellOpen(const std::wstring& path)
{
    const QString text = QString::fromStdWString(path);
    const QUrl url(text);
    if (url.isValid() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url);
    const QString host = quor::HostPath(text);
    if (host.isEmpty() || !QFileInfo::exists(host))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(host));
}

} // namespace AppUtil
