// The system's message texts of this machine: English only.
#pragma once

#include "platform/SystemErrors.h"

namespace platform
{

// The texts the host shows for its common codes. Only English messages are
// installed: a request for another language finds none, as on a system
// without that language pack.
class EnglishSystemMessages : public SystemMessages
{
public:
    std::string message(std::uint32_t code, std::uint16_t languageId) override;
};

} // namespace platform
