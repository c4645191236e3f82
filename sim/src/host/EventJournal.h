// The device-change journal (events.log), the registrations of listening
// processes and the answers they give to a query-remove.
#pragma once

#include <cstdint>
#include <string>

namespace sim::host::journal
{

std::string listenersFolder();
std::string answersFolder();

void append(const std::string& line);
// Asks every live listening process, in the order they registered, whether
// the letters may go; stops at the first refusal. A process that is gone or
// does not answer in time counts as not refusing.
bool queryRemove(std::uint32_t unitMask);

} // namespace sim::host::journal
