#include "typednumber.h"

#include <cstdlib>

namespace qz {

bool startsWithNumber(const Steinberg::Vst::TChar* text) {
    if (!text)
        return false;
    // A number is plain ASCII; anything else ends the part worth reading.
    char ascii[128] = {};
    for (size_t i = 0; i + 1 < sizeof ascii && text[i]; ++i) {
        const auto c = static_cast<unsigned>(text[i]);
        ascii[i] = c < 0x80 ? static_cast<char>(c) : '\x01';
    }
    char* end = nullptr;
    std::strtod(ascii, &end);
    return end != ascii;
}

} // namespace qz
