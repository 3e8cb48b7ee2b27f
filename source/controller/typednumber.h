#pragma once
// Whether typed text starts with a number. The SDK's text-to-number reading
// differs by platform (its Windows reading takes "abc" as 0), so the
// controller asks this first and refuses text that is no number anywhere.

#include "pluginterfaces/vst/vsttypes.h"

namespace qz {

bool startsWithNumber(const Steinberg::Vst::TChar* text);

} // namespace qz
