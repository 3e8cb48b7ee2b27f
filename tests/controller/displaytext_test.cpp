// Texts the host shows for normalized values (getParamStringByValue).
#include "controllertesting.h"

#include <cmath>
#include <limits>

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct ShownRow {
    ParamID id;
    const char* name;
    const char* at[5]; // n = 0, 0.25, 0.5, 0.75, 1
};

constexpr ParamValue kPoints[5] = {0.0, 0.25, 0.5, 0.75, 1.0};

constexpr ShownRow kShown[] = {
    {0, "Attack", {"0.0", "50.0", "100.0", "150.0", "200.0"}},
    {1, "Release", {"50", "158", "500", "1581", "5000"}},
    {2, "Threshold", {"-40.0", "-30.0", "-20.0", "-10.0", "0.0"}},
    {3, "Ratio", {"0.80", "1.79", "4.00", "8.94", "20.00"}},
    {4, "Output Gain", {"-20.0", "-10.0", "0.0", "10.0", "20.0"}},
    {5, "Soft Knee", {"Off", "Off", "Off", "On", "On"}},
    {6, "Look Ahead", {"Off", "Off", "Off", "On", "On"}},
    {7, "VuIn", {"0.0000", "0.2500", "0.5000", "0.7500", "1.0000"}},
    {8, "VuOut", {"0.0000", "0.2500", "0.5000", "0.7500", "1.0000"}},
    {9, "OverIn", {"Off", "Off", "Off", "On", "On"}},
    {10, "OverOut", {"Off", "Off", "Off", "On", "On"}},
    {11, "Above", {"Off", "Off", "Off", "On", "On"}},
    {12, "Bypass", {"Off", "Off", "Off", "On", "On"}},
    {13, "Reduction", {"-40.0", "-27.5", "-15.0", "-2.5", "10.0"}},
};

using DisplayTextTest = ControllerTest;

TEST_F(DisplayTextTest, EveryParameterAtFivePoints) {
    for (const ShownRow& row : kShown)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(shown(row.id, kPoints[i]), row.at[i]) << row.name << " at n = " << kPoints[i];
}

TEST_F(DisplayTextTest, OutputGainNearZeroNeverShowsMinusZero) {
    // Output Gain spans 40 dB: n = 0.5 +- d is +-40 d dB.
    EXPECT_EQ(shown(kOutputGain, 0.5 - 1e-7), "0.0");  // -0.000004 dB
    EXPECT_EQ(shown(kOutputGain, 0.5 + 1e-7), "0.0");
    EXPECT_EQ(shown(kOutputGain, 0.5 - 1.2e-6), "0.0"); // -0.000048 dB, still below 0.00005
    EXPECT_EQ(shown(kThreshold, 1.0 - 1e-9), "0.0");     // rounding noise below the top of the range
}

TEST_F(DisplayTextTest, OutputGainAtMinusFourHundredthsShowsMinusZero) {
    // Only magnitudes below 0.00005 become zero; -0.04 dB rounds to -0.0.
    EXPECT_EQ(shown(kOutputGain, 0.499), "-0.0");
    EXPECT_EQ(shown(kOutputGain, 0.5 - 2.5e-6), "-0.0"); // -0.0001 dB
}

TEST_F(DisplayTextTest, TogglesShowOnOnlyAboveOneHalf) {
    for (ParamID id : {5u, 6u, 9u, 10u, 11u, 12u}) {
        EXPECT_EQ(shown(id, 0.5), "Off") << id;
        EXPECT_EQ(shown(id, std::nextafter(0.5, 1.0)), "On") << id;
    }
}

// The Reduction meter shows the gain in dB to 0.1: negative while reducing,
// positive for a lift, 0.0 at rest (its default).
TEST_F(DisplayTextTest, ReductionShowsTheGainInDb) {
    const auto normalized = [](double dB) { return (dB + 40.0) / 50.0; };
    EXPECT_EQ(shown(kReduction, normalized(-6.2)), "-6.2");
    EXPECT_EQ(shown(kReduction, normalized(-10.4846)), "-10.5");
    EXPECT_EQ(shown(kReduction, 0.8), "0.0");
    EXPECT_EQ(shown(kReduction, normalized(2.6)), "2.6");
}

TEST_F(DisplayTextTest, NotANumberNeverShowsNan) {
    const ParamValue nan = std::numeric_limits<ParamValue>::quiet_NaN();
    // Linear ranges show zero (the near-zero rule), exponential ranges their
    // default, toggles Off.
    EXPECT_EQ(shown(kAttack, nan), "0.0");
    EXPECT_EQ(shown(kThreshold, nan), "0.0");
    EXPECT_EQ(shown(kOutputGain, nan), "0.0");
    EXPECT_EQ(shown(kVuIn, nan), "0.0000");
    EXPECT_EQ(shown(kRelease, nan), "500");
    EXPECT_EQ(shown(kRatio, nan), "4.00");
    EXPECT_EQ(shown(kSoftKnee, nan), "Off");
    EXPECT_EQ(shown(kBypass, nan), "Off");
}

TEST_F(DisplayTextTest, ValuesOutsideTheRangeAreShownUnlimited) {
    // The host asks about any value; the mapping is not limited.
    EXPECT_EQ(shown(kAttack, 1.5), "300.0");
    EXPECT_EQ(shown(kThreshold, -0.5), "-60.0");
    EXPECT_EQ(shown(kRelease, 1.5), "50000");
}

TEST_F(DisplayTextTest, TextTooLongForTheBufferIsEmpty) {
    // 1e300 ms would take 300 digits: the host gets an empty text, never a
    // cut-off number (and no write past its 128 units).
    EXPECT_EQ(shown(kAttack, 1e300), "");
    EXPECT_EQ(shown(kRelease, 1e300), "inf");
}

} // namespace
} // namespace qz::testing
