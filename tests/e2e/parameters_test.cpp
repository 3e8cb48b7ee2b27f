// The sixteen parameters as a host lists, shows, types and restores them
// through the bundle's controller.
#include "bundle.h"

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Builds a rig for each test and checks the sixteen parameters against the two tables: descriptors
// and defaults from kInfos, and the text shown at five normalized points from kTexts. Further
// tests parse typed text into normalized values and refuse unknown IDs. The last tests write
// processor state records field by field, at byte offsets, to see how the controller follows them,
// clamps out-of-range fields and ignores short records.
struct Info {
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
};

// Rows are in parameter-ID order, so row i describes ID i; the flags are the raw values the
// controller reports.
const Info kInfos[16] = {
    {"Attack", "ms", 0, 0.5, 1},   {"Release", "ms", 0, 0.5, 1}, {"Threshold", "dB", 0, 0.5, 1},
    {"Ratio", "", 0, 0.5, 1},      {"Output Gain", "dB", 0, 0.5, 1}, {"Soft Knee", "", 1, 0.0, 1},
    {"Look Ahead", "", 1, 0.0, 1}, {"VuIn", "dB", 0, 0.0, 2},    {"VuOut", "dB", 0, 0.0, 2},
    {"OverIn", "", 1, 0.0, 2},     {"OverOut", "", 1, 0.0, 2},   {"Above", "", 1, 0.0, 2},
    {"Bypass", "", 1, 0.0, 0x10001},  {"Reduction", "dB", 0, 0.8, 2}, {"Sidechain", "", 1, 0.0, 0x9},
    {"Mix", "%", 0, 1.0, 1},
};

// Shown text at n = 0, 0.25, 0.5, 0.75, 1.
const char* const kTexts[16][5] = {
    {"0.0", "50.0", "100.0", "150.0", "200.0"},
    {"50", "158", "500", "1581", "5000"},
    {"-40.0", "-30.0", "-20.0", "-10.0", "0.0"},
    {"0.80", "1.79", "4.00", "8.94", "20.00"},
    {"-20.0", "-10.0", "0.0", "10.0", "20.0"},
    {"Off", "Off", "Off", "On", "On"},
    {"Off", "Off", "Off", "On", "On"},
    {"0.0000", "0.2500", "0.5000", "0.7500", "1.0000"},
    {"0.0000", "0.2500", "0.5000", "0.7500", "1.0000"},
    {"Off", "Off", "Off", "On", "On"},
    {"Off", "Off", "Off", "On", "On"},
    {"Off", "Off", "Off", "On", "On"},
    {"Off", "Off", "Off", "On", "On"},
    {"-40.0", "-27.5", "-15.0", "-2.5", "10.0"},
    {"Internal", "Internal", "External", "External", "External"},
    {"0", "25", "50", "75", "100"},
};

} // namespace

TEST(Parameters, SixteenWithTheirDescriptors) {
    e2e::Rig rig({}, false);
    const auto params = rig.plugin->parameters();
    ASSERT_EQ(params.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(kInfos[i].title);
        EXPECT_EQ(params[i].info.id, i);
        EXPECT_EQ(params[i].title, kInfos[i].title);
        EXPECT_EQ(params[i].units, kInfos[i].units);
        EXPECT_EQ(params[i].shortTitle, "");
        EXPECT_EQ(params[i].info.stepCount, kInfos[i].stepCount);
        EXPECT_NEAR(params[i].info.defaultNormalizedValue, kInfos[i].defaultNormalized, 1e-15);
        EXPECT_EQ(params[i].info.flags, kInfos[i].flags);
        EXPECT_EQ(params[i].info.unitId, 0) << "the root unit";
        // Right after setup, the controller's current value equals the declared default for every
        // parameter.
        EXPECT_NEAR(rig.plugin->controller()->getParamNormalized(static_cast<ParamID>(i)),
                    kInfos[i].defaultNormalized, 1e-15);
    }
}

TEST(Parameters, ShownTexts) {
    e2e::Rig rig({}, false);
    // For example, Release at 0.5 shows 500 because it spans 50 to 5000 ms on a log scale: 50 ×
    // 100^0.5 = 500. Ratio at 0.25 shows 1.79 because 0.8 × 25^0.25 ≈ 1.79.
    const double points[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (ParamID id = 0; id < 16; ++id)
        for (int k = 0; k < 5; ++k) {
            auto text = rig.plugin->valueToText(id, points[k]);
            ASSERT_TRUE(text) << text.error();
            EXPECT_EQ(text.value(), kTexts[id][k]) << kInfos[id].title << " at " << points[k];
        }
}

TEST(Parameters, NoNegativeZeroForTinyOutputGains) {
    e2e::Rig rig({}, false);
    // n for a plain gain g dB: (g + 20) / 40.
    const std::pair<double, const char*> cases[] = {
        {0.5 - 1e-12, "0.0"}, {0.5 + 1e-12, "0.0"}, {(-0.00004 + 20) / 40, "0.0"}, {(-0.04 + 20) / 40, "-0.0"}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(rig.plugin->valueToText(e2e::kOutputGain, n).value(), expected) << n;
}

TEST(Parameters, TypedText) {
    e2e::Rig rig({}, false);
    struct Case {
        ParamID id;
        const char* text;
        double expected;
    };
    // Expected values invert the shown mappings. Release 1000 ms is 20 times the 50 ms floor, so n
    // = log 20 / log 100. Ratio 2 is 2.5 times 0.8, so n = log 2.5 / log 25. Output Gain 6 dB
    // gives (6 + 20) / 40 = 0.65. Out-of-range text clamps, as Ratio 0 and 100 and Threshold -100
    // show.
    const Case cases[] = {
        {e2e::kRelease, "1000", std::log(20.0) / std::log(100.0)},
        {e2e::kRatio, "2", std::log(2.5) / std::log(25.0)},
        {e2e::kRatio, "4", 0.5},
        {e2e::kRatio, "0", 0.0},
        {e2e::kRatio, "100", 1.0},
        {e2e::kThreshold, "-100", 0.0},
        {e2e::kThreshold, "-30", 0.25},
        {e2e::kAttack, "50", 0.25},
        {e2e::kOutputGain, "6", 0.65},
        {15, "40", 0.4},
        {14, "External", 1.0},
        {14, "Internal", 0.0},
    };
    for (const Case& c : cases) {
        auto n = rig.plugin->textToValue(c.id, c.text);
        ASSERT_TRUE(n) << c.text << ": " << n.error();
        EXPECT_NEAR(n.value(), c.expected, 1e-12) << c.text;
    }
    // Empty, non-numeric and nan input are all refused rather than mapped to a value.
    for (const char* bad : {"", "abc", "nan"})
        EXPECT_FALSE(rig.plugin->textToValue(e2e::kThreshold, bad)) << "'" << bad << "'";
    // ID 16 is one past the last parameter, and an entry missing from a list parameter is refused
    // as well.
    EXPECT_FALSE(rig.plugin->textToValue(16, "1"));
    EXPECT_FALSE(rig.plugin->textToValue(14, "Sideways"));
}

TEST(Parameters, UnknownIdsAreRefused) {
    e2e::Rig rig({}, false);
    auto* c = rig.plugin->controller();
    ParameterInfo info{};
    EXPECT_EQ(c->getParameterInfo(16, info), kResultFalse);
    EXPECT_EQ(c->getParameterInfo(-1, info), kResultFalse);
    String128 text{};
    EXPECT_EQ(c->getParamStringByValue(16, 0.5, text), kResultFalse);
    EXPECT_EQ(c->setParamNormalized(4711, 0.5), kResultFalse);
    EXPECT_EQ(c->getParamNormalized(16), 0.0);
}

TEST(Parameters, ControllerFollowsTheProcessorState) {
    e2e::Rig rig({}, false);
    // Example record: attack 0.25, release 0.75, threshold 0, ratio 1,
    // outputGain 0.5, soft knee 1, look ahead on, bypass off.
    auto bytes = e2e::stateBytes(rig.component());
    const double values[5] = {0.25, 0.75, 0.0, 1.0, 0.5};
    std::memcpy(bytes.data() + 8, values, sizeof values);
    const int32_t ints[3] = {1, 1, 0};
    std::memcpy(bytes.data() + 48, ints, sizeof ints);
    ASSERT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultOk);
    // VuIn is not in the record, so the 0.3 set here survives the transfer, as the expected list
    // shows.
    rig.plugin->controller()->setParamNormalized(e2e::kVuIn, 0.3);
    ASSERT_EQ(rig.plugin->transferStateToController(), kResultOk);
    // Entries 5 and 6 are the record's soft knee and look ahead ints read as 1.0; Bypass gives 0.0
    // at index 12, and Reduction keeps its 0.8 default at 13.
    const double expected[14] = {0.25, 0.75, 0.0, 1.0, 0.5, 1.0, 1.0, 0.3, 0, 0, 0, 0, 0.0, 0.8};
    for (ParamID id = 0; id < 14; ++id)
        EXPECT_EQ(rig.plugin->controller()->getParamNormalized(id), expected[id]) << id;
}

TEST(Parameters, ControllerLimitsOddRecordsAndIgnoresShortOnes) {
    e2e::Rig rig({}, false);
    auto* c = rig.plugin->controller();
    auto bytes = e2e::stateBytes(rig.component());
    const double odd[5] = {2.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5};
    std::memcpy(bytes.data() + 8, odd, sizeof odd);
    // Each knee int is limited to the switch's range, 2 reading as on (1.0) and -1 as off (0.0),
    // while the out-of-range attack and release doubles clamp to 1 and 0.
    for (auto [knee, expected] : {std::pair{2, 1.0}, {-1, 0.0}}) {
        std::memcpy(bytes.data() + 48, &knee, 4);
        ASSERT_EQ(c->setComponentState(e2e::streamOf(bytes)), kResultOk);
        EXPECT_EQ(c->getParamNormalized(e2e::kSoftKnee), expected) << knee;
        EXPECT_EQ(c->getParamNormalized(e2e::kAttack), 1.0);
        EXPECT_EQ(c->getParamNormalized(e2e::kRelease), 0.0);
        EXPECT_EQ(c->getParamNormalized(e2e::kThreshold), 0.5) << "not-a-number takes the default";
    }
    c->setParamNormalized(e2e::kRatio, 0.1);
    // The fields run to byte 60 (8 + 5 × 8 + 3 × 4), so 59 bytes cut off the bypass int; this
    // short record and a null stream both fail and leave Ratio at the 0.1 set just before.
    bytes.resize(59);
    EXPECT_EQ(c->setComponentState(e2e::streamOf(bytes)), kResultFalse);
    EXPECT_EQ(c->setComponentState(nullptr), kResultFalse);
    EXPECT_EQ(c->getParamNormalized(e2e::kRatio), 0.1);
}
