// One proxy setting of the application: the device's (property
// PROXY_SETTINGS on the drive) or the system's.
#pragma once

#include "HResult.h"
#include "ProxySet.h"

#include <string>

class PropertyBagHddV2;

struct ProxySettings : ProxySet
{
    bool set = false;

    // Fills the record from the device's text "address|type|user|password".
    // Missing fields are empty; the password is all after the third bar (it
    // may hold bars itself). Type "socks4" gives 4, "socks5" 5, anything else
    // HTTP. Empty text, or text the narrow form cannot hold, changes nothing
    // and answers false.
    bool ParseDeviceRecord(const std::wstring& text);
    // Re-reads PROXY_SETTINGS from the store and parses it: the read's
    // failure, S_FALSE for an empty or unusable record (nothing changes), or 0.
    HRESULT LoadFromDevice(PropertyBagHddV2& bag);
    // For the log: the password as stars.
    std::wstring Describe() const;

    // The host's proxy (platform::SystemProxy): set when the host has a
    // manual proxy of a usable kind; otherwise only set = false.
    void LoadFromSystem();

    // "http", "socks4" or "socks5".
    static const wchar_t* TypeWord(int type);

    // The stored record "address|type word|user|password". False, with a
    // reason for the user, when the drive could not give it back as typed:
    // a "|" in the address or user name would shift the fields, a character
    // beyond Latin-1 would come back as another one, and the slot holds 200
    // characters.
    static bool ComposeRecord(const std::string& address, int type, const std::string& user,
                              const std::string& password, std::wstring& record, std::wstring& problem);
    static bool ComposeRecord(const std::wstring& address, int type, const std::wstring& user,
                              const std::wstring& password, std::wstring& record, std::wstring& problem);
    static constexpr std::size_t kMaxRecordLength = 200;

    // The tray's connection settings: PROXY_SETTINGS from the fields, then
    // PROXY_SOURCE "USER". The first failure, E_INVALIDARG for fields that
    // cannot be stored (nothing written), or 0. The caller then reloads the
    // device record.
    static HRESULT StoreUserRecord(PropertyBagHddV2& bag, const std::string& address, int typeIndex,
                                   const std::string& user, const std::string& password);
    // Type index of the dialog (0 HTTP, 1 SOCKS4, 2 SOCKS5) and back.
    static int TypeOfIndex(int typeIndex);
    static int IndexOfType(int type);
};
