/*
 * Converts between the SDK's 16-bit TChar strings and UTF-8, and reads fixed-size char fields.
 * toUtf8 stops at a zero unit or at maxChars and joins surrogate pairs; toUtf16 always terminates
 * its output and stops early to fit the capacity.
 */
#include "vst3host/string_convert.h"

#include <cstring>

namespace vst3host {

std::string toUtf8(const Steinberg::Vst::TChar* text, size_t maxChars)
{
    std::string out;
    if (!text)
        return out;
    for (size_t i = 0; i < maxChars && text[i] != 0; ++i) {
        // The cast through char16_t keeps a signed TChar from sign-extending. For example, the
        // pair D83D DE00 gives 0x1F600, written below as F0 9F 98 80; a high surrogate with no low
        // one after it is encoded on its own.
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxChars) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void toUtf16(std::string_view text, Steinberg::Vst::TChar* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    size_t n = 0;
    size_t i = 0;
    // put always keeps one slot free, so the terminator written at the end has room.
    auto put = [&](char32_t unit) {
        if (n + 1 < capacity)
            out[n++] = static_cast<Steinberg::Vst::TChar>(unit);
    };
    while (i < text.size() && n + 1 < capacity) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        size_t extra = 0;
        // The lead byte sets how many following bytes are folded in, six bits each; for example,
        // E2 82 AC gives 0x20AC, a single unit.
        if (b >= 0xF0) { c = b & 0x07; extra = 3; }
        else if (b >= 0xE0) { c = b & 0x0F; extra = 2; }
        else if (b >= 0xC0) { c = b & 0x1F; extra = 1; }
        ++i;
        for (size_t k = 0; k < extra && i < text.size(); ++k, ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    // n never exceeds capacity - 1, so this write stays inside the buffer.
    out[n] = 0;
}

std::string fromFixedField(const char* field, size_t size)
{
    // strnlen reads a field filled to its full size, with no terminator, only up to size.
    return std::string(field, strnlen(field, size));
}

} // namespace vst3host
