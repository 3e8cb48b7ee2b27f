// Points of the static curve, through the gain computer of every code path
// this CPU runs, with the threshold settled and as if gliding.
#include "engine/gaincurve.h"
#include "engine/gainpaths.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <random>

namespace qz::test {
namespace {

// One expected point of the static curve: levels and gain in dB, the ratio as the compressor ratio
// (prepareGainCurve is given its reciprocal), and the expected above-threshold flag.
struct CurvePoint {
    bool soft;
    double thresholdDb;
    double ratio;
    double envelopeDb;
    double gainDb;
    double toleranceDb;
    bool above;
};

// Lets gtest name a failing point by knee, threshold, ratio and level instead of dumping the
// struct's bytes.
void PrintTo(const CurvePoint& p, std::ostream* os) {
    *os << (p.soft ? "soft" : "hard") << " T " << p.thresholdDb << " ratio " << p.ratio << " at " << p.envelopeDb;
}

class GainCurvePoints : public ::testing::TestWithParam<CurvePoint> {};

// Gain of a path for one envelope value; threshold settled or gliding.
double pathGain(EngineCodePath path, const GainCurve& curve, bool soft, double envelope, double threshold,
                bool settled) {
    // Runs the path's gain computer over a single lane; the envelope and threshold are linear, not
    // dB.
    double gains[1] = {0.0};
    gainsOf(path, curve, soft, settled, threshold, &envelope, gains, 1);
    return gains[0];
}

// Every code path built into the binary; each test skips those this CPU cannot run.
const auto& kPaths = kBuiltCodePaths;

TEST_P(GainCurvePoints, GainAndAboveFlag) {
    const CurvePoint& p = GetParam();
    GainCurve curve;
    // The curve is prepared from the slope 1 / ratio: ratio 4 gives 0.25, ratio 0.8 gives 1.25,
    // which expands.
    prepareGainCurve(curve, p.thresholdDb, 1.0 / p.ratio, p.soft ? 1 : 0);
    const double threshold = std::pow(10.0, p.thresholdDb * 0.05);
    const double envelope = std::pow(10.0, p.envelopeDb * 0.05);
    for (EngineCodePath path : kPaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        // The settled and the gliding branch must give the same gain when the threshold already
        // equals its target.
        for (bool settled : {false, true}) {
            const double g = pathGain(path, curve, p.soft, envelope, threshold, settled);
            // A tolerance of 0.0 demands exact unity gain (0 dB) for points at or below the knee.
            EXPECT_NEAR(linearToDb(g), p.gainDb, p.toleranceDb)
                << Engine::codePathName(path) << ", settled " << settled;
        }
    }
    // The flag is checked once, independent of the path, with the same linear threshold passed for
    // both threshold arguments.
    EXPECT_EQ(isAboveThreshold(envelope, threshold, threshold, curve, p.soft), p.above);
}

// Hard-knee example: threshold -20 dB, ratio 4, exponent 1/4 - 1 = -0.75; at -10 dB the envelope
// is 10 dB over, giving -7.5 dB. At exactly -20 dB the flag is false, since above means strictly
// greater. Ratio 0.8 gives exponent +0.25, so 10 dB over lifts by 2.5 dB.
INSTANTIATE_TEST_SUITE_P(
    Curve, GainCurvePoints,
    ::testing::Values(
        // hard knee: E = 1/ratio - 1 above the threshold, strictly greater
        CurvePoint{false, -20.0, 4.0, -10.0, -7.5, 1e-9, true},
        CurvePoint{false, -20.0, 4.0, 0.0, -15.0, 1e-9, true},
        CurvePoint{false, -20.0, 4.0, -20.0, 0.0, 0.0, false},
        CurvePoint{false, -20.0, 4.0, -35.0, 0.0, 0.0, false},
        CurvePoint{false, -20.0, 0.8, -10.0, 2.5, 1e-9, true},
        CurvePoint{false, -20.0, 0.8, 0.0, 5.0, 1e-9, true},
        CurvePoint{false, -20.0, 1.0, -5.0, 0.0, 1e-12, true},
        // soft knee, threshold -20 dB, ratio 4
        CurvePoint{true, -20.0, 4.0, -45.0, 0.0, 0.0, false},
        CurvePoint{true, -20.0, 4.0, -40.0, 0.0, 0.0, false},
        CurvePoint{true, -20.0, 4.0, -30.0, 2.39, 0.005, false},
        CurvePoint{true, -20.0, 4.0, -20.0, 0.0, 1e-9, true},
        CurvePoint{true, -20.0, 4.0, -10.0, -4.77, 0.005, true},
        CurvePoint{true, -20.0, 4.0, 0.0, -12.95, 0.005, true},
        // the step at the upper region boundary, T + 3 dB
        CurvePoint{true, 0.0, 2.0, 2.9, -0.78, 0.005, true},
        CurvePoint{true, 0.0, 2.0, 3.1, 0.11, 0.005, true},
        // ratio 1: flat spline, unity gain
        CurvePoint{true, -20.0, 1.0, -30.0, 0.0, 1e-9, false},
        CurvePoint{true, -20.0, 1.0, -10.0, 0.0, 1e-9, true},
        CurvePoint{true, -20.0, 1.0, 10.0, 0.0, 1e-9, true},
        // threshold -40 dB, ratio 20
        CurvePoint{true, -40.0, 20.0, -50.0, 2.96, 0.005, false},
        CurvePoint{true, -40.0, 20.0, -30.0, -6.63, 0.005, true}));

// The vector paths' log and exp against the plain pow over the whole range
// of envelopes, thresholds, ratios and both knees.
TEST(GainCurve, EveryPathAgreesWithPowAcrossTheRange) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> envelopeDb(-80.0, 30.0), thresholdDb(-40.0, 0.0), ratio(0.8, 20.0);
    for (int round = 0; round < 200; ++round) {
        // Rounds alternate the knee, so each knee gets 100 random curves.
        const bool soft = round % 2 == 1;
        const double t = thresholdDb(gen);
        GainCurve curve;
        prepareGainCurve(curve, t, 1.0 / ratio(gen), soft ? 1 : 0);
        const double theta = std::pow(10.0, t * 0.05);
        double envelopes[8], want[8];
        for (int i = 0; i < 8; ++i) {
            envelopes[i] = std::pow(10.0, envelopeDb(gen) * 0.05);
            // referenceGain gets the threshold and its reciprocal and serves as the expected value
            // for every path.
            want[i] = referenceGain(envelopes[i], theta, 1.0 / theta, curve, soft);
        }
        for (EngineCodePath path : kPaths) {
            if (!Engine::codePathAvailable(path))
                continue;
            for (bool settled : {false, true}) {
                double got[8];
                // Eight envelopes in one call, so the vector paths fill their lanes rather than
                // run a single element.
                gainsOf(path, curve, soft, settled, theta, envelopes, got, 8);
                for (int i = 0; i < 8; ++i)
                    ASSERT_NEAR(got[i], want[i], 1e-13 * want[i])
                        << Engine::codePathName(path) << " settled " << settled << " envelope " << envelopes[i];
            }
        }
    }
}

TEST(GainCurve, SoftKneeExponentAtMinusThirtyDb) {
    GainCurve curve;
    prepareGainCurve(curve, -20.0, 0.25, 1);
    // The lower knot sits at T - 20 dB: with T = -20 that is -40 dB, amplitude 0.01.
    EXPECT_DOUBLE_EQ(curve.kneeLowLinear, std::pow(10.0, -2.0));
    const double x = -30.0;
    // The middle quadratic evaluated at -30 dB gives exponent about -0.2386; times (-30 - (-20)) =
    // -10 dB of envelope over threshold this is about +2.39 dB, the soft-knee point listed above.
    EXPECT_NEAR((x * curve.kneeMiddle[2] + curve.kneeMiddle[1]) * x + curve.kneeMiddle[0], -0.2386, 5e-5);
}

TEST(GainCurve, HardKneePreparationLeavesSoftFieldsAlone) {
    GainCurve curve;
    prepareGainCurve(curve, -20.0, 0.25, 1);
    const GainCurve soft = curve;
    // A hard-knee preparation sets the exponent to slope - 1 = 0.5 - 1 = -0.5 and leaves the
    // soft-knee fields from the earlier call as they were.
    prepareGainCurve(curve, -10.0, 0.5, 0);
    EXPECT_EQ(curve.hardExponent, -0.5);
    EXPECT_EQ(curve.kneeLowLinear, soft.kneeLowLinear);
    EXPECT_EQ(curve.kneeUpper[0], soft.kneeUpper[0]);
}

} // namespace
} // namespace qz::test
