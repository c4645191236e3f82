// SCSI pass-through to the drive's virtual CD unit: the process-wide table of
// three open units, the request layout, the identify scan over the host's
// volumes, write enable, block reads and block writes.
#pragma once

#include "platform/ScsiPassThrough.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ScsiTransport
{
public:
    static constexpr int kHandleCount = 3;
    static constexpr std::uint32_t kBlockSize = 4096;
    static constexpr std::uint32_t kBlockCount = 179200;
    static constexpr std::uint32_t kBlocksPerRequest = 12;
    static constexpr std::size_t kHeaderAndSense = 80;
    static constexpr std::size_t kSenseOffset = 48;
    static constexpr std::size_t kSenseLength = 32;
    static constexpr std::uint32_t kIdentifyLength = 128;
    static constexpr std::uint32_t kEnableLength = 32;
    static constexpr unsigned kListBytes = 5000;
    // Last error of an open refused because the table is full.
    static constexpr std::uint32_t kTableFullError = 17;
    // A request the unit answered with a non-zero SCSI status.
    static constexpr int kRefused = 1;

    // A table index, -2 when the table is full, -1 when the path cannot be opened.
    static int open(const std::string& path);
    // Frees an entry; false for a bad or free index.
    static bool close(int index);
    static platform::ScsiHandle handle(int index);

    // The device paths of the family's CD units among the host's volumes,
    // NUL-separated in out (*inOutLen bytes, in and out). Answers the count,
    // -2 when the list does not fit, -1 when the volumes cannot be listed.
    static int identifyScan(char* out, unsigned* inOutLen);
    // Sends the identify request on an open unit; true when its answer is
    // one of the family's.
    static bool identify(platform::ScsiHandle unit);
    // Tags the identify request carries: top bit set, the first 0 when the
    // two would be equal.
    static std::pair<std::uint8_t, std::uint8_t> identifyTags(std::uint8_t first, std::uint8_t second);

    // 0, kRefused, -1 when the request could not be sent, -3 for a bad index.
    static int writeEnable(int index, int flag);
    // Writes count blocks from first, or, in the read request form, reads a
    // block: 0, -2 beyond the CD, -3 for bad arguments, else the failing
    // request's result.
    static int blockWrite(int index, std::uint32_t first, std::uint32_t count, const std::uint8_t* buffer);
    static int blockRead(int index, std::uint32_t block, std::uint8_t* out);

    // A request buffer: header and sense (80 bytes) followed by the data.
    static std::vector<std::uint8_t> request(std::uint8_t cdbLength, bool dataIn, std::uint32_t dataLength,
                                             std::size_t dataArea);

private:
    // Sets the header and clears the sense area of a buffer of at least 80 bytes.
    static void prepare(std::vector<std::uint8_t>& buffer, std::uint8_t cdbLength, bool dataIn,
                        std::uint32_t dataLength);
    static int send(platform::ScsiHandle unit, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                    std::uint32_t* returned = nullptr);
};
