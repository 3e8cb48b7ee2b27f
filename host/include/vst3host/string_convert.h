// Conversions between the SDK's UTF-16 strings (String128, TChar*) and UTF-8.
#pragma once

#include <pluginterfaces/vst/vsttypes.h>

#include <string>
#include <string_view>

namespace vst3host {

// Reads up to maxChars code units or to the first zero.
std::string toUtf8(const Steinberg::Vst::TChar* text, size_t maxChars = 128);

// Writes at most capacity - 1 code units and a terminating zero.
void toUtf16(std::string_view text, Steinberg::Vst::TChar* out, size_t capacity = 128);

// Reads a fixed-size char field of a factory record, which need not be zero-terminated.
std::string fromFixedField(const char* field, size_t size);

} // namespace vst3host
