// Inputs outside the design: parameter values outside [0, 1] or NaN, and
// non-finite or overflowing samples.
#include "engine/detector.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace qz::test {
namespace {

constexpr double kRate = 48000.0;

TEST(Robustness, OutOfRangeValuesActAsTheNearestLimit) {
    ParameterValues wild;
    wild.threshold = 1.5; // would put the spline knots out of order
    wild.ratio = -3.0;
    wild.attack = std::numeric_limits<double>::quiet_NaN();
    wild.softKnee = 1;
    ParameterValues tame = wild;
    tame.threshold = 1.0;
    tame.ratio = 0.0;
    tame.attack = 0.5; // the default
    const Stereo in = bursts(20000, 1.5, 0.1, 1000, 3000, kRate);
    Engine a, b;
    a.setSampleRate(kRate);
    b.setSampleRate(kRate);
    a.activate(512, wild);
    b.activate(512, tame);
    const Recorded ra = run<double>(a, in, {512});
    const Recorded rb = run<double>(b, in, {512});
    EXPECT_EQ(ra.out.l, rb.out.l);
    for (double x : ra.out.l)
        ASSERT_TRUE(std::isfinite(x));
}

struct BadSample {
    double value;
    bool lookAhead;
};

class NonFiniteInput : public ::testing::TestWithParam<BadSample> {};

TEST_P(NonFiniteInput, EngineRecoversOnceTheSampleHasLeftTheDelay) {
    Settings settings{.attackMs = 1.0, .thresholdDb = -30.0, .ratio = 8.0, .lookAhead = GetParam().lookAhead};
    const Stereo clean = sine(48000, 0.5, 440.0, kRate, 0.8);
    Stereo dirty = clean;
    dirty.l[1000] = GetParam().value;
    Engine e, reference;
    activate(e, settings);
    activate(reference, settings);
    const Recorded got = run<double>(e, dirty, {256});
    // Finite again from the block after the one in which the sample left.
    const size_t finiteFrom = (1000 + 239) / 256 * 256 + 256;
    for (size_t i = finiteFrom; i < got.out.size(); ++i)
        ASSERT_TRUE(std::isfinite(got.out.l[i]) && std::isfinite(got.out.r[i])) << i;
    for (const MeterValues& m : got.meters) {
        ASSERT_TRUE(std::isfinite(m.vuIn));
        ASSERT_TRUE(std::isfinite(m.vuOut));
    }
    if (!std::isfinite(GetParam().value)) {
        // Back to normal compression: close to an engine that never saw it.
        const Recorded want = run<double>(reference, clean, {256});
        EXPECT_NEAR(got.out.l.back(), want.out.l.back(), 1e-3);
        EXPECT_FALSE(got.meters.back().overIn);
    } else {
        // A finite 1e200 is a real (if absurd) level, heard as the detector's
        // ceiling: from the block after it the output is what the ceiling
        // itself gives.
        Stereo atCeiling = clean;
        atCeiling.l[1000] = kDetectorCeiling;
        const Recorded want = run<double>(reference, atCeiling, {256});
        for (size_t i = finiteFrom; i < got.out.size(); ++i)
            ASSERT_EQ(got.out.l[i], want.out.l[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, NonFiniteInput,
                         ::testing::Values(BadSample{std::numeric_limits<double>::quiet_NaN(), false},
                                           BadSample{std::numeric_limits<double>::quiet_NaN(), true},
                                           BadSample{std::numeric_limits<double>::infinity(), false},
                                           BadSample{-std::numeric_limits<double>::infinity(), true},
                                           BadSample{1e200, false}));

TEST(Robustness, FiniteInputAfterRecoveryBehavesAsAfterActivation) {
    // With look-ahead on the bad sample never reaches the detector again
    // once it is reset; the output after the delay equals a fresh engine's
    // output for the same input, apart from the meters' smoothers.
    Settings settings{.attackMs = 1.0, .thresholdDb = -30.0, .ratio = 8.0, .lookAhead = true};
    Engine e, fresh;
    activate(e, settings);
    activate(fresh, settings);
    Stereo bad = constant(256, 0.0, 0.0);
    bad.l[0] = std::numeric_limits<double>::quiet_NaN();
    run<double>(e, bad, {256});
    run<double>(fresh, constant(256, 0.0, 0.0), {256});
    const Stereo in = sine(4800, 0.7, 300.0, kRate);
    const Recorded a = run<double>(e, in, {256});
    const Recorded b = run<double>(fresh, in, {256});
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(a.out.l[i], b.out.l[i], 1e-12 + 1e-9 * std::fabs(b.out.l[i])) << i;
}

} // namespace
} // namespace qz::test
