#pragma once
// UTF-16 (the SDK's TChar strings) to UTF-8, stopping at the first zero or
// after maxUnits units; unpaired surrogates become U+FFFD.

#include "pluginterfaces/base/ftypes.h"

#include <string>

namespace VSTGUI {

std::string utf16ToUtf8(const Steinberg::char16* text, size_t maxUnits);

} // namespace VSTGUI
