// The passwords a factory-new or reset drive carries, and the letter appended
// to every administrator password before it is hashed. The device library
// uses them when nothing else is configured; the simulated drive is made with
// them, so both sides agree.
#pragma once

namespace DeviceDefaults
{

// 18 lower-case ASCII letters.
constexpr const char kDefaultAdminPassword[] = "valbrotinkeshudmaq";
// 16 lower-case ASCII letters.
constexpr const char kDefaultUserPassword[] = "pirgostemvalokud";
// One ASCII letter. Drives in use expect the letter their administrator
// passwords were set with; changing it locks their administrators out.
constexpr const char kAdminSuffix[] = "x";

} // namespace DeviceDefaults
