// Values typed in as text (getParamValueByString).
#include "controllertesting.h"

#include <cmath>

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One typed entry: the parameter, the text as a host passes it, and the normalized value it must
// read as.
struct TypedRow {
    ParamID id;
    const char* text;
    ParamValue normalized;
};

// Expected values apply each parameter's mapping after limiting to its range. Release is
// exponential over 50..5000, so "1000" gives log(1000 / 50) / log(100). Ratio "2" uses the same
// formula with 2 / 0.8 and a span of 25.
const TypedRow kTyped[] = {
    {kRelease, "1000", std::log(20.0) / std::log(100.0)},
    {kRelease, "500", 0.5},
    {kRelease, "10", 0.0},     // limited to 50 first
    {kRelease, "1e9", 1.0},    // limited to 5000 first
    {kRatio, "2", std::log(2.5) / std::log(25.0)},
    {kRatio, "4", 0.5},
    {kRatio, "0", 0.0},
    {kRatio, "100", 1.0},
    {kThreshold, "-100", 0.0},
    {kThreshold, "-20", 0.5},
    {kThreshold, "12", 1.0},
    {kAttack, "50", 0.25},
    {kAttack, " 150 ms", 0.75}, // leading space and trailing unit: the number is read
    {kOutputGain, "-10.0", 0.25},
    {kVuIn, "0.75", 0.75},
    {kSoftKnee, "1", 1.0}, // toggles read the normalized value itself
    {kSoftKnee, "0", 0.0},
    {kBypass, "1", 1.0},
};

using TypedTextTest = ControllerTest;

// Each row must be accepted and read within 1e-12. The -1.0 start lies outside every expected
// value, so a call that accepts without writing fails.
TEST_F(TypedTextTest, TextIsReadAndMappedAfterLimiting) {
    for (const TypedRow& row : kTyped) {
        ParamValue normalized = -1.0;
        ASSERT_EQ(typed(row.id, row.text, normalized), kResultTrue) << row.id << " " << row.text;
        EXPECT_NEAR(normalized, row.normalized, 1e-12) << row.id << " " << row.text;
    }
}

// The ends must match exactly, so limiting to the range yields exactly 0 and 1 rather than a
// rounded logarithm.
TEST_F(TypedTextTest, RatioEndsAreExact) {
    ParamValue normalized = -1.0;
    ASSERT_EQ(typed(kRatio, "0", normalized), kResultTrue);
    EXPECT_EQ(normalized, 0.0);
    ASSERT_EQ(typed(kRatio, "100", normalized), kResultTrue);
    EXPECT_EQ(normalized, 1.0);
}

// Text must begin with a number. Empty text, letters, a lone sign, a unit before the number, and
// NaN spellings are all refused. This holds for a linear, an exponential and a toggle parameter,
// and the 0.125 sentinel must survive each refusal.
TEST_F(TypedTextTest, TextWithoutANumberIsRefusedAndLeavesTheValue) {
    for (const char* text : {"", "abc", "-", "ms 100", "nan", "NaN"}) {
        for (ParamID id : {kAttack, kRelease, kSoftKnee}) {
            ParamValue normalized = 0.125;
            EXPECT_EQ(typed(id, text, normalized), kResultFalse) << id << " '" << text << "'";
            EXPECT_EQ(normalized, 0.125);
        }
    }
}

TEST_F(TypedTextTest, ToggleNumbersOutsideZeroToOneAreLimited) {
    // Toggles take the typed number as the normalized value; a host must
    // still get a value in [0, 1] (found by the typed-text fuzzer).
    const TypedRow rows[] = {{kSoftKnee, "5", 1.0}, {kBypass, "-3", 0.0}, {kLookAhead, "0.75", 0.75},
                             {kOverIn, "1e300", 1.0}};
    for (const TypedRow& row : rows) {
        ParamValue normalized = -1.0;
        ASSERT_EQ(typed(row.id, row.text, normalized), kResultTrue) << row.id << " " << row.text;
        EXPECT_EQ(normalized, row.normalized) << row.id << " " << row.text;
    }
}

// A negative run of 2000 digits limits to 0. A run of 2000 letters holds no number and is refused.
TEST_F(TypedTextTest, VeryLongText) {
    ParamValue normalized = -1.0;
    // 2000 digits read as infinity, limited to the maximum.
    EXPECT_EQ(typed(kAttack, std::string(2000, '9'), normalized), kResultTrue);
    EXPECT_EQ(normalized, 1.0);
    EXPECT_EQ(typed(kAttack, "-" + std::string(2000, '9'), normalized), kResultTrue);
    EXPECT_EQ(normalized, 0.0);
    normalized = 0.125;
    EXPECT_EQ(typed(kAttack, std::string(2000, 'x'), normalized), kResultFalse);
    EXPECT_EQ(normalized, 0.125);
}

TEST_F(TypedTextTest, MalformedUtf16IsRefusedNotThrown) {
    // Lone surrogates make the SDK's Linux text conversion throw.
    for (std::u16string text : {std::u16string(u"\xDC00 12"), std::u16string(u"1\xD800x")}) {
        ParamValue normalized = 0.125;
        EXPECT_EQ(controller->getParamValueByString(kAttack, sdkText(text), normalized), kResultFalse);
        EXPECT_EQ(normalized, 0.125);
    }
}

// A null string is refused and the sentinel is kept.
TEST_F(TypedTextTest, NullTextIsRefused) {
    ParamValue normalized = 0.125;
    EXPECT_EQ(controller->getParamValueByString(kAttack, nullptr, normalized), kResultFalse);
    EXPECT_EQ(normalized, 0.125);
}

// Typed values show back in each parameter's own format: Release 1000 with no decimals, Ratio 2
// with two.
TEST_F(TypedTextTest, TypedTextShowsBackAsTyped) {
    ParamValue normalized = -1.0;
    ASSERT_EQ(typed(kRelease, "1000", normalized), kResultTrue);
    EXPECT_EQ(shown(kRelease, normalized), "1000");
    ASSERT_EQ(typed(kRatio, "2", normalized), kResultTrue);
    EXPECT_EQ(shown(kRatio, normalized), "2.00");
}

} // namespace
} // namespace qz::testing
