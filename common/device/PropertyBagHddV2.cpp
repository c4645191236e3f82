// The settings store on the drive's hidden area.
#include "PropertyBagHddV2.h"

#include "EnumNibble.h"
#include "ErrorLogging.h"
#include "StoreResults.h"
#include "TriStateByte.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

namespace
{

// Only these three properties go through the wide-character path of SetPropertyW and GetPropertyW,
// where sizes count characters. For the others those two calls pass raw bytes on, and sizes count
// bytes.
constexpr int kAccessControlLists[] = {ACCESS_CONTROL_IP_LIST, ACCESS_CONTROL_DOMAIN_LIST,
                                       ACCESS_CONTROL_MAC_ADDR_LIST};
// An unwritten slot holds 0xFF in both bytes, so this marker must stay 0xFFFF for erased flash to
// read as not set. With the two markers below it, the largest number stored as itself is 0xFFFC,
// 65532.
constexpr std::uint16_t kUInt16NotSet = 0xFFFF;
constexpr std::uint16_t kUInt16MinusOne = 0xFFFE;
constexpr std::uint16_t kUInt16Large = 0xFFFD;
constexpr int kLargeValue = 0x0FFFFFFF;

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// HRESULT is signed and the log formats use %08X, so failure codes are passed as unsigned.
std::uint32_t Hex(HRESULT hr)
{
    return static_cast<std::uint32_t>(hr);
}

std::wstring Translate(const char* text)
{
    return QCoreApplication::translate("MTEXT", text).toStdWString();
}

bool IsAccessControlList(int index)
{
    return std::find(std::begin(kAccessControlLists), std::end(kAccessControlLists), index) !=
           std::end(kAccessControlLists);
}

// Text slots hold the number of bytes first, then the bytes.
std::uint32_t MaxTextLength(const SlotDescriptor& slot)
{
    // One byte goes to the changed flag and two to the length, so a slot of 20 bytes holds at most
    // 17 bytes of text.
    return slot.size - 3u;
}

// Low byte first whatever the host's byte order: 0x2C, 0x01 gives 0x012C, which is 300. WriteValue
// and SetIntProperty store in the same order.
std::uint16_t ReadUInt16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The leading version number of a stored version text: 1 to 9 digits without
// a leading zero, followed by ';', in a text of 5 to 10 characters. -1 when
// the text is not of that form.
int ParseVersionNumber(const std::wstring& text)
{
    if (text.size() < 5 || text.size() > 10 || text[0] < L'1' || text[0] > L'9')
        return -1;
    int number = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        // A tenth digit is refused before it is added, which keeps the number at 999999999 or
        // below and so within an int.
        if (i >= 9)
            return -1;
        number = number * 10 + (text[i] - L'0');
    }
    // A text of digits alone, such as "12345", ends the loop at its end; the size test then gives
    // -1 instead of looking for ';' past the text. What follows the ';' is not examined.
    return i < text.size() && text[i] == L';' ? number : -1;
}

} // namespace

PropertyBagHddV2::PropertyBagHddV2() = default;

PropertyBagHddV2::~PropertyBagHddV2() = default;

// ---- Opening ----

HRESULT PropertyBagHddV2::Init(DeviceWrapper* wrapper, ProgressCallback progress)
{
    // Once the store is open, a further call changes nothing, and the new callback is not taken
    // over. After a failed attempt the whole opening runs again.
    if (initialised_)
        return S_OK;
    progress_ = progress;
    Progress(L"Reading properties...");
    HRESULT hr = stream_.Init(wrapper);
    Progress(Translate("Validating Device Security. Please Wait..."));
    if (SUCCEEDED(hr))
    {
        NoteRecovered();
        // This runs while initialised_ is still false, which is why GetProperty and SetProperty
        // let VERSION alone through. Only a matching or freshly stamped version opens the store;
        // an older, newer or damaged one leaves the other properties refused.
        hr = VerifyVersion(kVersion);
        if (SUCCEEDED(hr))
            initialised_ = true;
    }
    // A save cut off half-way left a sector open: its repaired image goes
    // back to the drive now, which closes the mark. The store is usable
    // either way; a failed write stays pending for the next flush.
    if (initialised_ && stream_.GetInterruptedSectors())
    {
        // Called directly and not through FlushIfAuto, so the repaired image goes out even when
        // auto-flush is off. The outcome is only logged and does not change Init's result.
        const HRESULT flushed = stream_.FlushBuf();
        if (FAILED(flushed))
            ErrorLogging::Log(
                Log(), L"PropertyBagHddV2.Init - the repaired store could not be written yet, code: 0x%08X",
                Hex(flushed));
    }
    return hr;
}

void PropertyBagHddV2::NoteRecovered()
{
    // Emptied first so that a repeated Init does not list the same properties twice. Without open
    // sectors nothing is logged; with open sectors but no property reset, the log says "none".
    recovered_.clear();
    // VERSION is stamped again at once and is no setting of anybody's.
    for (int index : stream_.GetRecoveredProperties())
        if (index != VERSION)
            recovered_.push_back(index);
    if (!stream_.GetInterruptedSectors())
        return;
    std::wstring names;
    for (int index : recovered_)
        names += (names.empty() ? L"" : L", ") + PropertyIndexTable::LogName(index);
    ErrorLogging::Log(
        Log(),
        L"PropertyBagHddV2.Init - the drive was removed during a save; properties reset to not set: "
        L"%s",
        names.empty() ? std::wstring(L"none") : names);
}

bool PropertyBagHddV2::IsVersionText(const std::wstring& text)
{
    // Accepts a one-digit version only: "1;144" passes, while "12;144" fails because its second
    // character is not ';'. VerifyVersion therefore uses ParseVersionNumber instead.
    return text.size() >= 5 && text.size() <= 10 && text[0] >= L'1' && text[0] <= L'9' && text[1] == L';';
}

HRESULT PropertyBagHddV2::VerifyVersion(int expected)
{
    std::wstring text;
    const HRESULT hr = GetStringProperty(VERSION, text);
    ErrorLogging::Log(Log(), L"PropertyBag::VerifyVersion PropertyBag.App::VERSION as string = %s", text);
    // GetStringProperty gives this same result for a zero length, a length too large for the slot
    // and a text starting with a zero byte. The raw length is read again below to tell an empty
    // slot from a damaged one.
    if (hr == E_PROP_NOT_SET)
    {
        // Only a slot that was never written, deleted, or reset after a save
        // that was cut off is stamped. A length that no writer produces is a
        // damaged store and must not be stamped over.
        const SlotDescriptor& slot = slots_.Find(VERSION);
        std::uint8_t length[2] = {0, 0};
        stream_.Read(slot.offset + 1, length, 2);
        const std::uint16_t stored = ReadUInt16(length);
        if (stored != 0 && stored != 0xFFFF)
            return VersionDamaged(L"length out of range");
        ErrorLogging::Log(Log(),
                          L"PropertyBag.VerifyVersion - database version is not set, TOTAL_PROPERTIES = %d",
                          static_cast<int>(TOTAL_PROPERTIES));
        // Version 1 with 144 properties would be stamped "1;144", five characters, the shortest
        // form ParseVersionNumber accepts. The stamp takes the normal SetProperty path, so with
        // auto-flush on a failed flush makes Init fail too.
        return SetStringProperty(VERSION,
                                 std::to_wstring(expected) + L";" + std::to_wstring(int(TOTAL_PROPERTIES)));
    }
    if (FAILED(hr))
        return hr;
    // IsVersionText's form, widened to versions of more than one digit, so
    // that a newer store ("12;144") is recognised as newer, not as damaged.
    const int version = ParseVersionNumber(text);
    if (version < 0)
        return VersionDamaged(L"not a version text");
    ErrorLogging::Log(Log(), L"PropertyBag.VerifyVersion - database version is: %d", version);
    // Only the number before the ';' is compared; a different property count behind it does not
    // keep the store from opening.
    if (version < expected)
        return E_STORE_VERSION_OLDER;
    if (version > expected)
        return E_STORE_VERSION_NEWER;
    return S_OK;
}

// Writes nothing to the store: the stored bytes stay as they are, and the failure code keeps Init
// from opening it.
HRESULT PropertyBagHddV2::VersionDamaged(const std::wstring& reason)
{
    ErrorLogging::Log(
        Log(), L"PropertyBag.VerifyVersion - the store on the device is damaged (%s), returning: 0x%08X",
        reason, Hex(E_UNEXPECTED));
    return E_UNEXPECTED;
}

// ---- Typed access ----

HRESULT PropertyBagHddV2::GetProperty(int index, std::uint32_t& size, void* buffer)
{
    // On entry size is the room in the buffer, in bytes. Only String and Blob slots set it to the
    // stored length on success; for the other kinds it comes back unchanged.
    if (!initialised_ && index != VERSION)
    {
        ErrorLogging::Write(Log(), L"PropertyBagHddV2.GetProperty - E_INIT_PROPBAG", 2);
        return E_INIT_PROPBAG;
    }
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
    {
        ErrorLogging::Log(
            Log(),
            L"PropertyBagHddV2.GetProperty - property index %d is not a valid HDD product property, "
            L"returning: E_PROP_NOT_SET",
            index);
        return E_PROP_NOT_SET;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const unsigned valueOffset = slot.offset + 1u;
    switch (slot.kind)
    {
    case SlotKind::Bool:
    {
        if (size < 1)
            return E_PROP_OVERFLOW;
        const int state = TriStateByte(stream_.ReadByte(valueOffset)).GetState();
        if (state == TriStateByte::kNotSet)
            return E_PROP_NOT_SET;
        out[0] = state == TriStateByte::kTrue ? 1 : 0;
        return S_OK;
    }
    case SlotKind::Enum:
    {
        if (size < 1)
            return E_PROP_OVERFLOW;
        const int code = EnumNibble(stream_.ReadByte(valueOffset)).Decode();
        if (code < 0)
            return E_PROP_NOT_SET;
        out[0] = static_cast<std::uint8_t>(code);
        return S_OK;
    }
    case SlotKind::UInt16:
    case SlotKind::Raw:
    {
        // The whole buffer is set to 0xFF first, so bytes beyond the slot's value, and the entire
        // buffer after a failure further down, look like erased flash. Asking for 201 bytes of a
        // 100-byte value leaves the last 101 at 0xFF.
        std::memset(out, 0xFF, size);
        // Never beyond the slot's own value: the bytes after it are another property's.
        const std::uint32_t count = std::min<std::uint32_t>(size, slot.size - 1u);
        std::vector<std::uint8_t> stored(count);
        const HRESULT hr = stream_.Read(valueOffset, stored.data(), count);
        if (FAILED(hr))
            return hr;
        // These slots have no length or marker of their own, so a value of nothing but 0xFF cannot
        // be told from an unwritten one. Only the bytes asked for are judged: a short read of a
        // longer value whose first bytes are all 0xFF also gives not set. A count of zero does
        // too.
        if (std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0xFF; }))
            return E_PROP_NOT_SET;
        std::memcpy(out, stored.data(), count);
        return S_OK;
    }
    case SlotKind::String:
    case SlotKind::Blob:
    {
        std::uint8_t lengthBytes[2];
        HRESULT hr = stream_.Read(valueOffset, lengthBytes, 2);
        if (FAILED(hr))
            return hr;
        const std::uint32_t length = ReadUInt16(lengthBytes);
        // Erased flash gives the length 0xFFFF, which is above the limit and so reads as not set.
        // A stored empty text has length 0 and reads back as not set as well.
        if (length == 0 || length > MaxTextLength(slot))
            return E_PROP_NOT_SET;
        // The buffer and size are left untouched here, so the caller does not learn the length
        // needed; GetStringPropertyW does report it.
        if (length > size)
            return E_PROP_OVERFLOW;
        hr = stream_.Read(valueOffset + 2, out, length);
        if (FAILED(hr))
            return hr;
        // The terminator is added only when there is room. A text that fills the buffer exactly
        // comes back without one, and a blob never gets one, so callers must go by size.
        if (slot.kind == SlotKind::String && length < size)
            out[length] = 0;
        size = length;
        return S_OK;
    }
    case SlotKind::End:
        break;
    }
    return E_PARAM_RANGE;
}

HRESULT PropertyBagHddV2::SetProperty(int index, std::uint32_t size, const void* data)
{
    // The version alone may be written while the store opens; nothing at all
    // before the drive was read, as there is no drive to write to.
    if ((!initialised_ && index != VERSION) || !stream_.IsInitialised())
    {
        ErrorLogging::Write(Log(), L"PropertyBagHddV2.SetProperty - E_INIT_PROPBAG", 2);
        return E_INIT_PROPBAG;
    }
    if (index < 0 || index >= TOTAL_PROPERTIES)
    {
        ErrorLogging::Log(
            Log(),
            L"PropertyBagHddV2.SetProperty - property index %d out of range, returning: E_PROP_NOT_SET",
            index);
        // An index outside the table gives E_PROP_NOT_SET, while one inside it without a slot
        // gives E_PARAM_RANGE below.
        return E_PROP_NOT_SET;
    }
    if (progress_)
    {
        std::wstring text = QCoreApplication::translate("MTEXT", "Set configuration (property %1)...")
                                .arg(index)
                                .left(500)
                                .toStdWString();
        Progress(text);
    }
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
    {
        ErrorLogging::Log(
            Log(),
            L"PropertyBagHddV2.SetProperty - property index %d if not a valid HDD product property, "
            L"returning: 0x%08X",
            index, Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    // Value and flag go into the image first and reach the drive in one flush.
    // Auto-flush is not switched off and on for this: a failed flush would
    // leave it off, and every later write would report success without
    // reaching the drive.
    HRESULT hr = WriteValue(slot, size, static_cast<const std::uint8_t*>(data));
    // The flag is raised only after the value was accepted, so a refused value does not mark the
    // property as changed. If the flush then fails, value and flag are already in the image
    // although the caller gets an error.
    if (SUCCEEDED(hr))
        hr = WriteChangedFlag(slot, true);
    if (SUCCEEDED(hr))
        hr = FlushIfAuto();
    Progress(L"Saving properties...");
    if (FAILED(hr))
        ErrorLogging::Log(Log(), L"PropertyBag.SetProperty - error in writing property %d, returning: 0x%08X",
                          index, Hex(hr));
    return hr;
}

// Changes the working image only; the caller does the flush. Each LockBuffer needs its
// UnlockBuffer on every way out, early returns included, because the lock is held in between.
// False keeps the unlock from flushing a value whose changed flag is not set yet.
HRESULT PropertyBagHddV2::WriteValue(const SlotDescriptor& slot, std::uint32_t size, const std::uint8_t* data)
{
    const unsigned valueOffset = slot.offset + 1u;
    switch (slot.kind)
    {
    case SlotKind::Bool:
    case SlotKind::Enum:
    {
        // One byte is used even when size is larger, and a null pointer is refused here, before
        // the buffer is locked.
        if (size < 1 || !data)
            return E_PARAM_RANGE;
        std::uint8_t* image = stream_.LockBuffer();
        if (slot.kind == SlotKind::Bool)
        {
            // The new state is built on the byte already in the image, not on a blank one, so the
            // helper works from the bits that are there.
            TriStateByte byte(image[valueOffset]);
            byte.SetState(data[0] ? TriStateByte::kTrue : TriStateByte::kFalse);
            image[valueOffset] = byte.GetByte();
        }
        else
        {
            // Code 0 has no form of its own (it would read back as not set or
            // as 15), and codes above 15 do not fit the nibble.
            if (data[0] < 1 || data[0] > 15)
            {
                stream_.UnlockBuffer(false);
                return E_PARAM_RANGE;
            }
            EnumNibble byte(image[valueOffset]);
            byte.Encode(data[0]);
            image[valueOffset] = byte.GetFirstByte();
        }
        stream_.UnlockBuffer(false);
        return S_OK;
    }
    case SlotKind::UInt16:
    case SlotKind::Raw:
    {
        // No length is stored for these kinds, so a shorter write leaves the old tail in place: 2
        // bytes written over a 10-byte value keep the other 8, and a full read returns them. Size
        // 0 leaves the value alone, yet SetProperty still raises the changed flag.
        if (size > slot.size - 1u)
            return E_PROP_OVERFLOW;
        std::uint8_t* image = stream_.LockBuffer();
        if (size)
            std::memcpy(image + valueOffset, data, size);
        stream_.UnlockBuffer(false);
        return S_OK;
    }
    case SlotKind::String:
    case SlotKind::Blob:
    {
        // The limit leaves room for the flag and length bytes, so the copy cannot run into the
        // next slot. Old bytes behind a shorter text remain, but readers go by the length: "xy"
        // over "abcdef" leaves "xycdef" with length 2 and reads as "xy".
        if (size > MaxTextLength(slot))
            return E_PROP_OVERFLOW;
        std::uint8_t* image = stream_.LockBuffer();
        image[valueOffset] = static_cast<std::uint8_t>(size & 0xFF);
        image[valueOffset + 1] = static_cast<std::uint8_t>(size >> 8);
        if (size)
            std::memcpy(image + valueOffset + 2, data, size);
        stream_.UnlockBuffer(false);
        return S_OK;
    }
    case SlotKind::End:
        break;
    }
    return E_PARAM_RANGE;
}

HRESULT PropertyBagHddV2::GetIntProperty(int index, int& value)
{
    // Bool and Enum slots fill only the first byte. The zero in the second makes such a value read
    // as its plain number.
    std::uint8_t bytes[2] = {0, 0};
    std::uint32_t size = 2;
    const HRESULT hr = GetProperty(index, size, bytes);
    if (FAILED(hr))
        return hr;
    const std::uint16_t stored = ReadUInt16(bytes);
    if (stored == kUInt16NotSet)
        return E_PROP_NOT_SET;
    if (stored == kUInt16MinusOne)
        value = -1;
    else if (stored == kUInt16Large)
        value = kLargeValue;
    else
        value = stored;
    return S_OK;
}

HRESULT PropertyBagHddV2::SetIntProperty(int index, int value)
{
    // -1 becomes 0xFFFE and 0x0FFFFFFF becomes 0xFFFD; otherwise 0 to 65532 are stored as they
    // are. 65533 and negative numbers other than -1 are refused before anything is written.
    std::uint16_t stored = 0;
    if (value == -1)
        stored = kUInt16MinusOne;
    else if (value == kLargeValue)
        stored = kUInt16Large;
    // The three top values are the encoding's own markers: stored as
    // themselves they would read back as not set, -1 or 0x0FFFFFFF.
    else if (value >= 0 && value < kUInt16Large)
        stored = static_cast<std::uint16_t>(value);
    else
    {
        ErrorLogging::Log(
            Log(),
            L"PropertyBagHddV2.SetIntProperty - value %d of property %d out of range, returning: 0x%08X",
            value, index, Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    // Split by hand, low byte first, to match ReadUInt16 on any host: 300 becomes 0x2C, 0x01.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(stored & 0xFF),
                                   static_cast<std::uint8_t>(stored >> 8)};
    return SetProperty(index, 2, bytes);
}

// ---- Text access ----

HRESULT PropertyBagHddV2::GetStringProperty(int index, std::wstring& text)
{
    // Cleared before any check, so a failed call does not leave the caller with an earlier text.
    text.clear();
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
    {
        ErrorLogging::Log(Log(),
                          L"PropertyBagHddV2.GetProperty - property index %d out of range, returning: 0x%08X",
                          index, Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    if (slot.kind == SlotKind::Enum)
        return GetEnumText(index, text);
    if (slot.kind == SlotKind::Bool)
        return GetBoolPropertyAsString(index, text);
    // UInt16, Raw and Blob slots have no text form and are refused rather than converted.
    if (slot.kind != SlotKind::String)
        return E_INVALIDARG;
    // One byte longer than the longest text, and filled with zeros, so even a text that fills its
    // slot ends at a zero. A slot of 13 bytes holds 10 characters and gets a buffer of 11.
    std::vector<std::uint8_t> buffer(slot.size - 2u, 0);
    std::uint32_t size = MaxTextLength(slot);
    const HRESULT hr = GetProperty(index, size, buffer.data());
    if (FAILED(hr))
        return hr;
    // Latin-1: each byte is the character of the same number.
    for (std::uint8_t byte : buffer)
    {
        if (byte == 0)
            break;
        text += static_cast<wchar_t>(byte);
    }
    // The loop stops at the first zero byte, so a stored text that begins with one comes out empty
    // and counts as not set.
    return text.empty() ? E_PROP_NOT_SET : S_OK;
}

HRESULT PropertyBagHddV2::SetStringProperty(int index, const std::wstring& text)
{
    if (index < 0 || index >= TOTAL_PROPERTIES)
    {
        ErrorLogging::Log(Log(),
                          L"PropertyBagHddV2.SetProperty - property index %d out of range, returning: 0x%08X",
                          index, Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    const SlotDescriptor& slot = slots_.Find(index);
    if (slot.kind == SlotKind::Enum)
        return SetEnumText(index, text);
    if (slot.kind == SlotKind::Bool)
        return SetBoolProperty(index, text);
    if (slot.kind != SlotKind::String)
        return E_INVALIDARG;
    // The drive holds one byte per character; a character beyond Latin-1
    // would come back as another one.
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text)
    {
        // The whole text is converted before SetProperty is called, so a refused character leaves
        // the stored value untouched. U+00E9 becomes the single byte 0xE9; U+20AC is refused.
        if (static_cast<std::uint32_t>(c) > 0xFF)
        {
            ErrorLogging::Log(
                Log(),
                L"PropertyBagHddV2.SetStringProperty - property %d: character U+%04X cannot be stored, "
                L"returning: 0x%08X",
                index, static_cast<std::uint32_t>(c), Hex(E_INVALIDARG));
            return E_INVALIDARG;
        }
        narrow += static_cast<char>(static_cast<unsigned char>(c));
    }
    // No terminator is stored, only the character count. An empty text is accepted, but reads back
    // as not set.
    return SetProperty(index, static_cast<std::uint32_t>(narrow.size()), narrow.data());
}

HRESULT PropertyBagHddV2::GetBoolPropertyAsString(int index, std::wstring& text)
{
    if (!slots_.IsBool(index))
        return E_INVALIDARG;
    std::uint8_t value = 0;
    std::uint32_t size = 1;
    const HRESULT hr = GetProperty(index, size, &value);
    if (FAILED(hr))
        return hr;
    text = value ? L"true" : L"false";
    return S_OK;
}

HRESULT PropertyBagHddV2::SetBoolProperty(int index, const std::wstring& text)
{
    // The words must match exactly, in lower case: "True" or "1" is refused, not taken as false.
    if (!slots_.IsBool(index) || (text != L"true" && text != L"false"))
        return E_INVALIDARG;
    const std::uint8_t value = text == L"true" ? 1 : 0;
    return SetProperty(index, 1, &value);
}

HRESULT PropertyBagHddV2::GetEnumText(int index, std::wstring& text)
{
    if (!slots_.IsEnum(index))
        return E_INVALIDARG;
    std::uint8_t code = 0;
    std::uint32_t size = 1;
    const HRESULT hr = GetProperty(index, size, &code);
    // What an unset value means depends on the property. IS_PASS_SET answers with a word, and the
    // three sources succeed with an empty text, so callers of those must test the text and not the
    // result. The others report not set.
    if (hr == E_PROP_NOT_SET)
    {
        switch (index)
        {
        case IS_PASS_SET:
            text = L"DEFAULT_PASS";
            return S_OK;
        case ANTIVIRUS_STATUS:
            text.clear();
            return E_PROP_NOT_SET;
        case MP_SOURCE:
        case OSS_SOURCE:
        case PROXY_SOURCE:
            text.clear();
            return S_OK;
        default:
            return E_PROP_NOT_SET;
        }
    }
    if (FAILED(hr))
        return hr;
    // A stored code without a word for this property gives E_UNEXPECTED, which keeps it apart from
    // a value that is not set.
    const wchar_t* word = PropertyIndexTable::WordOfCode(index, code);
    if (!word)
        return E_UNEXPECTED;
    text = word;
    return S_OK;
}

HRESULT PropertyBagHddV2::SetEnumText(int index, const std::wstring& text)
{
    if (!slots_.IsEnum(index))
        return E_INVALIDARG;
    const int code = PropertyIndexTable::CodeOfWord(index, text);
    // Code 0 ("NO_PASS", or none of the access-control words) has no stored
    // form that reads back as itself: refuse it rather than store "not set".
    if (code <= 0)
    {
        ErrorLogging::Log(Log(),
                          L"PropertyBagHddV2.SetEnumText - %s: \"%s\" cannot be stored, returning: 0x%08X",
                          PropertyIndexTable::LogName(index), text, Hex(E_INVALIDARG));
        return E_INVALIDARG;
    }
    const std::uint8_t value = static_cast<std::uint8_t>(code);
    return SetProperty(index, 1, &value);
}

HRESULT PropertyBagHddV2::SetPropertyW(int index, std::uint32_t size, const void* data)
{
    if (!IsAccessControlList(index))
        return SetProperty(index, size, data);
    // Here size counts wide characters, and the text is cut at the first NUL, so callers may
    // include the terminator: "abc" with size 4 stores three characters. A null pointer gives an
    // empty text whatever the size.
    const auto* chars = static_cast<const wchar_t*>(data);
    std::wstring text = chars ? std::wstring(chars, size) : std::wstring();
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.resize(nul);
    return SetStringProperty(index, text);
}

HRESULT PropertyBagHddV2::GetPropertyW(int index, std::uint32_t& size, void* buffer)
{
    if (!IsAccessControlList(index))
        return GetProperty(index, size, buffer);
    // For the access-control lists the buffer must hold size wide characters, not size bytes.
    return GetStringPropertyW(index, size, static_cast<wchar_t*>(buffer));
}

HRESULT PropertyBagHddV2::GetStringPropertyW(int index, std::uint32_t& size, wchar_t* buffer)
{
    std::wstring text;
    const HRESULT hr = GetStringProperty(index, text);
    if (FAILED(hr))
        return hr;
    // A text of 5 characters shows the cases. With size 3 nothing is copied and size becomes 5,
    // the length needed. With size 5 it is copied without a terminator. With size 8 a NUL follows
    // at position 5 and size becomes 5.
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    if (length > size)
    {
        size = length;
        return E_PROP_OVERFLOW;
    }
    std::copy(text.begin(), text.end(), buffer);
    if (length < size)
    {
        buffer[length] = L'\0';
        size = length;
    }
    return S_OK;
}

// ---- Changed flags ----

bool PropertyBagHddV2::IsChangedFlagExempt(int index)
{
    // The flag bytes of VERSION and propertiesOwner carry the stream's save mark. Writing a
    // changed flag there would make a finished save look cut off, or hide one that was.
    return index == 64 || index == VERSION || index == propertiesOwner;
}

HRESULT PropertyBagHddV2::GetChangedFlag(int index, bool& changed)
{
    // Exempt properties and those without a slot count as unchanged, with success. A flag that was
    // never written gives E_PROP_NOT_SET, with changed still false.
    changed = false;
    if (IsChangedFlagExempt(index))
        return S_OK;
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
        return S_OK;
    const int state = TriStateByte(stream_.ReadByte(slot.offset)).GetState();
    if (state == TriStateByte::kNotSet)
        return E_PROP_NOT_SET;
    changed = state == TriStateByte::kTrue;
    return S_OK;
}

HRESULT PropertyBagHddV2::SetChangedFlag(int index, bool changed)
{
    const HRESULT hr = StageChangedFlag(index, changed);
    // S_FALSE passes SUCCEEDED, so it has to be tested first; otherwise a call that changed
    // nothing would still start a flush.
    if (hr == S_FALSE)
        return S_OK;
    return SUCCEEDED(hr) ? FlushIfAuto() : hr;
}

// Changes the flag in the image without flushing, so that ClearChangedFlags can collect several.
// S_OK means a flag was written and a flush is due; S_FALSE means there was nothing to write.
// Exempt properties get S_FALSE even before the store is open.
HRESULT PropertyBagHddV2::StageChangedFlag(int index, bool changed)
{
    if (IsChangedFlagExempt(index))
        return S_FALSE;
    if (index < 0 || index >= TOTAL_PROPERTIES)
    {
        ErrorLogging::Log(Log(),
                          L"PropertyBagHddV2.SetProperty - property index %d out of range, returning: 0x%08X",
                          index, Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
    {
        ErrorLogging::Log(
            Log(),
            L"PropertyBagHddV2.SetProperty - property index %d is not for HDD product!!, Ignoring. "
            L"returning: S_OK",
            index);
        return S_FALSE;
    }
    if (!initialised_)
    {
        ErrorLogging::Write(Log(), L"PropertyBagHddV2.SetChangedFlag - E_INIT_PROPBAG", 2);
        return E_INIT_PROPBAG;
    }
    return WriteChangedFlag(slot, changed);
}

HRESULT PropertyBagHddV2::WriteChangedFlag(const SlotDescriptor& slot, bool changed)
{
    // Checked here as well because SetProperty comes straight to this method without
    // StageChangedFlag. Stamping VERSION during Init thus leaves its flag byte alone.
    if (IsChangedFlagExempt(slot.index))
        return S_OK;
    std::uint8_t* image = stream_.LockBuffer();
    TriStateByte flag(image[slot.offset]);
    flag.SetState(changed ? TriStateByte::kTrue : TriStateByte::kFalse);
    image[slot.offset] = flag.GetByte();
    stream_.UnlockBuffer(false);
    return S_OK;
}

HRESULT PropertyBagHddV2::ClearChangedFlags(const int* indexes, int count)
{
    // The flags collect in the image and go out in one flush, also those
    // cleared before an index that fails.
    HRESULT hr = S_OK;
    bool staged = false;
    // The loop ends at the first failure, but S_FALSE does not stop it. With a valid index, one
    // out of range and another valid one, the first flag is cleared and flushed, the third stays
    // as it was, and the result is E_PARAM_RANGE.
    for (int i = 0; i < count && SUCCEEDED(hr); ++i)
    {
        hr = StageChangedFlag(indexes[i], false);
        staged = staged || hr == S_OK;
    }
    const HRESULT flushed = staged ? FlushIfAuto() : S_OK;
    // A staging error takes precedence over a flush error. The last line also turns an S_FALSE
    // left by the final index into S_OK.
    if (FAILED(hr))
        return hr;
    return FAILED(flushed) ? flushed : S_OK;
}

HRESULT PropertyBagHddV2::FlushIfAuto()
{
    // With auto-flush off this reports success although the change is only in the image; it
    // reaches the drive with a later flush.
    return stream_.IsAutoFlush() ? stream_.FlushBuf() : S_OK;
}

// ---- Deletion and ownership ----

bool PropertyBagHddV2::DeleteProperty(int index)
{
    // A property without a slot has nothing to delete and counts as deleted, even while the store
    // is closed.
    const SlotDescriptor& slot = slots_.Find(index);
    if (!SlotTable::HasSlot(slot))
        return true;
    if (!initialised_)
    {
        ErrorLogging::Write(Log(), L"PropertyBagHddV2.DeleteProperty - E_INIT_PROPBAG", 2);
        return false;
    }
    std::uint8_t* image = stream_.LockBuffer();
    std::uint8_t* first = image + slot.offset;
    std::uint8_t* last = first + slot.size;
    // A slot that is already all 0xFF is left alone and causes no flush. Otherwise the fill covers
    // the changed flag as well as the value, so neither reads as set afterwards. The lock spans
    // both the test and the fill.
    const bool set = std::any_of(first, last, [](std::uint8_t b) { return b != 0xFF; });
    if (set)
        std::fill(first, last, std::uint8_t(0xFF));
    // Flushes only if something was wiped and auto-flush is on. After a failed flush the method
    // returns false, though the image already has the slot erased.
    const HRESULT hr = stream_.UnlockBuffer(set);
    if (FAILED(hr))
        ErrorLogging::Log(Log(),
                          L"PropertyBagHddV2.DeleteProperty - property %d: flush failed, returning: 0x%08X",
                          index, Hex(hr));
    return SUCCEEDED(hr);
}

HRESULT PropertyBagHddV2::IsOwnerTLX(int index, bool& owned)
{
    // The result is S_OK in every case, also when the store is closed. A failed read or an index
    // outside 0 to 200 shows only as owned being false.
    owned = false;
    if (!initialised_)
    {
        ErrorLogging::Write(Log(), L"PropertyBagHddV2.GetProperty - E_INIT_PROPBAG", 2);
        return S_OK;
    }
    std::uint8_t table[201] = {};
    std::uint32_t size = sizeof(table);
    if (SUCCEEDED(GetProperty(propertiesOwner, size, table)) && index >= 0 && index < int(sizeof(table)))
        owned = TriStateByte(table[index]).GetState() == TriStateByte::kTrue;
    return S_OK;
}

HRESULT PropertyBagHddV2::DumpPropertiesOwner()
{
    std::uint8_t table[201] = {};
    std::uint32_t size = sizeof(table);
    const HRESULT hr = GetProperty(propertiesOwner, size, table);
    std::wstring flags;
    // One digit per property in index order; a failed read logs a row of zeros and its code is
    // returned. The table is read up to TOTAL_PROPERTIES - 1, so that count must not exceed the
    // 201 entries here.
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        flags += SUCCEEDED(hr) && TriStateByte(table[index]).GetState() == TriStateByte::kTrue ? L'1' : L'0';
    ErrorLogging::Log(Log(), L"propertiesOwner : %s ", flags);
    return hr;
}

// ---- Helpers ----

void PropertyBagHddV2::LogProperty(const wchar_t* prefix, int index, const std::wstring& value)
{
    // The mask has a fixed length, so it does not tell how long the secret is. An empty secret is
    // shown as empty, which lets the log tell it from a filled one.
    const std::wstring shown = PropertyIndexTable::IsSecret(index) && !value.empty() ? L"********" : value;
    ErrorLogging::Log(Log(), L"%s %s = %s", prefix ? prefix : L"", PropertyIndexTable::LogName(index), shown);
}

void PropertyBagHddV2::Progress(const std::wstring& text) const
{
    // The callback is optional. The pointer it gets is valid only during the call, since callers
    // often pass a temporary string, so a receiver that keeps the text must copy it.
    if (progress_)
        progress_(text.c_str());
}
