// The host learns the parameter set from getParameterCount/getParameterInfo.
#include "controllertesting.h"

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One row of the ParameterInfo a host should receive for a parameter.
struct ExpectedInfo {
    ParamID id;
    const char* title;
    const char* units;
    // 0 means a continuous range; 1 means two states, as for the toggles and the two-entry
    // Sidechain list.
    int32 stepCount;
    ParamValue defaultNormalized;
    // Compared as a whole, so any extra or missing flag bit fails the test.
    int32 flags;
};

// Written out here rather than read from the shared table, so a wrong table
// entry fails too.
constexpr ExpectedInfo kExpected[] = {
    {0, "Attack", "ms", 0, 0.5, 1},
    {1, "Release", "ms", 0, 0.5, 1},
    {2, "Threshold", "dB", 0, 0.5, 1},
    {3, "Ratio", "", 0, 0.5, 1},
    {4, "Output Gain", "dB", 0, 0.5, 1},
    {5, "Soft Knee", "", 1, 0.0, 1},
    {6, "Look Ahead", "", 1, 0.0, 1},
    {7, "VuIn", "dB", 0, 0.0, 2},
    {8, "VuOut", "dB", 0, 0.0, 2},
    {9, "OverIn", "", 1, 0.0, 2},
    {10, "OverOut", "", 1, 0.0, 2},
    {11, "Above", "", 1, 0.0, 2},
    {12, "Bypass", "", 1, 0.0, 0x10001},
    {13, "Reduction", "dB", 0, 0.8, 2},
    {14, "Sidechain", "", 1, 0.0, 1 | 0x8}, // a list: its texts are Internal and External
    {15, "Mix", "%", 0, 1.0, 1},
};

using ParameterInfoTest = ControllerTest;

// Exactly 16 parameters, and index i gives id i, so the host can use an index and an id
// interchangeably.
TEST_F(ParameterInfoTest, SixteenParametersWithIdEqualToIndex) {
    ASSERT_EQ(controller->getParameterCount(), 16);
    for (int32 index = 0; index < 16; ++index) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultTrue) << index;
        EXPECT_EQ(info.id, static_cast<ParamID>(index));
    }
}

TEST_F(ParameterInfoTest, EveryFieldAsTheTableSays) {
    for (const ExpectedInfo& expected : kExpected) {
        SCOPED_TRACE(expected.title);
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(expected.id), info), kResultTrue);
        EXPECT_EQ(info.id, expected.id);
        EXPECT_EQ(ascii(info.title), expected.title);
        // No parameter has a short title, and each sits in unit 0.
        EXPECT_EQ(ascii(info.shortTitle), "");
        EXPECT_EQ(ascii(info.units), expected.units);
        EXPECT_EQ(info.stepCount, expected.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, expected.defaultNormalized); // exact: 0.5 by the mapping
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, expected.flags);
    }
}

// A freshly initialized controller holds each default exactly.
TEST_F(ParameterInfoTest, EveryParameterStartsAtItsDefault) {
    for (const ExpectedInfo& expected : kExpected)
        EXPECT_EQ(controller->getParamNormalized(expected.id), expected.defaultNormalized) << expected.title;
}

TEST_F(ParameterInfoTest, DefaultsMapToTheirPlainValues) {
    // At 0.5, Attack gives 100 ms, Release 500 ms, Threshold -20 dB, Ratio 4 and Output Gain 0 dB;
    // at the top of its range Release is 5000 ms, and at the bottom Ratio is 0.8. These checks
    // allow a few units of rounding, unlike the exact checks in the other tests.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(0, 0.5), 100.0);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(1, 0.5), 500.0);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(2, 0.5), -20.0);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(3, 0.5), 4.0);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(4, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(1, 5000.0), 1.0);
    EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(3, 0.8), 0.0);
}

// The continuous ids 0–4, 7 and 8 report RangeParameter; Soft Knee (5), a toggle, reports
// Parameter.
TEST_F(ParameterInfoTest, ParameterObjectsAnswerAsRangeParameters) {
    // No class name of their own for the SDK's run-time class queries.
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 7u, 8u}) {
        Parameter* parameter = controller->getParameterObject(id);
        ASSERT_NE(parameter, nullptr);
        EXPECT_STREQ(parameter->isA(), "RangeParameter") << id;
    }
    EXPECT_STREQ(controller->getParameterObject(5)->isA(), "Parameter");
}

} // namespace
} // namespace qz::testing
