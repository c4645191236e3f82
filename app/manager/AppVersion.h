// The device manager's version, as the about box and the server see it.
#pragma once

namespace AppVersion
{
constexpr int kMajor = 1;
constexpr int kMinor = 1;
constexpr int kBuild = 1;
constexpr int kRevision = 7;
} // namespace AppVersion
