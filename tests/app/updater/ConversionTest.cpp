// The conversion of an older settings store on a simulated drive, through the
// loaded device library: the older area laid on the drive, the current store
// refusing it as older, the conversion, and a fresh process that reads the
// current store back.
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "CustomMessageBox.h"
#include "ErrorLogging.h"
#include "LegacyArea.h"
#include "LibraryDrive.h"
#include "LogCapture.h"
#include "LegacyPropertyLayout.h"
#include "PropertyBagHddV2.h"
#include "SlotTable.h"
#include "StoreResults.h"
#include "UpgradeToPropertyBagHddV2.h"
#include "platform/Clock.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace updatertest;

namespace
{

const char* const kSerial = "SIMLEGACY01";
const char* const kDumpVariable = "TBM_CONVERSION_DUMP";

struct Value
{
    HRESULT hr = S_OK;
    std::string text;
};
using Dump = std::map<int, Value>;

std::string Hex(const std::uint8_t* bytes, std::uint32_t size)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(size)).toHex().toStdString();
}

// Every property with a slot, as the current store reads it.
Dump DumpStore(PropertyBagHddV2& bag)
{
    Dump dump;
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
    {
        const SlotDescriptor& slot = SlotTable().Find(index);
        if (!SlotTable::HasSlot(slot))
            continue;
        Value value;
        switch (slot.kind)
        {
        case SlotKind::UInt16:
        {
            int number = 0;
            value.hr = bag.GetIntProperty(index, number);
            value.text = std::to_string(number);
            break;
        }
        case SlotKind::Blob:
        case SlotKind::Raw:
        {
            std::vector<std::uint8_t> buffer(slot.size);
            std::uint32_t size = slot.kind == SlotKind::Raw ? slot.size - 1u : slot.size - 3u;
            value.hr = bag.GetProperty(index, size, buffer.data());
            value.text = Hex(buffer.data(), size);
            break;
        }
        default:
        {
            std::wstring text;
            value.hr = bag.GetStringProperty(index, text);
            value.text = QString::fromStdWString(text).toStdString();
            break;
        }
        }
        dump[index] = value;
    }
    return dump;
}

// The reading side, in a process of its own: opens the store through the
// library and writes what it reads to the file the parent names.
class ReadBack : public ::testing::Test
{
public:
    void TestBody() override
    {
        std::ofstream out(std::getenv(kDumpVariable));
        LibraryProxy library;
        ASSERT_TRUE(library.Open());
        PropertyBagHddV2 bag;
        const HRESULT hr = bag.Init(&library.proxy, nullptr);
        out << "init " << static_cast<std::uint32_t>(hr) << "\n";
        if (FAILED(hr))
            return;
        for (const auto& [index, value] : DumpStore(bag))
            out << index << ' ' << static_cast<std::uint32_t>(value.hr) << ' ' << value.text << "\n";
    }
};

[[maybe_unused]] const bool readBackRegistered =
    std::getenv(kDumpVariable) != nullptr &&
    ::testing::RegisterTest("ConversionTest", "ReadBack", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new ReadBack; }) != nullptr;

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive(kSerial));
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
    }

    // Lays the older area on the drive, opens the current store (which finds
    // it older), and converts; answers the conversion's result.
    HRESULT Convert(const LegacyArea& area, const std::string& faults = std::string())
    {
        HRESULT hr = E_FAIL;
        std::uint64_t atReturn = 0;
        {
            hr = ConvertWith(area, faults, atReturn);
        }
        commandsAfterReturn = sim::drive::status(kSerial)->commands - atReturn;
        return hr;
    }

    HRESULT ConvertWith(const LegacyArea& area, const std::string& faults, std::uint64_t& atReturn)
    {
        LibraryProxy library;
        EXPECT_TRUE(library.Open());
        EXPECT_TRUE(StatusOk(library.proxy.WriteHidden(area.bytes.data(), 48, 0)));
        PropertyBagHddV2 bag;
        EXPECT_EQ(bag.Init(&library.proxy, nullptr), E_STORE_VERSION_OLDER);
        bag.MarkInitialised();
        if (!faults.empty())
        {
            EXPECT_TRUE(sim::drive::setFaults(kSerial, faults));
        }
        const HRESULT hr = UpgradeToPropertyBagHddV2(bag, &library.proxy);
        atReturn = sim::drive::status(kSerial)->commands;
        return hr;
    }

    // Opens the drive's store in a fresh process; "init" holds its result.
    Dump ReadBackElsewhere(HRESULT* init)
    {
        const QString dumpPath = QDir(scratch.path()).filePath("dump.txt");
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromUtf8(sim::kRootVariable), QString::fromStdString(world.root()));
        environment.insert(QString::fromUtf8(kDumpVariable), dumpPath);
        reader.setProcessEnvironment(environment);
        reader.setProcessChannelMode(QProcess::MergedChannels);
        reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ConversionTest.ReadBack"});
        EXPECT_TRUE(reader.waitForFinished(120000));
        const QString output = QString::fromUtf8(reader.readAll());
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        Dump dump;
        std::ifstream in(dumpPath.toStdString());
        std::string word;
        std::uint32_t code = 0;
        in >> word >> code;
        *init = static_cast<HRESULT>(code);
        for (std::string line; std::getline(in, line);)
        {
            std::istringstream fields(line);
            int index = 0;
            if (!(fields >> index >> code))
                continue;
            std::string text;
            std::getline(fields, text);
            dump[index] = {static_cast<HRESULT>(code), text.empty() ? text : text.substr(1)};
        }
        return dump;
    }

    tbmtest::SimWorld world;
    QTemporaryDir scratch;
    // Commands the drive received after the conversion returned (the store's end included).
    std::uint64_t commandsAfterReturn = 0;
};

void ExpectValue(const Dump& dump, int index, const std::string& text)
{
    const auto it = dump.find(index);
    ASSERT_NE(it, dump.end()) << index;
    EXPECT_EQ(static_cast<std::uint32_t>(it->second.hr), 0u) << "index " << index;
    EXPECT_EQ(it->second.text, text) << "index " << index;
}

void ExpectNotSet(const Dump& dump, int index)
{
    const auto it = dump.find(index);
    ASSERT_NE(it, dump.end()) << index;
    EXPECT_EQ(static_cast<std::uint32_t>(it->second.hr), static_cast<std::uint32_t>(E_PROP_NOT_SET))
        << "index " << index << " holds " << it->second.text;
}

TEST_F(ConversionTest, EveryGroupArrivesInTheCurrentStore)
{
    LogCapture log;
    std::string history(300, 'h');
    history[5632 - 5406] = '\0'; // where the history crosses into the next sector
    std::string owners(200, '\xFF');
    owners[0] = '\xFE';
    owners[14] = '\xFE';
    LegacyArea area;
    area.OlderVersion()
        .Number(90, 3)      // PASSWORD_RETRIES_COUNT
        .Number(94, 120)    // OSS_REFRESH_RATE
        .Number(112, 70000) // PASSWORD_MAX_RETRIES: more than the current store takes
        .Number(120, 5000)  // id 63
        .Byte(51, 9)        // PASSWORD_MIN_LENGTH
        .Flag(2, true)      // OSS_ENABLED
        .Flag(10, false)    // UNMOUNT_LOG_OFF
        .Byte(12, 3)        // OSS_IS_STOLEN: neither true nor false
        .Byte(70, 2)        // IS_PASS_SET: USER_PASS
        .Byte(71, 5)        // ACCESS_CONTROL_BASED_TYPE: ip range|mac
        .Byte(73, 9)        // EXCEED_PASS_ACTION: outside its table
        .Byte(75, 3)        // MP_SOURCE: TRMC
        .Text(6006, "trmc.example:443")
        .Text(11700, "Ren\xE9")
        .Text(11494, "proxy.example:8080|HTTP|user|s3cret")
        .Text(5404, history)
        .Raw(5758, owners)
        .Raw(5726, std::string(32, '\x42')) // id 110
        .Text(200, "CERTIFICATE")           // id 3: not carried over
        .Text(6000, "pw");                  // id 13: not carried over
    ASSERT_EQ(Convert(area), S_OK);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());

    HRESULT init = E_FAIL;
    const Dump dump = ReadBackElsewhere(&init);
    ASSERT_EQ(init, S_OK);
    ExpectValue(dump, PASSWORD_RETRIES_COUNT, "3");
    ExpectValue(dump, OSS_REFRESH_RATE, "120");
    ExpectValue(dump, 63, "5000");
    ExpectValue(dump, PASSWORD_MIN_LENGTH, "9");
    ExpectValue(dump, OSS_ENABLED, "true");
    ExpectValue(dump, UNMOUNT_LOG_OFF, "false");
    ExpectValue(dump, IS_PASS_SET, "USER_PASS");
    ExpectValue(dump, ACCESS_CONTROL_BASED_TYPE, "ip range|mac");
    ExpectValue(dump, MP_SOURCE, "TRMC");
    ExpectValue(dump, TRMC_URL, "trmc.example:443");
    ExpectValue(dump, DEVICE_ADMINISTRATOR, "Ren\xC3\xA9");
    ExpectValue(dump, PROXY_SETTINGS, "proxy.example:8080|HTTP|user|s3cret");
    ExpectValue(dump, NR_ITERATIONS_SEQUANCE, QByteArray::fromStdString(history).toHex().toStdString());
    ExpectValue(dump, propertiesOwner, QByteArray::fromStdString(owners).toHex().toStdString());
    ExpectValue(dump, 110, QByteArray(32, '\x42').toHex().toStdString());
    ExpectValue(dump, VERSION, "4;144");
    // Refused by the current store, unreadable, and not carried over: reset.
    ExpectNotSet(dump, PASSWORD_MAX_RETRIES);
    ExpectNotSet(dump, OSS_IS_STOLEN);
    ExpectNotSet(dump, EXCEED_PASS_ACTION);
    ExpectNotSet(dump, OSS_CLIENT_CERTIFICATE);
    ExpectNotSet(dump, OSS_CERTIFICATE_PASSWORD);
    ExpectNotSet(dump, LANG_INDEX);

    const QByteArray text = log.Text();
    EXPECT_FALSE(text.contains("s3cret")) << "the proxy password reached the log";
    EXPECT_TRUE(text.contains("legacy GetStringProperty index: 130. value: ********. HRESULT"));
    EXPECT_TRUE(text.contains("index: 55 reset, the current store refused its value"));
    EXPECT_TRUE(text.contains("index: 70 reset, its legacy value cannot be read"));
}

TEST_F(ConversionTest, AnEmptyOlderStoreResetsEverythingButFourWords)
{
    ASSERT_EQ(Convert(LegacyArea().OlderVersion()), S_OK);
    HRESULT init = E_FAIL;
    const Dump dump = ReadBackElsewhere(&init);
    ASSERT_EQ(init, S_OK);
    ExpectValue(dump, IS_PASS_SET, "DEFAULT_PASS");
    ExpectValue(dump, VERSION, "4;144");
    for (int index : {MP_SOURCE, OSS_SOURCE, PROXY_SOURCE})
        ExpectValue(dump, index, "");
    for (const auto& [index, value] : dump)
    {
        if (index == IS_PASS_SET || index == VERSION || index == MP_SOURCE || index == OSS_SOURCE ||
            index == PROXY_SOURCE)
            continue;
        EXPECT_EQ(static_cast<std::uint32_t>(value.hr), static_cast<std::uint32_t>(E_PROP_NOT_SET))
            << "index " << index << " holds " << value.text;
    }
}

TEST_F(ConversionTest, AConvertedStoreIsNotTakenForAnOlderOneAgain)
{
    ASSERT_EQ(Convert(LegacyArea().OlderVersion().Number(94, 120)), S_OK);
    LibraryProxy library;
    ASSERT_TRUE(library.Open());
    PropertyBagHddV2 bag;
    EXPECT_EQ(bag.Init(&library.proxy, nullptr), S_OK);
    int rate = 0;
    EXPECT_EQ(bag.GetIntProperty(OSS_REFRESH_RATE, rate), S_OK);
    EXPECT_EQ(rate, 120);
}

// A drive that refuses a command of the final flush (its first, one amid the
// chunk writes, its last of 12): the user is told, the failure is returned,
// and no later open reads a value nobody wrote.
class ConversionRefusedTest : public ConversionTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ConversionRefusedTest, AFailedFlushReachesTheDriveNoFurther)
{
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    const LegacyArea area = LegacyArea().OlderVersion().Number(94, 120).Text(6006, "trmc.example:443");
    EXPECT_EQ(Convert(area, "refuse=" + std::to_string(GetParam())), E_HIDDENSTREAM_WRITE);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Attention!");
    EXPECT_EQ(boxes[0].text, "Hidden version 4 conversion failed!");
    EXPECT_EQ(boxes[0].icon, CustomMessageBox::Critical);
    EXPECT_EQ(commandsAfterReturn, 0u) << "the failed conversion still reached the drive";
    if (GetParam() == 1)
    {
        EXPECT_EQ(sim::drive::readHidden(kSerial).value_or(""),
                  std::string(reinterpret_cast<const char*>(area.bytes.data()), area.bytes.size()))
            << "nothing was written, so the drive keeps its older bytes";
    }

    // Whatever a later open makes of the drive, it reads only what the
    // conversion wrote: refused as older or damaged, or the converted values.
    HRESULT init = E_FAIL;
    const Dump dump = ReadBackElsewhere(&init);
    if (init == E_STORE_VERSION_OLDER)
    {
        EXPECT_EQ(sim::drive::readHidden(kSerial).value_or("").substr(6006, 18),
                  std::string("\x10\x00trmc.example:443", 18))
            << "the drive keeps its older bytes";
    }
    if (FAILED(init))
        return;
    const std::map<int, std::string> converted = {{OSS_REFRESH_RATE, "120"},
                                                  {TRMC_URL, "trmc.example:443"},
                                                  {IS_PASS_SET, "DEFAULT_PASS"},
                                                  {MP_SOURCE, ""},
                                                  {OSS_SOURCE, ""},
                                                  {PROXY_SOURCE, ""},
                                                  {VERSION, "4;144"}};
    for (const auto& [index, value] : dump)
    {
        if (value.hr == E_PROP_NOT_SET)
            continue;
        const auto it = converted.find(index);
        ASSERT_NE(it, converted.end()) << "index " << index << " holds " << value.text;
        EXPECT_EQ(value.text, it->second) << "index " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, ConversionRefusedTest, ::testing::Values(1, 6, 12),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Command" + std::to_string(info.param); });

// ---- A drive pulled during its conversion, then updated again ----

// The older store with values in all three sectors, laid where the older
// applications kept them.
LegacyArea SpreadOlderStore(bool passwordDueDate)
{
    std::string owners(200, '\xFF');
    owners[46] = '\xFE';
    LegacyArea area;
    area.OlderVersion()
        .Flag(2, true)   // OSS_ENABLED
        .Flag(22, true)  // NETWORK_DISABLED
        .Flag(10, false) // UNMOUNT_LOG_OFF
        .Byte(50, 2)     // LANG_INDEX
        .Byte(70, 2)     // IS_PASS_SET: USER_PASS
        .Number(90, 3)   // PASSWORD_RETRIES_COUNT
        .Number(94, 120) // OSS_REFRESH_RATE
        .Text(5404, std::string(40, 'h'))
        .Raw(5758, owners)
        .Text(6006, "trmc.example:443")
        .Text(6508, "555-0100")
        .Text(6530, "ada@example.org")
        .Text(6618, "pak_received uniqueId=77")
        .Text(6660, "10.0.0.1-10.0.0.9;" + std::string(600, '1'))
        .Text(8162, "corp.example;" + std::string(100, 'd'))
        .Text(10090, "updates.example")
        .Text(10492, "00-11-22-33-44-55")
        .Text(11494, "proxy.example:8080|HTTP")
        .Text(11700, "Ada")
        .Text(11904, std::string(200, 'c'))
        .Text(12226, "Research");
    if (passwordDueDate)
        area.Text(6594, "2031.06.30"); // its last character shares a byte with the save mark
    return area;
}

struct PullCase
{
    const char* name;
    bool passwordDueDate;
};

class ConversionPulledTest : public ConversionTest, public ::testing::WithParamInterface<PullCase>
{
protected:
    // The library's pauses between its tries at a drive that has gone cost nothing.
    void SetUp() override
    {
        previousClock = platform::Clock::install(clock);
        ConversionTest::SetUp();
    }
    void TearDown() override { platform::Clock::install(previousClock); }

    // Lays `area`, then opens the drive's settings as the update does, with
    // `faults` on the drive; answers the result and the settings it reported reset.
    HRESULT Open(const LegacyArea* area, const std::string& faults, std::vector<int>& reset)
    {
        sim::drive::setFaults(kSerial, "");
        if (!sim::drive::status(kSerial)->plugged)
        {
            EXPECT_TRUE(sim::host::plug(kSerial));
        }
        LibraryProxy library;
        EXPECT_TRUE(library.Open());
        if (area)
        {
            EXPECT_TRUE(StatusOk(library.proxy.WriteHidden(area->bytes.data(), 48, 0)));
        }
        if (!faults.empty())
        {
            EXPECT_TRUE(sim::drive::setFaults(kSerial, faults));
        }
        opened = sim::drive::status(kSerial)->commands;
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        PropertyBagHddV2 bag;
        bag.SetAutoFlush(false);
        const HRESULT hr = OpenDriveSettings(bag, &library.proxy, true, reset);
        if (FAILED(hr))
            bag.AbandonChanges();
        else
            bag.SetAutoFlush(true);
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
        return hr;
    }

    // The drive's command count when the last Open began.
    std::uint64_t opened = 0;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::Clock> previousClock;

    Dump ReadHere(HRESULT* init)
    {
        LibraryProxy library;
        EXPECT_TRUE(library.Open());
        PropertyBagHddV2 bag;
        *init = bag.Init(&library.proxy, nullptr);
        Dump dump = DumpStore(bag);
        bag.AbandonChanges();
        return dump;
    }
};

// The save mark's bytes, and the version, which the conversion marks first.
bool SameBytes(const std::string& a, const std::string& b, unsigned from, unsigned to)
{
    for (unsigned i = from; i < to; ++i)
        if (a[i] != b[i] && i != 6605 && i != 6144 && (i < 6606 || i >= 6618))
            return false;
    return true;
}

// Whether a value came through the pull: its older bytes in sectors as they
// were laid, or its slot of the current layout as the whole conversion writes it.
bool Survived(int index, const std::string& pulled, const std::string& laid, const std::string& converted)
{
    if (const LegacyPropertyLayout::Slot* slot = LegacyPropertyLayout::Find(index))
    {
        const unsigned end =
            slot->position + slot->size + (slot->encoding == LegacyPropertyLayout::Encoding::Text ? 2u : 0u);
        // The value's own bytes, the save mark's included, and the rest of its sectors.
        const bool text = slot->encoding == LegacyPropertyLayout::Encoding::Text;
        const unsigned length =
            text ? std::uint8_t(laid[slot->position]) | std::uint8_t(laid[slot->position + 1]) << 8
                 : slot->size;
        const unsigned valueEnd =
            slot->position + (text ? 2 + std::min<unsigned>(length, slot->size) : slot->size);
        if (SameBytes(pulled, laid, slot->position / 4096 * 4096, (end + 4095) / 4096 * 4096) &&
            pulled.compare(slot->position, valueEnd - slot->position, laid, slot->position,
                           valueEnd - slot->position) == 0)
            return true;
    }
    const SlotDescriptor& slot = SlotTable().Find(index);
    return SlotTable::HasSlot(slot) && SameBytes(pulled, converted, slot.offset, slot.offset + slot.size);
}

// Pulled at each command of the update's opening of the settings, plugged
// back and opened again: every value that came through the pull arrives, the
// others arrive or are named as reset, and nothing reads what nobody wrote.
TEST_P(ConversionPulledTest, EveryValueArrivesOrIsNamedAsReset)
{
    // What each property reads as when it is not set.
    std::vector<int> reset;
    const LegacyArea erased;
    ASSERT_EQ(Open(&erased, "", reset), S_OK);
    HRESULT init = E_FAIL;
    const Dump unset = ReadHere(&init);

    const LegacyArea area = SpreadOlderStore(GetParam().passwordDueDate);
    const std::string laid(reinterpret_cast<const char*>(area.bytes.data()), area.bytes.size());
    ASSERT_EQ(Open(&area, "", reset), S_OK);
    const std::uint64_t commands = sim::drive::status(kSerial)->commands - opened;
    EXPECT_TRUE(reset.empty());
    const std::string converted = sim::drive::readHidden(kSerial).value_or("");
    const Dump whole = ReadHere(&init);
    ASSERT_EQ(init, S_OK);
    ExpectValue(whole, NETWORK_DISABLED, "true");
    ExpectValue(whole, DEVICE_ADMINISTRATOR, "Ada");

    for (std::uint64_t pull = 1; pull <= commands; ++pull)
    {
        SCOPED_TRACE("pulled at command " + std::to_string(pull) + " of " + std::to_string(commands));
        Open(&area, "unplug=" + std::to_string(pull), reset);
        ASSERT_TRUE(sim::host::plug(kSerial) || sim::drive::status(kSerial)->plugged);
        const std::string pulled = sim::drive::readHidden(kSerial).value_or("");
        ASSERT_EQ(Open(nullptr, "", reset), S_OK);
        const Dump now = ReadHere(&init);
        ASSERT_EQ(init, S_OK);
        for (const auto& [index, value] : whole)
        {
            const auto it = now.find(index);
            ASSERT_NE(it, now.end());
            const bool named = std::find(reset.begin(), reset.end(), index) != reset.end();
            const Value& notSet = unset.at(index);
            const bool same = it->second.hr == value.hr && it->second.text == value.text;
            const bool isSet = value.hr != notSet.hr || value.text != notSet.text;
            const bool readsNotSet = it->second.hr == notSet.hr && it->second.text == notSet.text;
            if (isSet && Survived(index, pulled, laid, converted))
            {
                EXPECT_TRUE(same && !named)
                    << PropertyIndexTable::LogName(index) << " came through the pull, "
                    << "then read " << it->second.text << (named ? ", named reset" : "");
            }
            else
            {
                EXPECT_TRUE(same || (named && readsNotSet))
                    << PropertyIndexTable::LogName(index) << " reads " << it->second.text << ", not "
                    << value.text << (named ? ", named reset" : "");
            }
        }
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ConversionPulledTest,
                         ::testing::Values(PullCase{"SettingsInEverySector", false},
                                           PullCase{"AndAFullPasswordDueDate", true}),
                         [](const ::testing::TestParamInfo<PullCase>& info)
                         { return std::string(info.param.name); });

// ---- A drive whose version slot is erased and whose application predates the current store ----

struct MissingVersionCase
{
    const char* name;
    bool currentLayout;
    const char* logged; // the update's choice, as its log gives it
};

class MissingVersionTest : public ConversionTest, public ::testing::WithParamInterface<MissingVersionCase>
{
};

// Only an area in the older layout is converted: over the current layout the
// older layout's reader would take every value for garbage and reset it.
TEST_P(MissingVersionTest, OnlyTheOlderLayoutIsConvertedAndNoValueIsLost)
{
    LogCapture log;
    {
        LibraryProxy library;
        ASSERT_TRUE(library.Open());
        if (GetParam().currentLayout)
        {
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(&library.proxy, nullptr), S_OK);
            ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"ada@example.org"), S_OK);
            ASSERT_EQ(bag.SetStringProperty(NETWORK_DISABLED, L"true"), S_OK);
            ASSERT_EQ(bag.SetStringProperty(DEVICE_ADMINISTRATOR, L"Ada"), S_OK);
            ASSERT_EQ(bag.SetIntProperty(OSS_REFRESH_RATE, 120), S_OK);
            ASSERT_EQ(bag.ClearChangedFlag(USER_EMAIL), S_OK); // as a report to the server leaves it
            ASSERT_TRUE(bag.DeleteProperty(VERSION));
        }
        else
        {
            const LegacyArea area =
                LegacyArea().Text(6530, "ada@example.org").Flag(22, true).Text(11700, "Ada").Number(94, 120);
            ASSERT_TRUE(StatusOk(library.proxy.WriteHidden(area.bytes.data(), 48, 0)));
        }
        ASSERT_EQ(sim::drive::readHidden(kSerial).value_or("").substr(6606, 2), std::string("\xFF\xFF"));

        PropertyBagHddV2 bag;
        bag.SetAutoFlush(false);
        std::vector<int> reset;
        ASSERT_EQ(OpenDriveSettings(bag, &library.proxy, true, reset), S_OK);
        EXPECT_TRUE(reset.empty());
        ASSERT_EQ(bag.SetAutoFlush(true), S_OK);
    }
    EXPECT_TRUE(log.Text().contains(GetParam().logged)) << log.Text().toStdString();

    HRESULT init = E_FAIL;
    const Dump dump = ReadBackElsewhere(&init);
    ASSERT_EQ(init, S_OK);
    ExpectValue(dump, USER_EMAIL, "ada@example.org");
    ExpectValue(dump, NETWORK_DISABLED, "true");
    ExpectValue(dump, DEVICE_ADMINISTRATOR, "Ada");
    ExpectValue(dump, OSS_REFRESH_RATE, "120");
    ExpectValue(dump, VERSION, "4;144");
}

INSTANTIATE_TEST_SUITE_P(
    Areas, MissingVersionTest,
    ::testing::Values(MissingVersionCase{"CurrentLayout", true,
                                         "the area is in the current layout although its version is missing; "
                                         "the version is written again, nothing is converted"},
                      MissingVersionCase{"OlderLayout", false, "tbm version has hidden v3. need upgrade!"}),
    [](const ::testing::TestParamInfo<MissingVersionCase>& info) { return std::string(info.param.name); });

} // namespace
