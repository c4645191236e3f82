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
#include "PropertyBagHddV2.h"
#include "SlotTable.h"
#include "StoreResults.h"
#include "UpgradeToPropertyBagHddV2.h"

#include "sim/Drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
