/*
 * Converts between the SDK's zero-terminated UTF-16 strings and UTF-8 std::string, turning
 * unpaired surrogates and malformed UTF-8 into U+FFFD. The UTF-16 to UTF-8 direction encodes each
 * code point through appendUtf8. The UTF-8 to UTF-16 direction decodes into a caller-sized buffer
 * and always terminates it when capacity is nonzero.
 */
#include "utf16text.h"

#include "../lib/utf8.h"

namespace VSTGUI {

std::string utf16ToUtf8(const Steinberg::char16* text, size_t maxUnits) {
    std::string out;
    if (!text)
        return out;
    for (size_t i = 0; i < maxUnits && text[i]; ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        // A high surrogate counts as a pair only if the next unit is a low surrogate inside
        // maxUnits; D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && static_cast<uint16_t>(text[i + 1]) >= 0xDC00
            && static_cast<uint16_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

void utf8ToUtf16(const std::string& text, Steinberg::char16* out, size_t capacity) {
    if (!out || capacity == 0)
        return;
    size_t n = 0;
    // Keeps one unit free for the terminator and returns false when a code point no longer fits;
    // with capacity 4 and n at 2, a pair fails the n + 2 test, so a pair is never split.
    const auto put = [&](uint32_t c) {
        if (c >= 0x10000) {
            if (n + 2 >= capacity)
                return false;
            c -= 0x10000;
            out[n++] = static_cast<Steinberg::char16>(0xD800 + (c >> 10));
            out[n++] = static_cast<Steinberg::char16>(0xDC00 + (c & 0x3FF));
            return true;
        }
        if (n + 1 >= capacity)
            return false;
        out[n++] = static_cast<Steinberg::char16>(c);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Length from the lead byte: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
        // continuation byte or any other pattern gives 0, which is invalid.
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        // Keeps the lead byte's payload bits; for length 2 the mask is 0xFF >> 3 = 0x1F.
        uint32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are malformed.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        if (!put(valid ? c : 0xFFFD))
            break;
        // After a malformed sequence only the lead byte is skipped, so the following byte is
        // examined again as a possible lead.
        i += valid ? length : 1;
    }
    out[n] = 0;
}

} // namespace VSTGUI
