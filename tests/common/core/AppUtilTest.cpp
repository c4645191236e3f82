// Dates, password bytes and the toolkit string bridges.
#include "AppUtil.h"
#include "QStrFrom.h"
#include "QStrToChar.h"
#include "QStrToWChar.h"
#include "QuorExceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <cwchar>

namespace
{

std::tm local(std::int64_t t)
{
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t);
    localtime_r(&tt, &tm);
    return tm;
}

TEST(AppUtilDates, ParseDateReadsAndClamps)
{
    const std::int64_t before = std::time(nullptr);
    const std::int64_t t = AppUtil::ParseDate(L"2031.03.05");
    ASSERT_NE(t, -1);
    std::tm tm = local(t);
    EXPECT_EQ(tm.tm_year + 1900, 2031);
    EXPECT_EQ(tm.tm_mon + 1, 3);
    EXPECT_EQ(tm.tm_mday, 5);
    // Time of day of the call (within a few seconds, DST aside; the hour may
    // turn over between the two readings).
    const std::tm now = local(before);
    const int drift = ((tm.tm_min * 60 + tm.tm_sec) - (now.tm_min * 60 + now.tm_sec) + 3600) % 3600;
    EXPECT_TRUE(drift <= 5 || drift >= 3595) << drift;

    // A day that does not exist rolls into March.
    tm = local(AppUtil::ParseDate(L"2031.02.30"));
    EXPECT_EQ(tm.tm_mon + 1, 3);
    EXPECT_EQ(tm.tm_mday, 2);

    tm = local(AppUtil::ParseDate(L"2099.01.01"));
    EXPECT_EQ(tm.tm_year + 1900, 2037);
    EXPECT_EQ(tm.tm_mon + 1, 1);
    EXPECT_EQ(tm.tm_mday, 1);

    const wchar_t* bad[] = {L"2031.2.3", L"", L"2031.02.031", L"abcd.ef.gh", L"2031-xx-05"};
    for (const wchar_t* text : bad)
        EXPECT_EQ(AppUtil::ParseDate(text), -1) << QString::fromWCharArray(text).toStdString();
}

TEST(AppUtilDates, FormatsBothPatterns)
{
    std::tm tm{};
    tm.tm_year = 2031 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::int64_t t = std::mktime(&tm);
    EXPECT_EQ(AppUtil::FormatDate(t), L"2031.03.05");
    EXPECT_EQ(AppUtil::FormatDateMdy(t), L"03/05/2031");
    // What FormatDate writes, ParseDate reads back to the same day.
    EXPECT_EQ(AppUtil::FormatDate(AppUtil::ParseDate(AppUtil::FormatDate(t))), L"2031.03.05");
}

TEST(AppUtilWStringToBytes, GivesWindows1252Bytes)
{
    EXPECT_TRUE(AppUtil::WStringToBytes(L"").empty());
    EXPECT_EQ(AppUtil::WStringToBytes(L"abc"), (std::vector<std::uint8_t>{0x61, 0x62, 0x63}));
    // The same bytes on every host: Latin-1 letters, and the code page's own
    // characters in 0x80..0x9F.
    EXPECT_EQ(AppUtil::WStringToBytes(L"\u00e4\u00df\u00e9\u00f1"),
              (std::vector<std::uint8_t>{0xE4, 0xDF, 0xE9, 0xF1}));
    EXPECT_EQ(AppUtil::WStringToBytes(L"\u20ac\u0153\u2122"), (std::vector<std::uint8_t>{0x80, 0x9C, 0x99}));
}

TEST(AppUtilWStringToBytes, RefusesCharactersOutsideTheCodePage)
{
    const wchar_t* refused[] = {L"pass\u03a9word", L"\u4e2d", L"a\U0001F600"};
    for (const wchar_t* text : refused)
        EXPECT_THROW(AppUtil::WStringToBytes(text), quor::SWSConversionFailedException);
}

TEST(QStrBridges, NullGivesEmptyAndCopiesAreTerminated)
{
    EXPECT_TRUE(QStrFromChar(nullptr).isEmpty());
    EXPECT_TRUE(QStrFromWChar(nullptr).isEmpty());
    EXPECT_EQ(QStrFromChar("caf\xE9"), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(QStrFromWChar(L"\u00e4x"), QString::fromUtf8("\u00e4x"));

    const QString text = QString::fromUtf8("W\u00e4rme \U0001F600");
    QStrToWChar wide(text);
    EXPECT_EQ(QString::fromWCharArray(wide.str()), text);
    EXPECT_EQ(std::wcslen(wide.str()), 7u);
    QStrToChar narrow(QStringLiteral("abc"));
    EXPECT_STREQ(narrow.str(), "abc");
}

} // namespace
