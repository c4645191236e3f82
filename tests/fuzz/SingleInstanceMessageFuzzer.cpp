// What another process may send to the running instance's socket, arriving
// in pieces of any size.
#include "SingleInstance.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray received;
    std::size_t at = 0;
    while (at < size)
    {
        // Each piece: one byte giving its length (1 to 64), then that many bytes.
        const std::size_t length = std::min<std::size_t>(1 + data[at] % 64, size - at - 1);
        received.append(reinterpret_cast<const char*>(data + at + 1), static_cast<int>(length));
        at += 1 + length;
        for (;;)
        {
            const int before = received.size();
            QString message;
            const SingleInstance::Framing framing = SingleInstance::TakeMessage(received, message);
            if (framing == SingleInstance::Framing::Refused)
                return 0;
            if (framing == SingleInstance::Framing::Incomplete)
            {
                if (received.size() != before)
                    std::abort();
                break;
            }
            // A whole message leaves the buffer with its length prefix.
            if (received.size() > before - 4)
                std::abort();
        }
    }
    return 0;
}
