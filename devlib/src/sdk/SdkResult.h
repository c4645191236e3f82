// Result codes of the device SDK and its transports.
#pragma once

constexpr int TOV_OK = 0;
constexpr int TOV_ERROR = -1;
constexpr int TOV_INSUFFICIENT_SPACE = -2;
constexpr int TOV_INVALID_ARG = -3;
// Enumeration only: the set of present HID devices could not be obtained.
constexpr int TOV_NO_DEVICE_SET = -4;
// What the Tov_ functions hand on for a final -1, -2 or -3.
constexpr int TOV_FAILED = -5;
// The drive answered the command with a failed status: it was carried but
// refused (a wrong password, an address outside the area). Not retried.
constexpr int TOV_REFUSED = -6;
// The SDK worker caught an exception while it executed the call.
constexpr int TOV_WORKER_EXCEPTION = -1234;
