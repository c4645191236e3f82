// The settings store: opening and the format version, typed and text access,
// changed flags, deletion, ownership, and what each operation costs the flash.
#include "CaseName.h"
#include "PropertyBagHddV2.h"
#include "StoreResults.h"
#include "StoreTestSupport.h"
#include "TriStateByte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

// Writes a text slot's bytes straight into a flash image, as another program would.
void PutText(Flash& flash, int index, const std::string& text)
{
    const SlotDescriptor& slot = SlotTable().Find(index);
    // The length goes in low byte first behind the slot's leading byte, which stays erased. For
    // "4;144" that is 05 00 and then five characters without a terminator. The length is not held
    // against the slot's size, so a longer text would run into whatever follows it.
    flash[slot.offset + 1] = static_cast<std::uint8_t>(text.size() & 0xFF);
    flash[slot.offset + 2] = static_cast<std::uint8_t>(text.size() >> 8);
    std::memcpy(flash.data() + slot.offset + 3, text.data(), text.size());
}

Flash StoreOfVersion(const std::string& version)
{
    // All bytes outside the version stay 0xFF, so both mark bytes are equal and opening such an
    // image finds no flush that was cut off.
    Flash flash = ErasedFlash();
    PutText(flash, VERSION, version);
    return flash;
}

// Keeps one store and the fake drive under it. The store works through the fake's proxy, so
// wherever both are replaced or released the store has to go first.
class PropertyBagTest : public ::testing::Test
{
protected:
    HRESULT Open(const Flash& flash = StoreOfVersion("4;144"))
    {
        // The old store still refers to the old proxy, so it is dropped before the next line
        // destroys the fake behind it.
        bag.reset();
        bound = std::make_unique<BoundFake>(flash);
        bag = std::make_unique<PropertyBagHddV2>();
        // The result is handed back instead of asserted, because several tests expect opening to
        // fail and then go on using the store in that state.
        const HRESULT hr = bag->Init(&bound->proxy, nullptr);
        // Counting starts again after Init, so the calls and ops that a test reads later belong to
        // its own operations and leave out what opening cost.
        bound->device.ResetCounters();
        return hr;
    }
    // A fresh store over the same flash, as the next start of a program sees it.
    HRESULT Reopen()
    {
        // This has to be a copy, since Open destroys the fake that owns the original. It is taken
        // while the old store still lives, so it holds just what has reached the flash; a test
        // with auto-flush off must switch it on again first or its pending changes are missing
        // here.
        const Flash flash = bound->device.flash_;
        bag.reset();
        return Open(flash);
    }
    FakeHiddenDevice& device() { return bound->device; }
    std::wstring Text(int index)
    {
        // The status goes to lastRead so that the text can be compared in one expression. The next
        // call overwrites it, so a test has to check lastRead before reading another property.
        std::wstring text;
        lastRead = bag->GetStringProperty(index, text);
        return text;
    }
    void TearDown() override
    {
        bag.reset();
        bound.reset();
    }

    // Members are destroyed in reverse order, so with the fake declared first the store goes
    // before it even without TearDown.
    std::unique_ptr<BoundFake> bound;
    std::unique_ptr<PropertyBagHddV2> bag;
    HRESULT lastRead = S_OK;
};

} // namespace

// ---- Opening and the format version ----

TEST_F(PropertyBagTest, FirstOpeningOfAnErasedDriveStampsTheVersion)
{
    ASSERT_EQ(Open(ErasedFlash()), S_OK);
    EXPECT_TRUE(bag->IsInitialised());
    // The second opening gets the bytes the first one left, so the version read below comes from
    // the drive. The flag starts as true so that a call which left it alone would be noticed;
    // stamping the version does not count as a change.
    EXPECT_EQ(Reopen(), S_OK);
    EXPECT_EQ(Text(VERSION), L"4;144");
    bool changed = true;
    EXPECT_EQ(bag->GetChangedFlag(VERSION, changed), S_OK);
    EXPECT_FALSE(changed);
}

// The stored version text and what Init must answer to it. The store has to count as initialised
// in exactly the rows that expect S_OK.
struct VersionCase
{
    const char* name;
    const char* stored;
    HRESULT result;
};

class VersionTest : public PropertyBagTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionTest, ChecksTheStoredVersionAndNeverStampsOverIt)
{
    const VersionCase& c = GetParam();
    EXPECT_EQ(Open(StoreOfVersion(c.stored)), c.result) << c.stored;
    EXPECT_EQ(bag->IsInitialised(), c.result == S_OK);
    // A store that is not ours stays as it is on the drive.
    EXPECT_EQ(device().eraseCalls + device().writeCalls, 0);
    // The version stays readable after a refused opening, so a caller can report what it found.
    // Widening it character by character is enough because the rows are plain ASCII.
    EXPECT_EQ(Text(VERSION), std::wstring(c.stored, c.stored + std::strlen(c.stored)));
}

// The number before the semicolon is compared as a number: "12;144" is newer than 4 although its
// first character sorts lower. What follows the semicolon is not checked for digits ("4;abc"
// opens), but a text as short as "4;1" is refused.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         ::testing::Values(VersionCase{"Current", "4;144", S_OK},
                                           VersionCase{"CurrentWithAnyCount", "4;abc", S_OK},
                                           VersionCase{"Older", "3;120", E_STORE_VERSION_OLDER},
                                           VersionCase{"Newer", "5;144", E_STORE_VERSION_NEWER},
                                           VersionCase{"NewerTwoDigits", "12;144", E_STORE_VERSION_NEWER},
                                           VersionCase{"TooShort", "4;1", E_UNEXPECTED},
                                           VersionCase{"ZeroVersion", "0;144", E_UNEXPECTED},
                                           VersionCase{"NotAVersion", "abcdef", E_UNEXPECTED}),
                         tbmtest::CaseName());

TEST_F(PropertyBagTest, CorruptVersionLengthIsDamagedNotNew)
{
    Flash flash = ErasedFlash();
    const unsigned length = SlotTable().Find(VERSION).offset + 1;
    // Low byte first this is 0x1234, or 4660 characters, which is more than a whole sector of 4096
    // bytes. An erased length would mean a new drive to be stamped; this one is neither erased nor
    // possible, so opening has to fail.
    flash[length] = 0x34;
    flash[length + 1] = 0x12;
    EXPECT_EQ(Open(flash), E_UNEXPECTED);
    EXPECT_EQ(device().writeCalls, 0);
}

TEST_F(PropertyBagTest, SectorOneErasedByACutOffSaveOpensRestampedAndNamesWhatItLost)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(bag->SetStringProperty(USER_NUMBER, L"555-0100"), S_OK);       // sector 0
    ASSERT_EQ(bag->SetStringProperty(USER_EMAIL, L"ada@example.org"), S_OK); // sector 1
    ASSERT_EQ(bag->SetStringProperty(DEVICE_ADMINISTRATOR, L"Ada"), S_OK);   // sector 2
    // With the flag cleared here, the true found after the recovery can come only from the
    // recovery itself and not from setting the address above.
    ASSERT_EQ(bag->ClearChangedFlag(USER_EMAIL), S_OK);
    Flash flash = device().flash_;
    // Bytes 4096 to 8191 are sector 1. This takes the e-mail address, the version and both mark
    // bytes at once, so no mark is left to name the sector and its blankness has to give it away.
    std::fill(flash.begin() + 4096, flash.begin() + 8192, std::uint8_t(0xFF));

    ASSERT_EQ(Open(flash), S_OK);
    const std::vector<int>& lost = bag->GetRecoveredProperties();
    EXPECT_NE(std::find(lost.begin(), lost.end(), USER_EMAIL), lost.end());
    // The version was in the lost sector too, but opening stamps it again, so it is not reported
    // as lost.
    EXPECT_EQ(std::find(lost.begin(), lost.end(), VERSION), lost.end());
    for (int index : lost)
        EXPECT_EQ(SlotTable().Find(index).offset / 4096, 1) << "property " << index;
    EXPECT_EQ(Text(VERSION), L"4;144");
    EXPECT_EQ(Text(USER_EMAIL), L"");
    EXPECT_EQ(lastRead, E_PROP_NOT_SET);
    bool changed = false;
    EXPECT_EQ(bag->GetChangedFlag(USER_EMAIL, changed), S_OK);
    // A recovered property is empty but flagged as changed, so a program that looks at the flags
    // learns that this value needs attention.
    EXPECT_TRUE(changed);
    EXPECT_EQ(Text(USER_NUMBER), L"555-0100");
    EXPECT_EQ(Text(DEVICE_ADMINISTRATOR), L"Ada");
    // Written back: the next start finds nothing to recover.
    ASSERT_EQ(Reopen(), S_OK);
    EXPECT_TRUE(bag->GetRecoveredProperties().empty());
    EXPECT_EQ(Text(VERSION), L"4;144");
}

TEST_F(PropertyBagTest, AClosedMarkOfTheEarlierFormatIsCarriedOn)
{
    // Closed at its third step by the earlier format: nothing to recover, and
    // the next erase of sector 2 still finds room after it.
    Flash flash = StoreOfVersion("4;144");
    flash[HiddenStreamHddV2::kBeginMarkOffset] = 0xF8;
    flash[HiddenStreamHddV2::kEndMarkOffset] = 0xF8;
    ASSERT_EQ(Open(flash), S_OK);
    EXPECT_TRUE(bag->GetRecoveredProperties().empty());
    EXPECT_EQ(device().DeviceCalls(), 0);
    // Storing 0 over an erased value just clears bits, which takes one write. Going from 0 to 1
    // needs bits back, and that forces the erase of sector 2.
    ASSERT_EQ(bag->SetIntProperty(PASSWORD_RETRIES_COUNT, 0), S_OK);
    ASSERT_EQ(bag->SetIntProperty(PASSWORD_RETRIES_COUNT, 1), S_OK);
    // Both calls are in this list, the first with its single "W47+1". In the second the end mark
    // moves from step 3 to step 5, and the distance of two names sector 2. After the erase the
    // begin mark moves to step 4 while the chunk is written back, then to step 5, which closes the
    // mark.
    EXPECT_EQ(device().ops, (std::vector<std::string>{"W47+1", "W24+1", "E2+1", "W25+1", "W47+1", "W25+1"}));
    EXPECT_EQ(device().flash_[HiddenStreamHddV2::kBeginMarkOffset], TriStateByte::ByteAt(5));
}

TEST_F(PropertyBagTest, AfterAVersionMismatchOnlyTheVersionIsReadable)
{
    ASSERT_EQ(Open(StoreOfVersion("5;144")), E_STORE_VERSION_NEWER);
    std::uint8_t byte = 0;
    std::uint32_t size = 1;
    EXPECT_EQ(bag->GetProperty(OSS_ENABLED, size, &byte), E_INIT_PROPBAG);
    EXPECT_EQ(bag->SetStringProperty(OSS_ENABLED, L"true"), E_INIT_PROPBAG);
    // The drive was read before the version was refused, so the stream underneath stays open. That
    // is why a second Init is turned away and why the version can still be read; another attempt
    // needs a new store.
    EXPECT_EQ(bag->Init(&bound->proxy, nullptr), E_HIDDENSTREAM_ALREADY_INITIALIZED);
    EXPECT_EQ(Text(VERSION), L"5;144");
}

TEST_F(PropertyBagTest, NothingIsWrittenBeforeInit)
{
    BoundFake fake;
    fake.device.failRead = true;
    PropertyBagHddV2 closed;
    ASSERT_EQ(closed.Init(&fake.proxy, nullptr), E_HIDDENSTREAM_READ);
    EXPECT_EQ(closed.SetChangedFlag(OSS_ENABLED, true), E_INIT_PROPBAG);
    EXPECT_EQ(closed.ClearChangedFlag(OSS_ENABLED), E_INIT_PROPBAG);
    EXPECT_FALSE(closed.DeleteProperty(OSS_ENABLED));
    EXPECT_EQ(closed.SetStringProperty(VERSION, L"4;144"), E_INIT_PROPBAG);
    // Switching auto-flush works on a closed store, while the calls above that would change a
    // value are refused.
    EXPECT_EQ(closed.SetAutoFlush(false), S_OK);
    EXPECT_EQ(closed.SetAutoFlush(true), S_OK); // nothing can be pending before the drive was read
    bool owned = true;
    EXPECT_EQ(closed.IsOwnerTLX(OSS_ENABLED, owned), S_OK);
    EXPECT_FALSE(owned);
    EXPECT_EQ(fake.device.eraseCalls + fake.device.writeCalls, 0);
    // Exempt and slotless indexes answer as always.
    EXPECT_EQ(closed.SetChangedFlag(VERSION, true), S_OK);
    EXPECT_EQ(closed.SetChangedFlag(20, true), S_OK);
    EXPECT_TRUE(closed.DeleteProperty(135));
}

TEST_F(PropertyBagTest, ProgressTextsWhileOpeningAndWriting)
{
    // The callback captures nothing, so it can reach the list only if that is static. A static
    // list outlives the test, hence the clearing before use when tests are repeated in one
    // process.
    static std::vector<std::wstring> texts;
    texts.clear();
    BoundFake fake(StoreOfVersion("4;144"));
    PropertyBagHddV2 store;
    ASSERT_EQ(store.Init(&fake.proxy, [](const wchar_t* text) { texts.push_back(text); }), S_OK);
    ASSERT_EQ(store.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"Reading properties...", L"Validating Device Security. Please Wait...",
                         L"Set configuration (property 14)...", L"Saving properties..."}));
}

// ---- Typed access ----

struct IntCase
{
    const char* name;
    int value;
    HRESULT set;
    HRESULT get;
    int read;
};

class IntPropertyTest : public PropertyBagTest, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(IntPropertyTest, ReadsBackWhatWasWrittenOrRefusesIt)
{
    const IntCase& c = GetParam();
    ASSERT_EQ(Open(), S_OK);
    // A known value goes in first, so that a refused one can be shown to leave it alone and not
    // merely to fail.
    ASSERT_EQ(bag->SetIntProperty(OSS_REFRESH_RATE, 120), S_OK);
    EXPECT_EQ(bag->SetIntProperty(OSS_REFRESH_RATE, c.value), c.set) << c.value;
    ASSERT_EQ(Reopen(), S_OK);
    int value = 0;
    EXPECT_EQ(bag->GetIntProperty(OSS_REFRESH_RATE, value), c.get) << c.value;
    if (c.get == S_OK)
    {
        EXPECT_EQ(value, c.read) << c.value;
    }
}

// 65,533 to 65,535 are the encoding's markers: refused, the old value stays.
INSTANTIATE_TEST_SUITE_P(Values, IntPropertyTest,
                         ::testing::Values(IntCase{"Zero", 0, S_OK, S_OK, 0},
                                           IntCase{"One", 1, S_OK, S_OK, 1},
                                           IntCase{"LargestShort", 65532, S_OK, S_OK, 65532},
                                           IntCase{"MinusOne", -1, S_OK, S_OK, -1},
                                           IntCase{"LargestLong", 0x0FFFFFFF, S_OK, S_OK, 0x0FFFFFFF},
                                           IntCase{"Marker65533", 65533, E_PARAM_RANGE, S_OK, 120},
                                           IntCase{"Marker65534", 65534, E_PARAM_RANGE, S_OK, 120},
                                           IntCase{"Marker65535", 65535, E_PARAM_RANGE, S_OK, 120},
                                           IntCase{"AboveTheShortRange", 70000, E_PARAM_RANGE, S_OK, 120},
                                           IntCase{"MinusTwo", -2, E_PARAM_RANGE, S_OK, 120}),
                         tbmtest::CaseName());

TEST_F(PropertyBagTest, RawAndBlobReads)
{
    ASSERT_EQ(Open(), S_OK);
    std::uint8_t raw[40];
    std::uint32_t size = 32;
    EXPECT_EQ(bag->GetProperty(110, size, raw), E_PROP_NOT_SET);
    // The buffer was not initialised, so the 0xFF comes from the call: reading an unset property
    // fails but still fills in the erased bytes.
    EXPECT_EQ(raw[0], 0xFF);
    std::uint8_t value[32];
    for (int i = 0; i < 32; ++i)
        value[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(bag->SetProperty(110, 33, value), E_PROP_OVERFLOW);
    ASSERT_EQ(bag->SetProperty(110, 32, value), S_OK);
    // Asking for more than the value holds never reads the next property's bytes.
    size = 40;
    EXPECT_EQ(bag->GetProperty(110, size, raw), S_OK);
    EXPECT_EQ(std::memcmp(raw, value, 32), 0);
    // The slot holds 32 bytes and the caller asked for 40. The value is copied and the byte after
    // it is filled with 0xFF.
    EXPECT_EQ(raw[32], 0xFF);

    // Zeros and an 0xFF inside the value show that its end comes from the stored length and not
    // from a terminator or an erased byte.
    const std::uint8_t blob[] = {0, 1, 2, 0, 0xFF};
    ASSERT_EQ(bag->SetProperty(NR_ITERATIONS_SEQUANCE, sizeof(blob), blob), S_OK);
    std::uint8_t out[8] = {};
    size = 4;
    EXPECT_EQ(bag->GetProperty(NR_ITERATIONS_SEQUANCE, size, out), E_PROP_OVERFLOW);
    // With too little room the size stays as the caller gave it, so it does not tell how much is
    // needed. GetStringPropertyW differs and reports the needed length.
    EXPECT_EQ(size, 4u);
    size = sizeof(out);
    EXPECT_EQ(bag->GetProperty(NR_ITERATIONS_SEQUANCE, size, out), S_OK);
    EXPECT_EQ(size, sizeof(blob));
    EXPECT_EQ(std::memcmp(out, blob, sizeof(blob)), 0);
}

TEST_F(PropertyBagTest, IndexesWithoutSlot)
{
    ASSERT_EQ(Open(), S_OK);
    std::wstring text;
    // The code for an index without a slot depends on the call: 133 is out of range as text but
    // not set as raw data, and writing 200 gives not set where writing 133 gives out of range.
    // Callers should not rely on one common code.
    EXPECT_EQ(bag->GetStringProperty(133, text), E_PARAM_RANGE);
    std::uint8_t byte = 0;
    std::uint32_t size = 1;
    EXPECT_EQ(bag->GetProperty(133, size, &byte), E_PROP_NOT_SET);
    EXPECT_EQ(bag->SetProperty(133, 1, &byte), E_PARAM_RANGE);
    EXPECT_EQ(bag->SetProperty(200, 1, &byte), E_PROP_NOT_SET);
    EXPECT_EQ(bag->SetStringProperty(144, L"x"), E_PARAM_RANGE);
    EXPECT_EQ(device().DeviceCalls(), 0);
}

// ---- Text access ----

TEST_F(PropertyBagTest, TooLongTextChangesNeitherValueNorFlag)
{
    for (bool autoFlush : {true, false})
    {
        ASSERT_EQ(Open(), S_OK);
        ASSERT_EQ(bag->SetStringProperty(USER_EMAIL, L"old@example.org"), S_OK);
        // Cleared so that the flag found at the end belongs to the write of 50 characters, the
        // longest that fits, and not to this first address.
        ASSERT_EQ(bag->ClearChangedFlag(USER_EMAIL), S_OK);
        ASSERT_EQ(bag->SetAutoFlush(autoFlush), S_OK);
        EXPECT_EQ(bag->SetStringProperty(USER_EMAIL, std::wstring(51, L'a')), E_PROP_OVERFLOW);
        EXPECT_EQ(bag->SetStringProperty(USER_EMAIL, std::wstring(50, L'b')), S_OK);
        EXPECT_EQ(bag->SetStringProperty(USER_EMAIL, std::wstring(51, L'c')), E_PROP_OVERFLOW);
        // Switching on sends what is pending. In the round with auto-flush off, Reopen would
        // otherwise copy a flash without the new text.
        EXPECT_EQ(bag->SetAutoFlush(true), S_OK);
        EXPECT_EQ(Reopen(), S_OK);
        EXPECT_EQ(Text(USER_EMAIL), std::wstring(50, L'b'));
        bool changed = false;
        EXPECT_EQ(bag->GetChangedFlag(USER_EMAIL, changed), S_OK);
        EXPECT_TRUE(changed);
    }
}

TEST_F(PropertyBagTest, TextIsLatinOneAndRefusesWhatItCannotHold)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(bag->SetStringProperty(DEVICE_ADMINISTRATOR, L"J\u00FCrgen"), S_OK);
    // The text starts three bytes into the slot, so this is its second character. It takes one
    // byte, 0xFC, where UTF-8 would need two.
    EXPECT_EQ(device().flash_[SlotTable().Find(DEVICE_ADMINISTRATOR).offset + 4], 0xFC);
    device().ResetCounters();
    // U+0141 would be stored as its low byte, 'A': refused, the old name stays.
    EXPECT_EQ(bag->SetStringProperty(DEVICE_ADMINISTRATOR, L"\u0141ukasz"), E_INVALIDARG);
    EXPECT_EQ(device().DeviceCalls(), 0);
    ASSERT_EQ(Reopen(), S_OK);
    EXPECT_EQ(Text(DEVICE_ADMINISTRATOR), L"J\u00FCrgen");
    std::wstring empty;
    EXPECT_EQ(bag->GetStringProperty(USER_COMMENTS, empty), E_PROP_NOT_SET);
}

TEST_F(PropertyBagTest, BoolText)
{
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(bag->SetStringProperty(OSS_ENABLED, L"True"), E_INVALIDARG);
    std::wstring text = L"untouched";
    EXPECT_EQ(bag->GetBoolPropertyAsString(OSS_ENABLED, text), E_PROP_NOT_SET);
    // A failed read leaves the caller's text as it was, so the status has to be checked before the
    // text is used.
    EXPECT_EQ(text, L"untouched");
    ASSERT_EQ(bag->SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    ASSERT_EQ(bag->SetStringProperty(OSS_ENABLED, L"false"), S_OK);
    EXPECT_EQ(Text(OSS_ENABLED), L"false");
    EXPECT_EQ(bag->SetBoolProperty(USER_EMAIL, L"true"), E_INVALIDARG);
}

TEST_F(PropertyBagTest, EnumText)
{
    ASSERT_EQ(Open(), S_OK);
    // What an unset choice reads as depends on the property: this one gives its default with S_OK,
    // MP_SOURCE an empty text with S_OK, and the other two report that they are not set.
    EXPECT_EQ(Text(IS_PASS_SET), L"DEFAULT_PASS");
    EXPECT_EQ(lastRead, S_OK);
    ASSERT_EQ(bag->SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    // Choices are stored inverted in the low four bits, as 0xF0 | (15 - code), so 0xFD is code 2.
    // Code 0 would be 0xFF, the same as an erased byte.
    EXPECT_EQ(device().flash_[SlotTable().Find(IS_PASS_SET).offset + 1], 0xFD);
    EXPECT_EQ(Text(IS_PASS_SET), L"USER_PASS");

    EXPECT_EQ(Text(ANTIVIRUS_STATUS), L"");
    EXPECT_EQ(lastRead, E_PROP_NOT_SET);
    EXPECT_EQ(Text(MP_SOURCE), L"");
    EXPECT_EQ(lastRead, S_OK);
    Text(ACCESS_CONTROL_LIST_TYPE);
    EXPECT_EQ(lastRead, E_PROP_NOT_SET);

    // Order and separators of the input do not matter. The text read back is rebuilt from the
    // stored code, so it can differ from the text that was set.
    for (const wchar_t* text : {L"mac and ip range", L"ip range, mac"})
    {
        ASSERT_EQ(bag->SetStringProperty(ACCESS_CONTROL_BASED_TYPE, text), S_OK);
        EXPECT_EQ(Text(ACCESS_CONTROL_BASED_TYPE), L"ip range|mac");
    }
    EXPECT_EQ(bag->SetStringProperty(ACCESS_CONTROL_LIST_TYPE, L"grey list"), E_INVALIDARG);
    ASSERT_EQ(bag->SetStringProperty(MP_SOURCE, L""), S_OK);
    EXPECT_EQ(Text(MP_SOURCE), L"");
    EXPECT_EQ(lastRead, S_OK);
    ASSERT_EQ(bag->SetStringProperty(MP_SOURCE, L"TRMC"), S_OK);
    EXPECT_EQ(Text(MP_SOURCE), L"TRMC");
}

TEST_F(PropertyBagTest, EnumTextsWithoutAStoredFormAreRefused)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(bag->SetStringProperty(ACCESS_CONTROL_BASED_TYPE, L"domain"), S_OK);
    ASSERT_EQ(bag->SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    device().ResetCounters();
    // None of the three words: code 0, which would read back as not set.
    EXPECT_EQ(bag->SetStringProperty(ACCESS_CONTROL_BASED_TYPE, L"everything"), E_INVALIDARG);
    // NO_PASS is code 0 too: stored it would read back as DEFAULT_PASS or fail.
    EXPECT_EQ(bag->SetStringProperty(IS_PASS_SET, L"NO_PASS"), E_INVALIDARG);
    // Four bits hold codes 0 to 15, so 16 is the first that has no stored form.
    const std::uint8_t tooBig = 16;
    EXPECT_EQ(bag->SetProperty(ACCESS_CONTROL_LIST_TYPE, 1, &tooBig), E_PARAM_RANGE);
    EXPECT_EQ(device().DeviceCalls(), 0);
    ASSERT_EQ(Reopen(), S_OK);
    EXPECT_EQ(Text(ACCESS_CONTROL_BASED_TYPE), L"domain");
    EXPECT_EQ(Text(IS_PASS_SET), L"MASTER_AND_USER");
}

TEST_F(PropertyBagTest, StoredEnumCodeOutsideItsTableIsUnexpected)
{
    Flash flash = StoreOfVersion("4;144");
    // Code 5 becomes 0xF0 | 10, or 0xFA. It fits the four bits but has no text in this property's
    // table. Opening does not look at such values, so the error appears when the property is read.
    flash[SlotTable().Find(ACCESS_CONTROL_LIST_TYPE).offset + 1] = 0xF0 | (15 - 5);
    ASSERT_EQ(Open(flash), S_OK);
    Text(ACCESS_CONTROL_LIST_TYPE);
    EXPECT_EQ(lastRead, E_UNEXPECTED);
}

TEST_F(PropertyBagTest, WideTextReadsAndListsAsWideData)
{
    ASSERT_EQ(Open(), S_OK);
    const std::wstring list = L"10.0.0.0-10.0.0.255";
    // The size counts characters and not bytes: 19 for this range, whatever the width of wchar_t.
    ASSERT_EQ(
        bag->SetPropertyW(ACCESS_CONTROL_IP_LIST, static_cast<std::uint32_t>(list.size()), list.c_str()),
        S_OK);
    std::wstring read;
    EXPECT_EQ(bag->GetListProperty(ACCESS_CONTROL_IP_LIST, read), S_OK);
    EXPECT_EQ(read, list);

    ASSERT_EQ(bag->SetStringProperty(USER_NUMBER, L"12345"), S_OK);
    wchar_t buffer[8];
    // The filler shows how far a read wrote. After the exact fit the sixth character must still be
    // '#'.
    std::wmemset(buffer, L'#', 8);
    std::uint32_t size = 5;
    EXPECT_EQ(bag->GetStringPropertyW(USER_NUMBER, size, buffer), S_OK);
    EXPECT_EQ(std::wstring(buffer, 6), L"12345#"); // exactly full: no terminator
    size = 4;
    EXPECT_EQ(bag->GetStringPropertyW(USER_NUMBER, size, buffer), E_PROP_OVERFLOW);
    // The size now holds the needed length, so a caller can enlarge its buffer and ask again. It
    // does not include a terminator, which is added only when there is room left.
    EXPECT_EQ(size, 5u);
    size = 8;
    EXPECT_EQ(bag->GetStringPropertyW(USER_NUMBER, size, buffer), S_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::wstring(buffer), L"12345");
}

// ---- Changed flags, deletion, ownership ----

TEST_F(PropertyBagTest, ChangedFlags)
{
    ASSERT_EQ(Open(), S_OK);
    bool changed = true;
    EXPECT_EQ(bag->GetChangedFlag(OSS_ENABLED, changed), E_PROP_NOT_SET);
    ASSERT_EQ(bag->SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    EXPECT_EQ(bag->GetChangedFlag(OSS_ENABLED, changed), S_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(bag->ClearChangedFlag(OSS_ENABLED), S_OK);
    EXPECT_EQ(bag->GetChangedFlag(OSS_ENABLED, changed), S_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(bag->GetChangedFlag(133, changed), S_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(bag->SetChangedFlag(200, true), E_PARAM_RANGE);
}

TEST_F(PropertyBagTest, ClearChangedFlagsStopsAtTheFirstFailureAndStillFlushesInOneGo)
{
    ASSERT_EQ(Open(), S_OK);
    for (int index : {OSS_ENABLED, RESET_SHOW, LANG_INDEX})
        ASSERT_EQ(bag->SetIntProperty(index, 1), S_OK);
    device().ResetCounters();
    // Index 200 is out of range and stops the run at the third entry: the two before it are
    // cleared, and LANG_INDEX after it keeps its flag.
    const int list[] = {OSS_ENABLED, RESET_SHOW, 200, LANG_INDEX};
    EXPECT_EQ(bag->ClearChangedFlags(list, 4), E_PARAM_RANGE);
    // Reopening sees just what is on the flash, so the cleared flags below show that the flush
    // took place although the call reported an error.
    ASSERT_EQ(Reopen(), S_OK);
    bool changed = true;
    for (int index : {OSS_ENABLED, RESET_SHOW})
    {
        EXPECT_EQ(bag->GetChangedFlag(index, changed), S_OK);
        EXPECT_FALSE(changed) << index;
    }
    EXPECT_EQ(bag->GetChangedFlag(LANG_INDEX, changed), S_OK);
    EXPECT_TRUE(changed);
}

TEST_F(PropertyBagTest, DeletePropertyReportsAFailedFlushAndFinishesLater)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(bag->SetStringProperty(USER_NUMBER, L"555-0100"), S_OK);
    // The very next device call fails, and just that one; the flush further down succeeds without
    // anything being reset.
    device().callsUntilFailure = 0;
    EXPECT_FALSE(bag->DeleteProperty(USER_NUMBER));
    Text(USER_NUMBER);
    EXPECT_EQ(lastRead, E_PROP_NOT_SET); // the image already has it deleted
    // Going off and on again is a way to force a flush without changing a value, because switching
    // on sends everything pending.
    EXPECT_EQ(bag->SetAutoFlush(false), S_OK);
    EXPECT_EQ(bag->SetAutoFlush(true), S_OK); // the next flush carries the deletion
    ASSERT_EQ(Reopen(), S_OK);
    Text(USER_NUMBER);
    EXPECT_EQ(lastRead, E_PROP_NOT_SET);
    bool changed = true;
    EXPECT_EQ(bag->GetChangedFlag(USER_NUMBER, changed), E_PROP_NOT_SET);
    // Deleting a property that is not set counts as success and costs no device call.
    EXPECT_TRUE(bag->DeleteProperty(USER_NUMBER));
    EXPECT_EQ(device().DeviceCalls(), 0); // nothing left to delete
}

TEST_F(PropertyBagTest, AFailedFlushDoesNotSwitchAutoFlushOff)
{
    ASSERT_EQ(Open(), S_OK);
    device().callsUntilFailure = 0;
    EXPECT_EQ(bag->SetStringProperty(OSS_ENABLED, L"true"), E_HIDDENSTREAM_WRITE);
    EXPECT_TRUE(bag->IsAutoFlush());
    // The next write goes out at once, and takes the earlier value along.
    EXPECT_EQ(bag->SetStringProperty(RESET_SHOW, L"true"), S_OK);
    ASSERT_EQ(Reopen(), S_OK);
    EXPECT_EQ(Text(OSS_ENABLED), L"true");
    EXPECT_EQ(Text(RESET_SHOW), L"true");
}

TEST_F(PropertyBagTest, OwnerTable)
{
    Flash flash = StoreOfVersion("4;144");
    // The table has one byte per property index, behind the slot's leading byte, so the owner of
    // property n stands at offset + 1 + n.
    const unsigned table = SlotTable().Find(propertiesOwner).offset + 1;
    flash[table + OSS_ENABLED] = 0xFE; // true
    flash[table + RESET_SHOW] = 0xFC;  // false
    flash[table + LANG_INDEX] = 0xF5;  // not a tri-state code
    ASSERT_EQ(Open(flash), S_OK);
    const struct
    {
        int index;
        bool owned;
    } cases[] = {{OSS_ENABLED, true}, {RESET_SHOW, false}, {LANG_INDEX, false}, {143, false}, {500, false}};
    for (const auto& c : cases)
    {
        // Starting from the opposite answer shows that the call sets the result itself. Unreadable
        // codes and indexes beyond the table give "not owned" with S_OK and not an error.
        bool owned = !c.owned;
        EXPECT_EQ(bag->IsOwnerTLX(c.index, owned), S_OK);
        EXPECT_EQ(owned, c.owned) << c.index;
    }
    EXPECT_EQ(bag->DumpPropertiesOwner(), S_OK);
}

// ---- Cost on the flash ----

TEST_F(PropertyBagTest, ABoolChangeCostsOneChunkAndNoErase)
{
    ASSERT_EQ(Open(), S_OK);
    // The first value also sets the changed flag, so the rounds below pay for the value alone.
    ASSERT_EQ(bag->SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    // False is reached by clearing a bit, 0xFE to 0xFC. Going back to 0xFE would need an erase, so
    // the next true has to be a further byte with fewer bits set, and each change uses up part of
    // the byte.
    for (const wchar_t* value : {L"false", L"true", L"false"})
    {
        device().ResetCounters();
        ASSERT_EQ(bag->SetStringProperty(OSS_ENABLED, value), S_OK);
        EXPECT_EQ(device().sectorsErased, 0);
        EXPECT_EQ(device().chunksWritten, 1);
        EXPECT_EQ(device().writeCalls, 1);
    }
}

TEST_F(PropertyBagTest, ManyChangesWithAutoFlushOffGoOutInOneFlush)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(bag->SetAutoFlush(false), S_OK);
    ASSERT_EQ(bag->SetStringProperty(USER_EMAIL, L"someone@example.org"), S_OK);
    ASSERT_EQ(bag->SetIntProperty(LANG_INDEX, 2), S_OK);
    ASSERT_EQ(bag->SetStringProperty(SUPPRESS_POPUP, L"true"), S_OK);
    EXPECT_EQ(device().DeviceCalls(), 0);
    ASSERT_EQ(bag->SetAutoFlush(true), S_OK);
    // The three slots were erased before, so their new values just clear bits and no sector has to
    // be erased.
    EXPECT_EQ(device().sectorsErased, 0);
    ASSERT_EQ(Reopen(), S_OK);
    EXPECT_EQ(Text(USER_EMAIL), L"someone@example.org");
    int lang = 0;
    EXPECT_EQ(bag->GetIntProperty(LANG_INDEX, lang), S_OK);
    EXPECT_EQ(lang, 2);
    EXPECT_EQ(Text(SUPPRESS_POPUP), L"true");
}
