#pragma once
// The parameter table holds its texts as char16_t; the SDK's TChar is
// char16_t on Linux and macOS but wchar_t on Windows. Both are 16-bit UTF-16
// code units, so the table's text is handed to the SDK by pointer.

#include "pluginterfaces/vst/vsttypes.h"

namespace qz {

static_assert(sizeof(Steinberg::Vst::TChar) == sizeof(char16_t), "TChar must be a UTF-16 code unit");

inline const Steinberg::Vst::TChar* sdkText(const char16_t* text) {
    return reinterpret_cast<const Steinberg::Vst::TChar*>(text);
}

} // namespace qz
