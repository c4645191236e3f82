// The vendor commands of the drive's controller: client, index, direction
// and data length of each, and the framing constants of their reports.
#pragma once

#include "platform/HidBus.h"

#include <cstdint>

struct VendorCommand
{
    std::uint8_t client;
    std::uint8_t index;
    bool write; // data goes to the drive
    int n;      // data length
};

namespace vendor
{

constexpr std::uint8_t kClientIdentify = 0x00;
constexpr std::uint8_t kClientAuth = 0x30;
constexpr std::uint8_t kClientStorage = 0x40;

constexpr VendorCommand kAuthInit{kClientAuth, 0x01, true, 32};
constexpr VendorCommand kAuthAdmin{kClientAuth, 0x54, true, 32};
constexpr VendorCommand kAuthUser{kClientAuth, 0x55, true, 32};
constexpr VendorCommand kUnAuth{kClientAuth, 0x20, false, 128};
constexpr VendorCommand kIsUnlocked{kClientAuth, 0x40, false, 64};
constexpr VendorCommand kChangePasswordAdmin{kClientAuth, 0x56, true, 64};
constexpr VendorCommand kChangePasswordUser{kClientAuth, 0x57, true, 64};
constexpr VendorCommand kAddUserPassword{kClientAuth, 0x52, true, 64};
constexpr VendorCommand kRemoveUserPassword{kClientAuth, 0x53, false, 128};
constexpr VendorCommand kSetReadAddress{kClientStorage, 0xA4, true, 4};
constexpr VendorCommand kSetWriteAddress{kClientStorage, 0xA6, true, 4};
constexpr VendorCommand kEraseSector{kClientStorage, 0xA7, true, 4};
constexpr VendorCommand kReadChunk{kClientStorage, 0xA1, false, 256};
constexpr VendorCommand kWriteChunk{kClientStorage, 0xA3, true, 256};
constexpr VendorCommand kIdentify{kClientIdentify, 0x00, false, 255};

constexpr std::uint16_t kVendorId = 0x1E1D;
constexpr std::uint16_t kProductId = 0x6000;

constexpr std::size_t kReportSize = platform::HidBus::kReportSize;
constexpr std::size_t kPayloadSize = kReportSize - 1;
static_assert(kReportSize == 65, "reports are a report ID and 64 payload bytes");

// Command report.
constexpr std::size_t kSignatureAt = 1;
constexpr std::size_t kTagAt = 5;
constexpr std::size_t kTransferLengthAt = 9;
constexpr std::size_t kFlagsAt = 13;
constexpr std::size_t kLunAt = 14;
constexpr std::size_t kBlockLengthAt = 15;
constexpr std::size_t kBlockAt = 16;
constexpr std::size_t kBlockSize = 10;
static_assert(kBlockAt + kBlockSize <= kReportSize, "the command block fits the command report");
constexpr std::uint32_t kReadTag = 0x1B1B1B1B;
constexpr std::uint32_t kWriteTag = 0x939E1010;
constexpr std::uint32_t kReadTransferLength = 512;
constexpr std::uint8_t kReadFlags = 0x80;
constexpr std::uint8_t kWriteFlags = 0x00;
constexpr std::uint8_t kOpcode = 0xE5;

// Write data phase: header, data, trailer of zeros.
constexpr std::size_t kStreamHeaderSize = 16;
constexpr std::size_t kStreamTrailerSize = 16;

// Status report: "USBS" and a zero at byte 5, the drive's verdict at byte 14
// (0 passed, 1 failed, 2 phase error).
constexpr std::size_t kStatusCodeAt = 14;

// Read side.
constexpr std::size_t kReceiveReports = 16;
constexpr std::size_t kReceiveBufferSize = kReceiveReports * kPayloadSize; // 1024
constexpr int kTransactCapacity = 320;                                     // 5 data reports
constexpr int kChunkReplyOffset = 16;
constexpr int kChunkSize = 256;

// Hidden area.
constexpr int kHiddenAreaSize = 12288;
constexpr int kLastChunkOffset = kHiddenAreaSize - kChunkSize; // 0x2F00

} // namespace vendor
