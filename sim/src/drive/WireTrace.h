// Whether the wire trace is on: callers build a line's hex text only then,
// since a CD block write would otherwise format 96 KiB of text for nothing.
#pragma once

namespace sim::drive
{

// True when TBM_SIM_TRACE names a file.
bool traceEnabled();

} // namespace sim::drive
