// Delay line sizing per sample rate, impulse timing, and sample rates
// outside the usual range.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace qz::test {
namespace {

struct LatencyRow {
    double rate;
    int32_t delaySamples;
};

class LatencyTable : public ::testing::TestWithParam<LatencyRow> {};

TEST_P(LatencyTable, DelayIsFiveMillisecondsMinusOne) {
    Engine e;
    e.setSampleRate(GetParam().rate);
    ASSERT_TRUE(e.activate(512, ParameterValues{}));
    EXPECT_EQ(e.delaySamples(), GetParam().delaySamples);
    e.deactivate();
    EXPECT_EQ(e.delaySamples(), GetParam().delaySamples); // kept while inactive
}

INSTANTIATE_TEST_SUITE_P(Rates, LatencyTable,
                         ::testing::Values(LatencyRow{22050, 109}, LatencyRow{32000, 159}, LatencyRow{44100, 220},
                                           LatencyRow{48000, 239}, LatencyRow{88200, 440}, LatencyRow{96000, 479},
                                           LatencyRow{176400, 881}, LatencyRow{192000, 959},
                                           // below 300 Hz one slot: no delay; below 100 Hz still one
                                           LatencyRow{250, 0}, LatencyRow{50, 0}, LatencyRow{1, 0}));

TEST(Latency, Is220BeforeFirstActivation) {
    Engine e;
    EXPECT_EQ(e.delaySamples(), 220);
    EXPECT_FALSE(e.isReady());
}

class ImpulseTiming : public ::testing::TestWithParam<bool> {};

TEST_P(ImpulseTiming, ImpulseLeavesAtSample239At48k) {
    Settings settings;
    settings.lookAhead = GetParam();
    Engine e;
    activate(e, settings, 48000.0);
    Stereo in = constant(1024, 0.0, 0.0);
    in.l[0] = in.r[0] = 1.0;
    const Recorded out = run<double>(e, in, {512});
    for (size_t i = 0; i < 239; ++i)
        ASSERT_EQ(out.out.l[i], 0.0) << i; // the zeroed delay line
    EXPECT_GT(out.out.l[239], 0.5);
    EXPECT_EQ(out.out.l[239], out.out.r[239]);
    for (size_t i = 240; i < 1024; ++i)
        ASSERT_LT(std::fabs(out.out.l[i]), 1e-17) << i;
}

INSTANTIATE_TEST_SUITE_P(LookAhead, ImpulseTiming, ::testing::Bool());

TEST(Latency, LookAheadActsDelaySamplesEarlier) {
    // A step reaches the envelope 239 samples before the output with look
    // ahead, on the same sample without: the gain on the first loud output
    // sample differs.
    Settings settings{.attackMs = 0.0, .thresholdDb = -30.0, .ratio = 20.0};
    Stereo in = constant(2048, 0.001, 0.001);
    for (size_t i = 1000; i < 2048; ++i)
        in.l[i] = in.r[i] = 0.9;
    double firstLoud[2];
    for (bool look : {false, true}) {
        settings.lookAhead = look;
        Engine e;
        activate(e, settings, 48000.0);
        firstLoud[look] = run<double>(e, in, {512}).out.l[1000 + 239];
    }
    EXPECT_GT(firstLoud[0], 0.5);  // no reduction yet
    EXPECT_LT(firstLoud[1], 0.25); // already reduced
}

TEST(Latency, AbsurdSampleRatesAreRefused) {
    for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        Engine e;
        e.setSampleRate(rate);
        EXPECT_FALSE(e.activate(512, ParameterValues{})) << rate;
        EXPECT_FALSE(e.isReady());
        // Against the contract, processing stays silent instead of crashing.
        std::vector<double> l(64, 0.5), r(64, 0.5);
        double* io[2] = {l.data(), r.data()};
        e.processBlock64(io, io, 64);
        EXPECT_EQ(l[10], 0.0);
    }
}

TEST(Latency, NoDelayBelow300Hz) {
    Engine e;
    activate(e, Settings{}, 50.0, 16);
    Stereo in = constant(8, 0.0, 0.0);
    in.l[0] = 0.01;
    const Recorded out = run<double>(e, in, {8});
    EXPECT_NEAR(out.out.l[0], 0.01, 1e-12);
}

} // namespace
} // namespace qz::test
