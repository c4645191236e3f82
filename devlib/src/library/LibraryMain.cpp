// The shared library's own translation unit. The exported functions and
// everything behind them come from the static core, taken in whole.
#include "DWVegaExports.h"
