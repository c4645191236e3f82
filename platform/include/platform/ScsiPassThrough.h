// SCSI pass-through to a storage unit, the way the drive's virtual CD unit is
// reached: one request buffer, laid out as the port driver expects (request
// header, sense area, data), sent in and answered in place.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

using ScsiHandle = std::intptr_t;
inline constexpr ScsiHandle kInvalidScsiHandle = -1;

// Byte offsets of the request header, as the port driver reads it.
namespace scsi
{
constexpr std::size_t kLength = 0;     // 2 bytes, 44
constexpr std::size_t kScsiStatus = 2; // 1 byte, answered
constexpr std::size_t kPathId = 3;
constexpr std::size_t kTargetId = 4;
constexpr std::size_t kLun = 5;
constexpr std::size_t kCdbLength = 6;
constexpr std::size_t kSenseInfoLength = 7;
constexpr std::size_t kDataIn = 8;              // 1 = data from the device, 0 = to it
constexpr std::size_t kDataTransferLength = 12; // 4 bytes, little-endian
constexpr std::size_t kTimeOutValue = 16;       // 4 bytes, seconds
constexpr std::size_t kDataBufferOffset = 20;   // 4 bytes
constexpr std::size_t kSenseInfoOffset = 24;    // 4 bytes
constexpr std::size_t kCdb = 28;                // 16 bytes
constexpr std::size_t kHeaderSize = 44;
} // namespace scsi

class TBM_PLATFORM_API ScsiPassThrough
{
    TBM_PLATFORM_SERVICE(ScsiPassThrough)

public:
    virtual ~ScsiPassThrough();

    // Opens a unit by its device path ("\\\\.\\CdRom1"), read and write,
    // shared. kInvalidScsiHandle on failure.
    virtual ScsiHandle open(const std::string& devicePath) = 0;
    virtual bool close(ScsiHandle handle) = 0;

    // Sends the request in `buffer`: the first inputLength bytes go to the
    // port driver, and up to outputLength bytes come back in place.
    // bytesReturned is the count of bytes written back. False when the
    // request could not be carried; lastError() tells why.
    virtual bool send(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                      std::uint32_t outputLength, std::uint32_t& bytesReturned) = 0;

    // The port driver's direct form, for data going to the unit: the data
    // stays where the caller has it (`data`, the request's transfer length
    // of bytes), and `buffer` holds the header and the sense area only (its
    // data buffer offset is not used); the first inputLength bytes of it go
    // to the port driver, and the header and sense come back in place. A
    // service without a direct form of its own sends a copy through send().
    virtual bool sendDataOut(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                             const std::uint8_t* data, std::uint32_t& bytesReturned);
};

} // namespace platform
