#pragma once
// UTF-16 (the SDK's TChar strings) to UTF-8 and back.

#include "pluginterfaces/base/ftypes.h"

#include <string>

namespace VSTGUI {

// Stops at the first zero or after maxUnits units; unpaired surrogates
// become U+FFFD.
std::string utf16ToUtf8(const Steinberg::char16* text, size_t maxUnits);
// Writes at most capacity - 1 units and a terminating zero (never cutting a
// surrogate pair); malformed UTF-8 becomes U+FFFD.
void utf8ToUtf16(const std::string& text, Steinberg::char16* out, size_t capacity);

} // namespace VSTGUI
