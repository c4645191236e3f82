// The SCSI pass-through service's slot; a host backend provides it.
#include "platform/ScsiPassThrough.h"

#include "ServiceSlot.h"
#include "platform/SystemErrors.h"

#include <algorithm>

namespace platform
{

// Defines the host-provided slot and lets a command send data that lies outside its request
// buffer. sendDataOut joins request and data in one block, passes it to send, then copies the
// request part back to the caller.
TBM_DEFINE_HOST_SERVICE(ScsiPassThrough)

ScsiPassThrough::~ScsiPassThrough() = default;

bool ScsiPassThrough::sendDataOut(ScsiHandle handle, std::vector<std::uint8_t>& buffer,
                                  std::uint32_t inputLength, const std::uint8_t* data,
                                  std::uint32_t& bytesReturned)
{
    bytesReturned = 0;
    if (buffer.size() < scsi::kHeaderSize || inputLength > buffer.size())
    {
        setLastError(error::kInvalidParameter);
        return false;
    }
    // The length is a little-endian field of the request: bytes 00 02 00 00 mean 512.
    const std::uint8_t* length = buffer.data() + scsi::kDataTransferLength;
    const std::uint32_t dataLength = std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                                     std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24;
    if (dataLength > 0 && !data)
    {
        setLastError(error::kInvalidParameter);
        return false;
    }
    // The buffered form: the data behind the header and the sense area.
    std::vector<std::uint8_t> whole(buffer);
    const std::uint32_t offset = static_cast<std::uint32_t>(whole.size());
    whole.insert(whole.end(), data, data + dataLength);
    // Points the request at the data just appended, which starts where the caller's buffer ended.
    for (int i = 0; i < 4; ++i)
        whole[scsi::kDataBufferOffset + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    const bool sent = send(handle, whole, offset + dataLength, offset, bytesReturned);
    std::copy(whole.begin(), whole.begin() + offset, buffer.begin());
    // The caller's count must not cover the appended data: with an 80-byte buffer and inputLength
    // 56, 592 becomes 56.
    bytesReturned = std::min(bytesReturned, std::min<std::uint32_t>(offset, inputLength));
    return sent;
}

} // namespace platform
