#pragma once
// Prints a plain parameter value with a fixed number of decimals into a
// host's 128-unit text buffer.

#include "pluginterfaces/vst/vsttypes.h"

namespace qz {

// "%.*lf" with `precision` decimals, no unit. Text that does not fit the
// buffer (or a failed print) leaves the buffer empty rather than cut short.
void printPlainValue(double plain, Steinberg::int32 precision, Steinberg::Vst::String128 text);

} // namespace qz
