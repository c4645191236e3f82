// Reading and checking Config.enc, and judging drives by its filters.
#include "UpdaterConfig.h"

#include "CryptFile.h"
#include "CryptResults.h"
#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "ICrypt.h"
#include "Quor.h"
#include "UpdaterConfigPassword.h"

#include <cryptopp/misc.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <cwctype>
#include <memory>

namespace
{

using namespace UpdaterConfigRecord;

std::uint32_t Hex(HRESULT hr)
{
    // Keeps the bit pattern of a failure code, which is negative as an HRESULT, so that it prints
    // as 0x8... and not with a minus sign.
    return static_cast<std::uint32_t>(hr);
}

// The caller must provide 32 readable bytes at expected, the length of a SHA-256 digest.
// VerifyBufsEqual compares in a time that does not depend on where the bytes differ.
bool DigestEquals(const std::uint8_t* data, std::size_t size, const std::uint8_t* expected)
{
    CryptoPP::SecByteBlock digest(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(digest, data, size);
    return CryptoPP::VerifyBufsEqual(digest, expected, digest.size());
}

// Hexadecimal text: leading blanks, an optional 0x, then digits up to the
// first character that is not one; only the low 16 bits count.
unsigned ReadIdFilter(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X'))
        i += 2;
    unsigned value = 0;
    for (; i < text.size() && std::iswxdigit(static_cast<wint_t>(text[i])); ++i)
    {
        const wchar_t c = text[i];
        const unsigned digit = c <= L'9' ? unsigned(c - L'0') : unsigned(std::towlower(c) - L'a' + 10);
        // Keeping 20 bits at each step stops a long run of digits from overflowing, and loses
        // nothing that the final 16-bit mask would keep. The text 12345 gives 0x12345 here and
        // 0x2345 on return.
        value = (value << 4 | digit) & 0xFFFFFu;
    }
    return value & 0xFFFFu;
}

// A name filter in the drive's 8-bit text; false when it has no such form,
// which no drive's name can then match.
bool NarrowFilter(const std::wstring& filter, std::string& narrow)
{
    try
    {
        narrow = quor::WStringToString(filter);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

UpdaterConfig::UpdaterConfig(const std::wstring& appDir)
    : configPath_(appDir + L"\\Config.enc"), isoPath_(appDir + L"\\TBMH_updater.iso"),
      signaturePath_(appDir + L"\\TBMH_updater.iso.hwsig")
{
    // 0xFFFFFFFF is the Windows value for attributes that cannot be read, so such a file counts as
    // absent and the updater runs without a configuration.
    present_ = CryptFile::Attributes(configPath_) != 0xFFFFFFFFu;
    if (!present_)
        return;
    // The order matters: the image check takes its flag and its expected digest from the record,
    // which has to be loaded and verified first.
    valid_ = Load() && VerifyIsoDigest();
    if (!valid_)
        LogInvalid(problem_);
}

bool UpdaterConfig::Load()
{
    if (!present_)
        return false;
    ICrypt* crypt = nullptr;
    HRESULT hr = CreateCrypt(0, &crypt);
    if (FAILED(hr))
    {
        problem_ = L"the decryption could not start, result " + std::to_wstring(Hex(hr));
        return false;
    }
    // Releases the decryption object on each way out from here on.
    std::unique_ptr<ICrypt, void (*)(ICrypt*)> owner(crypt, [](ICrypt* c) { c->Release(); });
    std::uint8_t* plain = nullptr;
    std::uint32_t size = 0;
    hr = crypt->SetPassword(kUpdaterConfigPassword, static_cast<std::uint16_t>(kUpdaterConfigPasswordLength));
    if (SUCCEEDED(hr))
        hr = crypt->DecryptFileToBuffer(configPath_.c_str(), &plain, &size);
    // Takes over the decrypted buffer, also when decryption failed after allocating it, so the
    // branches below need no delete.
    std::unique_ptr<std::uint8_t[]> buffer(plain);
    bool ok = false;
    if (FAILED(hr))
    {
        wchar_t text[16];
        std::swprintf(text, 16, L"0x%08X", Hex(hr));
        problem_ = std::wstring(L"the file could not be decrypted (") + text + L")";
    }
    else if (size != kSize)
    {
        problem_ = L"it holds " + std::to_wstring(size) + L" bytes instead of " + std::to_wstring(kSize);
    }
    else
    {
        // Copied before the version and digest are checked, because VerifyRecordDigest works on
        // record_. A refused record therefore stays in the member, and valid_ is what tells
        // whether to believe it.
        std::copy(plain, plain + kSize, record_.begin());
        // The version is stored low byte first: the bytes 3, 0, 0, 0 read as 3.
        const std::uint32_t version = std::uint32_t(record_[0]) | std::uint32_t(record_[1]) << 8 |
                                      std::uint32_t(record_[2]) << 16 | std::uint32_t(record_[3]) << 24;
        if (version != kVersion)
            problem_ = L"record version " + std::to_wstring(version) + L" instead of 3";
        else if (!VerifyRecordDigest())
            problem_ = L"the record's digest does not match";
        else
            ok = true;
    }
    // No branch after decryption returns early, so the plain text is wiped here before the owner
    // frees it. The copy in record_ stays.
    if (plain)
        CryptoPP::SecureWipeBuffer(plain, size);
    return ok;
}

bool UpdaterConfig::VerifyRecordDigest() const
{
    // Covers bytes 0 to 449 and compares with the digest in bytes 450 to 481. The 14 bytes after
    // that are padding and are not covered.
    return DigestEquals(record_.data(), kDigestAt, record_.data() + kDigestAt);
}

bool UpdaterConfig::VerifyIsoDigest() const
{
    if (!present_)
        return false;
    if (!ImageCheckAsked())
        return true;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!quor::ReadWholeFile(isoPath_, data, size))
    {
        // Allowed in a const method because problem_ is mutable; the constructor turns it into the
        // log line.
        problem_ = L"the image to check cannot be read";
        return false;
    }
    std::unique_ptr<std::uint8_t[]> owner(data);
    const bool ok = DigestEquals(data, size, record_.data() + kImageDigestAt);
    if (!ok)
        problem_ = L"the image's digest does not match";
    return ok;
}

bool UpdaterConfig::VerifyIsoBytes(const std::uint8_t* data, std::size_t size) const
{
    if (!present_ || !ImageCheckAsked())
        return true;
    // Once a check is asked for, an invalid configuration fails it whatever the image holds. A
    // null pointer passes on to the digest only with size 0.
    return valid_ && (data || !size) && DigestEquals(data, size, record_.data() + kImageDigestAt);
}

void UpdaterConfig::MatchDevice(UpdateDeviceRecord& device) const
{
    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    // The filters below would otherwise judge whichever drive was active before.
    const DWStatusPtr status =
        wrapper->SetActiveDevice(device.driveLetters.empty() ? '\0' : device.driveLetters[0]);
    if (device.driveLetters.empty() || !DeviceCallSucceeded(status))
    {
        device.selected = false;
        return;
    }
    // The names may come back null; an empty string then stands in, which matches no filter that
    // holds text.
    const char* productNameText = wrapper->GetProductName();
    const char* vendorNameText = wrapper->GetVendorName();
    const std::string productName = productNameText ? productNameText : "";
    const std::string vendorName = vendorNameText ? vendorNameText : "";
    const unsigned productId = wrapper->GetProductId();
    const unsigned vendorId = wrapper->GetVendorId();

    // An invalid configuration selects no drive. With a valid one all four filters must pass, and
    // an empty name or an ID of 0 means that the filter is not used.
    bool result = valid_;
    if (result)
    {
        const std::wstring productFilter = ReadText(record_.data(), kProductNameAt, kNameSize);
        const std::wstring vendorFilter = ReadText(record_.data(), kVendorNameAt, kNameSize);
        std::string narrow;
        // Names must match whole and in the same case. The filter is narrowed first because the
        // drive reports 8-bit text.
        if (!productFilter.empty() && (!NarrowFilter(productFilter, narrow) || narrow != productName))
            result = false;
        if (!vendorFilter.empty() && (!NarrowFilter(vendorFilter, narrow) || narrow != vendorName))
            result = false;
        const unsigned productIdFilter = ReadIdFilter(ReadText(record_.data(), kProductIdAt, kIdSize));
        const unsigned vendorIdFilter = ReadIdFilter(ReadText(record_.data(), kVendorIdAt, kIdSize));
        // Compared as numbers: the filter text 0x1A2B matches a drive that reports 6699.
        if (productIdFilter != 0 && productIdFilter != productId)
            result = false;
        if (vendorIdFilter != 0 && vendorIdFilter != vendorId)
            result = false;
    }
    device.selected = result;
}

std::wstring UpdaterConfig::GetTargetVersion() const
{
    // The 50-byte slot holds at most 25 UTF-16 units. Without a loaded record it is all zeros and
    // gives an empty text.
    return ReadText(record_.data(), kTargetVersionAt, kTextSize);
}

int UpdaterConfig::GetTargetKind() const
{
    const std::wstring text = ReadText(record_.data(), kTargetKindAt, kTextSize);
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        value = value * 10 + (text[i] - L'0');
        // Tested after each digit, so the long long itself cannot overflow. A number beyond the
        // int range gives 0, which TargetKindFor treats as no kind set.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

void UpdaterConfig::GetExtraValues(std::vector<std::uint8_t>& value1, std::vector<std::uint8_t>& value2,
                                   std::vector<std::uint8_t>& value3) const
{
    std::vector<std::uint8_t>* values[] = {&value1, &value2, &value3};
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Cleared even when the flag is off, so a caller never keeps values from an earlier call.
        values[i]->clear();
        if (record_[kValuesFlagAt] != 0)
        {
            // The three values lie back to back, at bytes 158, 222 and 286.
            const std::uint8_t* at = record_.data() + kValue1At + i * kValueSize;
            values[i]->assign(at, at + kValueSize);
        }
    }
}

void UpdaterConfig::LogInvalid(const std::wstring& reason) const
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"UpdaterConfig::UpdaterConfig - %s is not valid: %s",
                      configPath_, reason);
}
