// Prints what the updater's formats cost: 64 MiB encrypted and decrypted by
// the component beside OpenSSL's tool on the same bytes, key and IV, and one
// conversion of an older store on a simulated drive with the commands it sent.
// Not a test: run it by hand; each figure is printed against its limit, and it
// ends with status 1 when one goes over. Limits: at most twice OpenSSL's time
// each way; one read of the area, one flush, and no more erases and chunk
// writes than the change of the area needs.
#include "AreaChangeLimit.h"
#include "BenchLimits.h"
#include "DeviceWrapper.h"
#include "ICrypt.h"
#include "LegacyArea.h"
#include "PropertyBagHddV2.h"
#include "UpgradeToPropertyBagHddV2.h"

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cryptopp/modes.h>
#include <cryptopp/aes.h>
#include <cryptopp/sha.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace
{

// Times two pieces of work in one temporary folder and hands their figures to a shared
// BenchLimits, whose Finish gives the exit status. Crypto sends random bytes through ICrypt to a
// file and back, then takes the key and IV out of that file so that the openssl tool can repeat
// the same work. Conversion lays an older store on a simulated drive, upgrades it and counts the
// drive commands from a trace file. Each part returns 1 only when its work fails, which ends main
// early; a figure over its limit is left to Finish.
constexpr int kSize = 64 * 1024 * 1024;
const QByteArray kPassword = "benchmark password";

// Gives the wall time of one openssl run in milliseconds: 250,000,000 ns become 250.0. The clock
// starts before the process does, so the figure includes program start and the tool's own file
// reading and writing.
double RunOpenssl(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start("openssl", arguments);
    // -1 waits without a time limit; the default limit of QProcess could cut a slow run short.
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "openssl failed: %s\n", process.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e6;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int Crypto(const QTemporaryDir& folder, tbmtest::BenchLimits& limits)
{
    QByteArray plain(kSize, '\0');
    // The fixed seed gives the same bytes on each run, so that figures of different runs compare
    // the same work.
    std::mt19937 generator(1);
    for (int i = 0; i < kSize; ++i)
        plain[i] = static_cast<char>(generator());
    const QString plainPath = folder.filePath("plain.bin");
    const QString encrypted = folder.filePath("component.enc");
    WriteFile(plainPath, plain);

    ICrypt* crypt = nullptr;
    CreateCrypt(0, &crypt);
    crypt->SetPassword(reinterpret_cast<const std::uint8_t*>(kPassword.constData()),
                       static_cast<std::uint16_t>(kPassword.size()));
    QElapsedTimer timer;
    timer.start();
    // The timed span includes writing the file, as it does for openssl, which also writes its
    // result to disk.
    if (FAILED(crypt->EncryptBufferToFile(plain.constData(), kSize, encrypted.toStdWString().c_str())))
        return 1;
    const double encryptMs = timer.nsecsElapsed() / 1e6;
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    timer.restart();
    const HRESULT hr = crypt->DecryptFileToBuffer(encrypted.toStdWString().c_str(), &buffer, &size);
    const double decryptMs = timer.nsecsElapsed() / 1e6;
    // The size is compared before the bytes: std::equal walks `size` bytes of both buffers, and a
    // larger size would run past the end of `plain`.
    const bool same =
        SUCCEEDED(hr) && size == kSize &&
        std::equal(buffer, buffer + size, reinterpret_cast<const std::uint8_t*>(plain.constData()));
    // The buffer handed back belongs to the caller. It starts as null, so this also holds when
    // decryption gave none.
    delete[] buffer;
    crypt->Release();
    if (!same)
    {
        std::fprintf(stderr, "the component's round trip failed: 0x%08X, %u bytes\n",
                     static_cast<unsigned>(hr), size);
        return 1;
    }

    // The same key and IV for OpenSSL: unwrapped from the file's header.
    QFile file(encrypted);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // The header's length is a 16-bit number, low byte first: bytes 0x90 0x01 give 0x90 + 0x100 =
    // 400. Without the casts a byte from 0x80 up could turn negative where char is signed and
    // spoil the sum.
    const int headerLength = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
    // The IV takes bytes 60 to 75 of the file, and the wrapped key follows it in bytes 76 to 107.
    const QByteArray iv = bytes.mid(44 + 16, 16);
    std::uint8_t keyKey[32];
    // The key that unwraps the file's key is the SHA-256 of the password, whose 32 bytes are just
    // the size of an AES-256 key.
    CryptoPP::SHA256().CalculateDigest(keyKey, reinterpret_cast<const CryptoPP::byte*>(kPassword.constData()),
                                       static_cast<std::size_t>(kPassword.size()));
    QByteArray key(32, '\0');
    // The wrapped key is two whole AES blocks, so ProcessData can decrypt it in one call with no
    // padding to remove. The same IV serves here and for the data below.
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption unwrap(
        keyKey, 32, reinterpret_cast<const CryptoPP::byte*>(iv.constData()));
    unwrap.ProcessData(reinterpret_cast<CryptoPP::byte*>(key.data()),
                       reinterpret_cast<const CryptoPP::byte*>(bytes.constData() + 44 + 32), 32);
    const QString data = folder.filePath("data.bin");
    // With -K and -iv the tool expects bare ciphertext, so the component's header is cut off
    // first.
    WriteFile(data, bytes.mid(headerLength));
    // -nopad needs whole blocks: 67,108,864 bytes are 4,194,304 blocks of 16, with nothing left
    // over. Key and IV go in as hex digits.
    const QStringList common = {"-aes-256-cbc", "-nopad",
                                "-K",           QString::fromLatin1(key.toHex()),
                                "-iv",          QString::fromLatin1(iv.toHex())};
    const double opensslEncryptMs = RunOpenssl(
        QStringList{"enc", "-e"} + common + QStringList{"-in", plainPath, "-out", folder.filePath("o.enc")});
    const double opensslDecryptMs = RunOpenssl(QStringList{"enc", "-d"} + common +
                                               QStringList{"-in", data, "-out", folder.filePath("o.bin")});
    QFile ours(folder.filePath("o.enc"));
    ours.open(QIODevice::ReadOnly);
    // Equal ciphertext shows that both sides did the same work, which is what makes the two times
    // comparable.
    if (ours.readAll() != bytes.mid(headerLength))
        std::fprintf(stderr, "OpenSSL's ciphertext differs from the component's\n");

    std::printf("64 MiB              component ms   openssl ms   ratio\n");
    std::printf("encrypt             %12.1f %12.1f %7.2f\n", encryptMs, opensslEncryptMs,
                encryptMs / opensslEncryptMs);
    std::printf("decrypt             %12.1f %12.1f %7.2f\n", decryptMs, opensslDecryptMs,
                decryptMs / opensslDecryptMs);
    // The ratio is what counts, not the milliseconds: 300 ms against OpenSSL's 200 ms is 1.5,
    // within the limit of 2.
    limits.Check("encrypt time / OpenSSL's", encryptMs / opensslEncryptMs, 2, "twice OpenSSL's time");
    limits.Check("decrypt time / OpenSSL's", decryptMs / opensslDecryptMs, 2, "twice OpenSSL's time");
    return 0;
}

// Takes the hidden area from the simulator itself, not through DeviceWrapper. An absent area, or
// one of another size, gives an image of zeros.
storetest::AreaImage HiddenArea(const std::string& serial)
{
    storetest::AreaImage image{};
    const std::optional<std::string> bytes = sim::drive::readHidden(serial);
    if (bytes && bytes->size() == image.size())
        std::copy(bytes->begin(), bytes->end(), image.begin());
    return image;
}

int Conversion(const QTemporaryDir& folder, tbmtest::BenchLimits& limits)
{
    const std::string root = folder.filePath("world").toStdString();
    ::setenv(sim::kRootVariable, root.c_str(), 1);
    const std::string serial = "BENCH0001";
    sim::DriveSettings settings;
    settings.serial = serial;
    if (!sim::drive::create(settings) || !sim::host::plug(serial))
        return 1;
    DeviceWrapper proxy;
    const std::wstring library = QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString();
    if (!proxy.Initialize(library.c_str(), nullptr))
        return 1;
    updatertest::LegacyArea area;
    area.OlderVersion().Number(94, 120).Byte(51, 9).Flag(2, true).Byte(70, 2).Text(6006, "trmc.example:443");
    area.Text(11700, "Administrator").Text(5404, std::string(300, 'h')).Raw(5758, std::string(200, '\xFE'));
    // All 48 chunks are written from chunk 0 before the bag opens, so that Init meets the older
    // layout.
    const DWStatusPtr laid = proxy.WriteHidden(area.bytes.data(), 48, 0);
    PropertyBagHddV2 bag;
    const HRESULT opened = bag.Init(&proxy, nullptr);
    bag.MarkInitialised();

    const storetest::AreaImage before = HiddenArea(serial);
    // Flushes made while the store was laid and opened are subtracted later, leaving those of the
    // conversion.
    const std::uint64_t flushesBefore = bag.GetFlushCount();
    // The trace is switched on just around the conversion, so the commands that laid and opened
    // the store stay out of the counts.
    const std::string trace = folder.filePath("wire.trace").toStdString();
    ::setenv(sim::kTraceVariable, trace.c_str(), 1);
    QElapsedTimer timer;
    timer.start();
    const HRESULT hr = UpgradeToPropertyBagHddV2(bag, &proxy);
    const double ms = timer.nsecsElapsed() / 1e6;
    ::unsetenv(sim::kTraceVariable);
    const std::uint64_t flushes = bag.GetFlushCount() - flushesBefore;
    proxy.Unload();
    const storetest::AreaImage after = HiddenArea(serial);

    // Command reports carry "USBC" and the command block; byte 19 is the command's index.
    std::map<std::string, int> commands;
    const std::map<std::string, std::string> names = {{"a1", "readChunk"},
                                                      {"a3", "writeChunk"},
                                                      {"a4", "setReadAddress"},
                                                      {"a6", "setWriteAddress"},
                                                      {"a7", "eraseSector"}};
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
    {
        // A line counts when it starts with "hid " and holds " out "; its hex digits begin five
        // characters after that mark.
        const std::size_t at = line.find(" out ");
        if (line.rfind("hid ", 0) != 0 || at == std::string::npos)
            continue;
        const std::string hex = line.substr(at + 5);
        // Two digits make a byte: digits 2 to 9 are bytes 1 to 4, here "USBC" in hex. Byte 0 comes
        // before that signature.
        if (hex.compare(2, 8, "55534243") != 0)
            continue;
        // Byte 19 starts at digit 2 * 19 = 38; "a3" there counts as a writeChunk.
        const std::string index = hex.substr(38, 2);
        const auto name = names.find(index);
        // A command outside the table gets an entry of its own, such as "other (b0)", so that it
        // still shows in the printout.
        ++commands[name == names.end() ? "other (" + index + ")" : name->second];
    }
    std::printf("\nconversion on a simulated drive: opened 0x%08X, converted 0x%08X in %.1f ms\n",
                static_cast<unsigned>(opened), static_cast<unsigned>(hr), ms);
    for (const auto& [name, count] : commands)
        std::printf("  %-18s %5d\n", name.c_str(), count);
    // The library keeps the area it read when the store opened: the
    // conversion's own read of the older layout may cost no command at all.
    const storetest::AreaChangeLimit limit = storetest::LimitOfChange(before, after, 1);
    // Chunk reads become whole-area reads: 48 commands give 1.0, 24 give 0.5. A command that was
    // not sent reads as 0, since the map's operator[] makes a zero entry.
    limits.Check("area reads", commands["readChunk"] / double(HiddenStreamHddV2::kChunkCount), limit.reads,
                 "the older layout read once, 48 chunks");
    // The conversion marks its start and its end in the version slot, in
    // place, so that a drive pulled half-way never reads as converted.
    limits.Check("flushes", double(flushes), 3,
                 "the new image in one flush, the start mark and the version stamp in place");
    limits.Check("sector erases", commands["eraseSector"], limit.erases, limit.erasesBasis);
    limits.Check("chunk writes", commands["writeChunk"], limit.chunks, limit.chunksBasis);
    // Checked last, so that the figures of a failed conversion are still printed.
    return SUCCEEDED(hr) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    tbmtest::BenchLimits limits;
    if (Crypto(folder, limits) != 0)
        return 1;
    if (Conversion(folder, limits) != 0)
        return 1;
    std::printf("\n");
    return limits.Finish();
}
