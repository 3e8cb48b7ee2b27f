/*
 * Checks the conversions between UTF-8 std::string and the VST 3 String128 UTF-16 buffer,
 * including round trips of characters outside the basic plane, truncation at the buffer's
 * capacity, and reading fixed char fields that may lack a terminating zero.
 */
#include "vst3host/string_convert.h"

#include <gtest/gtest.h>

using namespace Steinberg::Vst;

TEST(StringConvert, RoundTripsAsciiAndNonAscii)
{
    const std::string samples[] = {"", "Threshold", "Look Ahead", "-20.0", "µs", "Gain (dB) ✓", "𝄞 clef"};
    for (const auto& text : samples) {
        String128 wide {};
        vst3host::toUtf16(text, wide);
        EXPECT_EQ(vst3host::toUtf8(wide), text);
    }
}

TEST(StringConvert, CutsAtCapacityAndFixedFields)
{
    String128 wide {};
    vst3host::toUtf16(std::string(300, 'x'), wide);
    // Of the 128 units one holds the terminating zero, leaving 127 characters.
    EXPECT_EQ(vst3host::toUtf8(wide).size(), 127u);

    const char field[4] = {'a', 'b', 'c', 'd'}; // no terminating zero
    EXPECT_EQ(vst3host::fromFixedField(field, sizeof field), "abcd");
    const char shortField[8] = "ab";
    EXPECT_EQ(vst3host::fromFixedField(shortField, sizeof shortField), "ab");
}
