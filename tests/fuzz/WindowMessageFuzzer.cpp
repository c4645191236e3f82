// What another process of the user writes to a listener's message socket:
// a record is taken only whole and of its form, and reads back as written.
#include "platform/LocalSocketMessages.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray record(reinterpret_cast<const char*>(data), int(size));
    platform::WindowMessage message;
    if (!platform::LocalSocketMessages::DecodeRecord(record, message))
        return 0;
    if (size != std::size_t(platform::LocalSocketMessages::kRecordSize))
        std::abort();
    if (platform::LocalSocketMessages::EncodeRecord(message) != record)
        std::abort();
    return 0;
}
