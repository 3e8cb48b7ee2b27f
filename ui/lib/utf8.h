#pragma once
// The UTF-8 pieces that views and the editor binding share.

#include <cstdint>
#include <string>

namespace VSTGUI {

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void appendUtf8(std::string& out, uint32_t codePoint);

// Whether a byte continues a character rather than starting one.
inline bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace VSTGUI
