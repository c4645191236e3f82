// The older settings store read from a laid-out hidden area: the encodings
// of its slots, the not-set rules, values across sector boundaries, and the
// stream beneath it.
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "CaseName.h"
#include "DeviceWrapper.h"
#include "FakeHiddenDevice.h"
#include "HiddenStreamHdd.h"
#include "LegacyArea.h"
#include "PropertyBagHdd.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "StoreResults.h"
#include "UpgradeToPropertyBagHddV2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using updatertest::LegacyArea;

namespace
{

// Each test lays bytes in a LegacyArea, copies them into a fake drive and reads them back through
// the stream and the property bag above it. The encoding table drives one parameterised test
// through three getters, while the plain tests work on the stream, on ReadAt and on failing reads.
// The fake drive's call counters and its flash image show what reached the drive. In the last test
// the store is opened first and the conversion is run on it afterwards, over the same proxy.
constexpr HRESULT E_BAD_FLAG = PropertyBagHdd::E_BAD_FLAG;

// The legacy store over a fake drive holding `area`.
class LegacyStore
{
public:
    // The members are built in the order they are declared, so the proxy exists before the stream
    // takes its address. The drive is attached afterwards, which is early enough because the
    // stream reads it only in Init.
    explicit LegacyStore(const LegacyArea& area) : stream(&proxy, 256)
    {
        storetest::Flash flash;
        // The copy length is the flash's size, so the flash must not be larger than the 12288
        // bytes of a LegacyArea.
        std::memcpy(flash.data(), area.bytes.data(), flash.size());
        device = new storetest::FakeHiddenDevice(flash);
        // The proxy receives the drive together with the function that deletes it. The raw pointer
        // kept in `device` is there for reading the counters and must not be deleted by a test.
        proxy.AttachObject(device, [](IDeviceWrapper* o) { delete o; });
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor. A failed Init therefore marks the test as failed but lets it run on.
        EXPECT_EQ(stream.Init(), S_OK);
        EXPECT_EQ(bag.Init(&stream, 0, 0, 64, 256, 200, 3, nullptr, propertiesOwner), S_OK);
    }

    DeviceWrapper proxy;
    storetest::FakeHiddenDevice* device;
    HiddenStreamHdd stream;
    PropertyBagHdd bag;
};

// Chooses the bag call for a row, and with it how the result is turned into text for the
// comparison.
enum class Getter
{
    Int,
    String,
    Property
};

struct EncodingCase
{
    std::string name;
    // Writes the row's slots into an area that is otherwise 0xFF, so a lambda with an empty body
    // tests how an erased slot reads.
    std::function<void(LegacyArea&)> lay;
    int index;
    Getter getter;
    HRESULT expected;
    std::wstring text = {}; // String: the text; Int: the value as text; Property: the bytes' hex
};

// Two digits for each byte, high half first: 0xFE gives index 15 and then 14, so "fe". A size of 0
// gives an empty text.
std::wstring Hex(const std::uint8_t* bytes, std::uint32_t size)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (std::uint32_t i = 0; i < size; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

class LegacyEncodingTest : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(LegacyEncodingTest, ReadsAsTheOlderApplicationsWroteIt)
{
    const EncodingCase& row = GetParam();
    LegacyArea area;
    row.lay(area);
    LegacyStore store(area);
    std::wstring got;
    HRESULT hr = S_OK;
    switch (row.getter)
    {
    case Getter::Int:
    {
        // The value starts at 0 and is turned into text even after a failure, so `got` is "0" when
        // the bag leaves it alone. Rows that expect a failure and give no text do not compare it.
        int value = 0;
        hr = store.bag.GetIntProperty(row.index, value);
        got = std::to_wstring(value);
        break;
    }
    case Getter::String:
        hr = store.bag.GetStringProperty(row.index, got);
        break;
    case Getter::Property:
    {
        std::uint8_t buffer[400] = {};
        // The size goes in as the room in the buffer and comes back as the number of bytes handed
        // over. Hex relies on the value that comes back.
        std::uint32_t size = sizeof(buffer);
        hr = store.bag.GetProperty(row.index, size, buffer);
        got = Hex(buffer, size);
        break;
    }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(hr), static_cast<std::uint32_t>(row.expected));
    // A row that expects success is compared even with an empty text, as MasterSourceNotSetIsEmpty
    // needs. A row that expects a failure is compared only if it gives a text, which lets
    // RawFirstByteDecides check the bytes that come back along with E_PROP_NOT_SET.
    if (SUCCEEDED(row.expected) || !row.text.empty())
    {
        EXPECT_EQ(got, row.text);
    }
}

// Number lays the low byte first: 70000 is 0x11170 and lies as 70 11 01 00, while 256 lies as 00
// 01 00 00, and its first byte of 0 goes with the expected not-set result. TextNoLongerThanItsSlot
// claims 300 bytes but gets back the ten characters "2024.01.01". The owner table row expects 1 +
// 13 + 1 + 185 = 200 bytes, with 0xFE at offsets 0 and 14.
const EncodingCase kEncodingCases[] = {
    {"Number120", [](LegacyArea& a) { a.Number(94, 120); }, OSS_REFRESH_RATE, Getter::Int, S_OK, L"120"},
    {"Number70000", [](LegacyArea& a) { a.Number(94, 70000); }, OSS_REFRESH_RATE, Getter::Int, S_OK,
     L"70000"},
    {"Number256IsNotSet", [](LegacyArea& a) { a.Number(94, 256); }, OSS_REFRESH_RATE, Getter::Int,
     E_PROP_NOT_SET},
    {"NumberErasedIsNotSet", [](LegacyArea&) {}, PASSWORD_RETRIES_COUNT, Getter::Int, E_PROP_NOT_SET},
    {"SmallNumber", [](LegacyArea& a) { a.Byte(51, 9); }, PASSWORD_MIN_LENGTH, Getter::Int, S_OK, L"9"},
    {"SmallNumberZeroIsNotSet", [](LegacyArea& a) { a.Byte(56, 0); }, NR_PASS_ITERATIONS, Getter::Int,
     E_PROP_NOT_SET},
    {"Flag1IsFalse", [](LegacyArea& a) { a.Byte(2, 1); }, OSS_ENABLED, Getter::String, S_OK, L"false"},
    {"Flag2IsTrue", [](LegacyArea& a) { a.Byte(10, 2); }, UNMOUNT_LOG_OFF, Getter::String, S_OK, L"true"},
    {"Flag0IsNotSet", [](LegacyArea& a) { a.Byte(10, 0); }, UNMOUNT_LOG_OFF, Getter::String, E_PROP_NOT_SET},
    {"FlagFFIsNotSet", [](LegacyArea&) {}, UNMOUNT_LOG_OFF, Getter::String, E_PROP_NOT_SET},
    {"Flag3IsRefused", [](LegacyArea& a) { a.Byte(12, 3); }, OSS_IS_STOLEN, Getter::String, E_BAD_FLAG},
    {"Flag1AsNumber", [](LegacyArea& a) { a.Byte(1, 2); }, PRIVATE_CLOSED_GRACEFULL, Getter::Int, S_OK, L"1"},
    {"SectorStartingWithZeroUnsetsByPosition", [](LegacyArea& a) { a.Byte(0, 0).Byte(1, 1); },
     PRIVATE_CLOSED_GRACEFULL, Getter::String, E_PROP_NOT_SET},
    {"PositionTwoIsExemptFromThatRule", [](LegacyArea& a) { a.Byte(0, 0).Byte(2, 2); }, OSS_ENABLED,
     Getter::String, S_OK, L"true"},
    {"Text", [](LegacyArea& a) { a.Text(6006, "trmc.example:443"); }, TRMC_URL, Getter::String, S_OK,
     L"trmc.example:443"},
    {"TextLengthFFFFIsNotSet", [](LegacyArea& a) { a.Length(6530, 0xFFFF).Raw(6532, "a@b"); }, USER_EMAIL,
     Getter::String, E_PROP_NOT_SET},
    {"TextLength0IsNotSet", [](LegacyArea& a) { a.Length(6530, 0).Raw(6532, "a@b"); }, USER_EMAIL,
     Getter::String, E_PROP_NOT_SET},
    {"TextKeepsItsBytes", [](LegacyArea& a) { a.Text(11700, "Ren\xE9"); }, DEVICE_ADMINISTRATOR,
     Getter::String, S_OK, L"Ren\u00E9"},
    {"TextEndsAtZero",
     [](LegacyArea& a)
     {
         // The literal is split because "\034" would be read as a single octal character. The
         // explicit length of 5 keeps the inner zero, so the slot's length says 5 while the text
         // read back stops after "12".
         a.Text(6508, std::string("12\0"
                                  "34",
                                  5));
     },
     USER_NUMBER, Getter::String, S_OK, L"12"},
    {"TextNoLongerThanItsSlot", [](LegacyArea& a) { a.Length(6582, 300).Raw(6584, "2024.01.019999"); },
     OSS_PANIC_MODE_DUE_DATE, Getter::String, S_OK, L"2024.01.01"},
    {"IsPassSetFFIsDefaultPass", [](LegacyArea&) {}, IS_PASS_SET, Getter::String, S_OK, L"DEFAULT_PASS"},
    {"IsPassSetCode2", [](LegacyArea& a) { a.Byte(70, 2); }, IS_PASS_SET, Getter::String, S_OK, L"USER_PASS"},
    {"AccessControlCode5", [](LegacyArea& a) { a.Byte(71, 5); }, ACCESS_CONTROL_BASED_TYPE, Getter::String,
     S_OK, L"ip range|mac"},
    {"AccessControlCode8IsUnexpected", [](LegacyArea& a) { a.Byte(71, 8); }, ACCESS_CONTROL_BASED_TYPE,
     Getter::String, E_UNEXPECTED},
    {"AccessControlNotSet", [](LegacyArea&) {}, ACCESS_CONTROL_BASED_TYPE, Getter::String, E_PROP_NOT_SET},
    {"MasterSourceNotSetIsEmpty", [](LegacyArea&) {}, MP_SOURCE, Getter::String, S_OK, L""},
    {"MasterSourceTrmc", [](LegacyArea& a) { a.Byte(75, 3); }, MP_SOURCE, Getter::String, S_OK, L"TRMC"},
    {"AntivirusStatusNotSetIsEmptyAndNotSet", [](LegacyArea&) {}, ANTIVIRUS_STATUS, Getter::String,
     E_PROP_NOT_SET, L""},
    {"NoSlotAsProperty", [](LegacyArea&) {}, 20, Getter::Property, E_PROP_NOT_SET},
    {"NoSlotAsNumber", [](LegacyArea&) {}, 20, Getter::Int, E_PROP_NOT_SET},
    {"NoSlotAsText", [](LegacyArea&) {}, 20, Getter::String, E_PROP_NOT_SET},
    // The owner table runs across the sector boundary at 5888 (its byte
    // 130); that byte being 0xFF (a property nobody owns) says nothing about
    // whether the table is set.
    {"OwnerTableAcrossASectorBoundary", [](LegacyArea& a) { a.Byte(5758, 0xFE).Byte(5758 + 14, 0xFE); },
     propertiesOwner, Getter::Property, S_OK,
     L"fe" + std::wstring(2 * 13, L'f') + L"fe" + std::wstring(2 * 185, L'f')},
    {"RawFirstByteDecides",
     [](LegacyArea& a)
     {
         // The literal is split because a hex escape takes in every hex digit after it, and a, b
         // and c are hex digits. The slot has no length in front, and its first byte of 0xFF makes
         // it not set although "abc" follows. All 32 bytes are still handed back: 4 laid here and
         // 28 erased ones.
         a.Raw(5726, "\xFF"
                     "abc");
     },
     110, Getter::Property, E_PROP_NOT_SET, L"ff616263" + std::wstring(56, L'f')},
};

INSTANTIATE_TEST_SUITE_P(Slots, LegacyEncodingTest, ::testing::ValuesIn(kEncodingCases), tbmtest::CaseName());

// Shows that a zero byte inside a text does not shorten what ReadAt returns, unlike
// GetStringProperty, which ends the text there.
TEST(LegacyStoreTest, ReadAtTakesATextsBytesByItsLength)
{
    // The password history (a text slot) crosses the boundary at 5632 with a 0 byte there.
    std::string history(300, 'h');
    // The slot starts at 5404 with two length bytes, so the text starts at 5406 and its byte 226
    // lies at 5632.
    history[5632 - 5406] = '\0';
    LegacyArea area;
    area.Text(5404, history);
    LegacyStore store(area);
    std::uint8_t buffer[320] = {};
    // The request is for 320 bytes, more than the text has. The size that comes back is the stored
    // length of 300.
    std::uint32_t size = sizeof(buffer);
    ASSERT_EQ(store.bag.ReadAt(5404, size, buffer, true), S_OK);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), size), history);
    // Asking for more than the slot holds is refused.
    size = 321;
    // 320 was accepted above and 321 is not, which fixes the slot's limit exactly. The buffer
    // holds 320 bytes as well, so the refusal has to come before anything is copied.
    EXPECT_EQ(store.bag.ReadAt(5404, size, buffer, true), E_PARAM_RANGE);
}

TEST(LegacyStoreTest, TheStreamReadsTheAreaOnceAndNeverWrites)
{
    LegacyArea area;
    area.Text(6006, "host");
    LegacyStore store(area);
    // Opening the stream and the bag together cost one read of the drive. The second Init below is
    // refused rather than loading the area again.
    EXPECT_EQ(store.device->readCalls, 1);
    EXPECT_EQ(store.stream.Init(), E_HIDDENSTREAM_ALREADY_INITIALIZED);

    std::uint64_t position = 0;
    EXPECT_EQ(store.stream.Seek(6006, HiddenStream::SeekSet, &position), S_OK);
    EXPECT_EQ(position, 6006u);
    std::uint8_t bytes[6];
    std::uint32_t read = 0;
    ASSERT_EQ(store.stream.Read(bytes, 6, &read), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 2), 4), "host");
    // The read of 6 bytes moved the position from 6006 to 6012, so going back 12 gives 6000.
    EXPECT_EQ(store.stream.Seek(-12, HiddenStream::SeekCur, &position), S_OK);
    EXPECT_EQ(position, 6000u);
    EXPECT_EQ(store.stream.Seek(0, HiddenStream::SeekEnd, &position), S_OK);
    // The end, 12288, is a valid position to seek to, but not one byte can be read from it.
    EXPECT_EQ(store.stream.Read(bytes, 1, &read), E_PARAM_RANGE);
    EXPECT_EQ(store.stream.Seek(12289, HiddenStream::SeekSet, &position), STG_E_INVALIDPOINTER);
    // The refused seek to 12289 must have left the position at the end, so one step forward is out
    // of range too.
    EXPECT_EQ(store.stream.Seek(1, HiddenStream::SeekCur, &position), STG_E_INVALIDPOINTER);
    EXPECT_EQ(store.stream.Seek(0, 3, &position), E_INVALIDARG);

    std::uint32_t written = 1;
    EXPECT_EQ(store.stream.Write(bytes, 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(store.stream.FlushBuf(), S_OK);
    // Neither counter goes below zero, so a sum of 0 means that there was no erase and no write.
    EXPECT_EQ(store.device->eraseCalls + store.device->writeCalls, 0);
}

TEST(LegacyStoreTest, AnUnreadableAreaAndAMissingStreamAreReported)
{
    DeviceWrapper proxy;
    auto* device = new storetest::FakeHiddenDevice();
    // Set before Init, because Init is where the stream reads the area.
    device->failRead = true;
    proxy.AttachObject(device, [](IDeviceWrapper* o) { delete o; });
    HiddenStreamHdd stream(&proxy, 256);
    EXPECT_EQ(stream.Init(), E_HIDDENSTREAM_READ);
    EXPECT_FALSE(stream.IsInitialised());

    // This bag was never given a stream, so the getter has to report that instead of a property
    // that is not set.
    PropertyBagHdd bag;
    std::wstring text;
    EXPECT_EQ(bag.GetStringProperty(TRMC_URL, text), E_INIT_PROPBAG);
}

// A drive whose reads of the area, after the first `answered` ones, hand
// back no status at all: what they left in the caller's buffer is nothing
// the drive said.
class SilentReads : public storetest::FakeHiddenDevice
{
public:
    explicit SilentReads(const storetest::Flash& flash, int answered)
        : FakeHiddenDevice(flash), answered_(answered)
    {
    }
    // The counter is compared before it is lowered. With `answered` at 1 the first call compares 1
    // > 0 and is answered, and the second compares 0 > 0 and is silent. With 0 even the first call
    // is silent.
    DWStatusPtr ReadHidden(void* buffer, unsigned count, unsigned first) override
    {
        if (answered_-- > 0)
            return FakeHiddenDevice::ReadHidden(buffer, count, first);
        // A silent call does not reach the base class, so it is counted here to keep readCalls
        // complete. The caller's buffer is left untouched.
        ++readCalls;
        return DWStatusPtr();
    }

private:
    int answered_;
};

TEST(LegacyStoreTest, AReadWithoutAStatusIsAFailedRead)
{
    DeviceWrapper proxy;
    // With 0 answered reads, the stream's very first read in Init comes back without a status.
    proxy.AttachObject(new SilentReads(storetest::ErasedFlash(), 0), [](IDeviceWrapper* o) { delete o; });
    HiddenStreamHdd stream(&proxy, 256);
    EXPECT_EQ(stream.Init(), E_HIDDENSTREAM_READ);
    EXPECT_FALSE(stream.IsInitialised());
}

// The conversion reads the older area after the store has opened: had that
// read counted without a status, it would convert a zeroed image and reset
// every setting on the drive.
TEST(LegacyStoreTest, AConversionWhoseReadHandsBackNoStatusWritesNothing)
{
    LegacyArea area;
    // The version slot gets "3;120", which makes the bag's Init report an older store. The other
    // two slots give the conversion settings that it could lose.
    area.OlderVersion().Number(94, 120).Text(6006, "trmc.example:443");
    storetest::Flash flash;
    std::memcpy(flash.data(), area.bytes.data(), flash.size());
    // One answered read is enough for the bag's Init, so the conversion's own read is the first
    // silent one.
    auto* device = new SilentReads(flash, 1);
    DeviceWrapper proxy;
    proxy.AttachObject(device, [](IDeviceWrapper* o) { delete o; });
    PropertyBagHddV2 bag;
    ASSERT_EQ(bag.Init(&proxy, nullptr), E_STORE_VERSION_OLDER);
    // Init ended with a code other than S_OK, so the test marks the bag as initialised itself
    // before it hands it to the conversion.
    bag.MarkInitialised();
    // The answer has to be waiting before the conversion starts, since the conversion asks its
    // question during the call.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(UpgradeToPropertyBagHddV2(bag, &proxy), E_HIDDENSTREAM_READ);
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    // Answers are kept in static state, so one left over would be given to a box in a later test.
    CMessageBoxDlg::ClearNextAnswers();
    EXPECT_EQ(device->eraseCalls + device->writeCalls, 0);
    // The whole image is compared as well as the counters, so a change that went past the counted
    // calls would show too.
    EXPECT_TRUE(device->flash_ == flash);
}

} // namespace
