#include "plainvaluetext.h"

#include "pluginterfaces/base/ustring.h"

#include <cstdio>

namespace qz {

using namespace Steinberg;

void printPlainValue(double plain, int32 precision, Vst::String128 text) {
    // Printed to ASCII first: the SDK's own Linux float printer writes its
    // terminator at the untruncated length, past the buffer for huge values.
    char ascii[128];
    const int length = std::snprintf(ascii, sizeof(ascii), "%.*lf", static_cast<int>(precision), plain);
    if (length <= 0 || length >= static_cast<int>(sizeof(ascii))) {
        text[0] = 0;
        return;
    }
    UString(text, str16BufferSize(Vst::String128)).fromAscii(ascii);
}

} // namespace qz
