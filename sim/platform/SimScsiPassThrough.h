// SCSI pass-through of the simulated host: the virtual CD units of the
// simulated drives answer the vendor commands, every other unit refuses them.
#pragma once

#include "platform/ScsiPassThrough.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

class SimScsiPassThrough : public ScsiPassThrough
{
public:
    ScsiHandle open(const std::string& devicePath) override;
    bool close(ScsiHandle handle) override;
    bool send(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
              std::uint32_t outputLength, std::uint32_t& bytesReturned) override;
    bool sendDataOut(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                     const std::uint8_t* data, std::uint32_t& bytesReturned) override;

private:
    bool carry(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
               std::uint32_t outputLength, std::uint32_t& bytesReturned, const std::uint8_t* dataOut);

    struct Unit
    {
        std::string name;
        std::string serial; // empty: not a unit of the family
    };

    std::mutex mutex_;
    std::map<ScsiHandle, Unit> units_;
    ScsiHandle next_ = 0x200;
};

} // namespace platform
