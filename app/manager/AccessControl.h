// The host side of access control: this computer's adapters, names and
// domain, and the matching of the drive's IP, domain and MAC lists.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (hardware address, IP address text) per address of every adapter that has
// a name and a hardware address and is no loopback, down ones included. An
// adapter without addresses gives one pair with an empty address text, so
// that its hardware address still meets the MAC list.
std::vector<std::pair<std::wstring, std::wstring>> GetHostAdapterAddresses();
// Digits and exactly three dots ("999.1.1.1" passes, "1.2.3" does not).
bool IsDottedQuad(const std::wstring& text);
// The address of a dotted quad whose four parts are 0 to 255, first part
// highest; false for any other text.
bool ParseIpv4(const std::wstring& text, std::uint32_t& address);
// One inclusive range per "a.b.c.d-e.f.g.h" item of a '|' list, in list
// order. Items without '-' are no ranges; an item with an end that is no
// address is ignored and logged.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ParseIpRanges(const std::wstring& list);
bool IsIpInRanges(std::uint32_t address, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);
bool AllowHostByIp(const std::wstring& ipList, bool isBlackList);
bool AllowHostByMac(const std::wstring& macList, bool isBlackList);
bool GetComputerNameExText(int type, std::wstring& name);
bool GetComputerNameNetBios(std::wstring& name);
bool GetWorkgroupOrDomain(std::wstring& name, bool& isWorkgroup);
// A wildcard pattern ('*' any text, '?' one character, "[...]" a set, "[!...]"
// its complement) as an anchored regular expression; everything else stands
// for itself. Empty for a malformed pattern (a set without its end, text
// that is not valid UTF-16 or not Unicode).
QString WildcardToRegularExpression(const QString& pattern);
// True when one item of the '|' list matches the whole domain name, ignoring case.
bool MatchDomainList(const std::wstring& domainList, const std::wstring& hostDomain);
