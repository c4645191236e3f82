// tbm-updater-config: writes the updater's configuration file Config.enc
// from options, encrypted with the configuration password of this build.
#include "CryptFile.h"
#include "ICrypt.h"
#include "Quor.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterConfigRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cryptopp/sha.h>

#include <array>
#include <cstdio>

namespace
{

using namespace UpdaterConfigRecord;

// Returns the exit code so that main can report and leave in one statement: 2 for arguments it
// refuses, 1 (the default) for an image that cannot be read or an output that cannot be written.
int Fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "tbm-updater-config: %s\n", text.toLocal8Bit().constData());
    return code;
}

} // namespace

// Builds the whole record in memory and touches the output file only in the last step, so a
// refused argument or an unreadable image leaves an existing file as it was.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the updater's configuration file (Config.enc).");
    parser.addHelpOption();
    const QCommandLineOption out("out", "The file to write.", "file");
    const QCommandLineOption productName("product-name", "Update only drives with this product name.",
                                         "text");
    const QCommandLineOption vendorName("vendor-name", "Update only drives with this vendor name.", "text");
    const QCommandLineOption productId("product-id", "Update only drives with this product id (hexadecimal).",
                                       "hex");
    const QCommandLineOption vendorId("vendor-id", "Update only drives with this vendor id (hexadecimal).",
                                      "hex");
    const QCommandLineOption image(
        "image", "Require the image beside the updater to have this file's digest.", "file");
    // The position here decides both the number in the error text and the slot in the record:
    // values[0] is --value1.
    const QCommandLineOption values[3] = {
        QCommandLineOption("value1", "First 64-byte value, in hexadecimal.", "hex"),
        QCommandLineOption("value2", "Second 64-byte value, in hexadecimal.", "hex"),
        QCommandLineOption("value3", "Third 64-byte value, in hexadecimal.", "hex")};
    const QCommandLineOption targetVersion("target-version", "Version the drives are judged against.",
                                           "text");
    const QCommandLineOption targetKind("target-kind", "Application kind the drives are judged against.",
                                        "number");
    parser.addOptions({out, productName, vendorName, productId, vendorId, image, values[0], values[1],
                       values[2], targetVersion, targetKind});
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);
    if (!parser.isSet(out) || !parser.positionalArguments().isEmpty())
        return Fail("give the file to write with --out, and no other arguments", 2);

    // Starts all zero: an option that is not given leaves its flag and bytes at zero.
    std::array<std::uint8_t, kSize> record{};
    record[kVersionAt] = static_cast<std::uint8_t>(kVersion);
    // Holds references to the options above, not copies; sizes are in bytes, hence the halving in
    // the error text.
    const struct
    {
        const QCommandLineOption& option;
        std::size_t at;
        std::size_t size;
    } texts[] = {{productName, kProductNameAt, kNameSize},     {vendorName, kVendorNameAt, kNameSize},
                 {productId, kProductIdAt, kIdSize},           {vendorId, kVendorIdAt, kIdSize},
                 {targetVersion, kTargetVersionAt, kTextSize}, {targetKind, kTargetKindAt, kTextSize}};
    for (const auto& text : texts)
    {
        // The slot counts UTF-16 units: a character beyond U+FFFF takes two.
        if (!WriteText(record.data(), text.at, text.size, parser.value(text.option).toStdWString()))
            return Fail(QString("--%1 takes at most %2 UTF-16 units")
                            .arg(text.option.names().first())
                            .arg(text.size / 2),
                        2);
    }
    // The flag marks the digest as present; without --image both stay zero.
    if (parser.isSet(image))
    {
        QFile file(parser.value(image));
        if (!file.open(QIODevice::ReadOnly))
            return Fail("cannot read " + file.fileName());
        const QByteArray bytes = file.readAll();
        record[kImageCheckAt] = 1;
        CryptoPP::SHA256().CalculateDigest(record.data() + kImageDigestAt,
                                           reinterpret_cast<const CryptoPP::byte*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
    }
    bool anyValue = false;
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (!parser.isSet(values[i]))
            continue;
        const QByteArray hex = parser.value(values[i]).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hexadecimal and pads an odd digit count, so
        // converting back exposes bad input: "12 34" returns as "1234" and "abc" as "0abc", and
        // both are refused. Upper case passes, because the input is lowered first.
        if (bytes.size() > static_cast<int>(kValueSize) || bytes.toHex() != hex.toLower())
            return Fail(QString("--value%1 takes at most 64 bytes in hexadecimal").arg(i + 1), 2);
        // The three slots lie back to back: --value3 (i = 2) starts 2 * kValueSize after
        // kValue1At. A shorter value fills the front of its slot and zeros remain behind it.
        std::copy(bytes.begin(), bytes.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(kValue1At + i * kValueSize));
        anyValue = true;
    }
    // One flag covers all three values, so giving only --value2 sets it while the other two slots
    // stay zero.
    record[kValuesFlagAt] = anyValue ? 1 : 0;
    // Covers every byte before kDigestAt, so it must follow all writes to that range; a field
    // changed later would no longer match.
    CryptoPP::SHA256().CalculateDigest(record.data() + kDigestAt, record.data(), kDigestAt);

    ICrypt* crypt = nullptr;
    HRESULT hr = CreateCrypt(0, &crypt);
    // Each step runs only if the one before succeeded, so hr keeps the first failure for the
    // message below.
    if (SUCCEEDED(hr))
        hr = crypt->SetPassword(kUpdaterConfigPassword,
                                static_cast<std::uint16_t>(kUpdaterConfigPasswordLength));
    if (SUCCEEDED(hr))
        hr = crypt->EncryptBufferToFile(record.data(), kSize, parser.value(out).toStdWString().c_str());
    if (crypt)
        crypt->Release();
    if (FAILED(hr))
        return Fail(QString("cannot write %1 (0x%2)")
                        .arg(parser.value(out))
                        .arg(static_cast<std::uint32_t>(hr), 8, 16, QChar('0')));
    return 0;
}
