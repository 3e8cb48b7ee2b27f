// The meters' per-sample measurement as seen at block ends.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

TEST(Meters, ConstantHalfSettlesAtMinusSixDb) {
    Engine e;
    activate(e, Settings{});
    const Recorded r = run<double>(e, constant(3 * 48000, 0.5, 0.5), {512});
    EXPECT_NEAR(r.meters.back().vuIn, 1.0 + 20.0 * std::log10(0.5) / 60.0, 1e-6);
    EXPECT_NEAR(r.meters.back().vuIn, 0.8997, 1e-4);
}

TEST(Meters, PeakIsTheLargerSignedValue) {
    Engine e;
    activate(e, Settings{});
    const Recorded r = run<double>(e, constant(3 * 48000, -0.9, 0.1), {512});
    EXPECT_NEAR(r.meters.back().vuIn, 1.0 + 20.0 * std::log10(0.1) / 60.0, 1e-6);
}

TEST(Meters, OverFlagsAreSetAndCleared) {
    Settings settings{.thresholdDb = 0.0, .ratio = 1.0};
    Engine e;
    activate(e, settings);
    Stereo in = constant(4 * 48000, 1.2, 1.2);
    for (size_t i = 48000; i < in.size(); ++i)
        in.l[i] = in.r[i] = 0.5;
    const Recorded r = run<double>(e, in, {480});
    const MeterValues& loud = r.meters[99]; // end of the first second
    EXPECT_TRUE(loud.overIn);
    EXPECT_TRUE(loud.overOut);
    EXPECT_EQ(loud.vuIn, 1.0);
    EXPECT_FALSE(r.meters.back().overIn);
    EXPECT_FALSE(r.meters.back().overOut);
    // Once cleared it stays cleared while the level stays below 0 dB.
    size_t firstClear = 100;
    while (firstClear < r.meters.size() && r.meters[firstClear].overIn)
        ++firstClear;
    ASSERT_LT(firstClear, r.meters.size());
    for (size_t b = firstClear; b < r.meters.size(); ++b)
        EXPECT_FALSE(r.meters[b].overIn) << b;
}

TEST(Meters, SilenceGivesExactlyZeroAndAboveFollowsTheLastSample) {
    Settings settings{.attackMs = 0.0, .releaseMs = 50.0, .thresholdDb = -20.0};
    Engine e;
    activate(e, settings);
    Stereo in = constant(48000, 0.0, 0.0);
    const Recorded silent = run<double>(e, in, {512});
    EXPECT_EQ(silent.meters.back().vuIn, 0.0);
    EXPECT_EQ(silent.meters.back().vuOut, 0.0);
    EXPECT_FALSE(silent.meters.back().above);
    const Recorded loud = run<double>(e, constant(4800, 0.5, 0.5), {512});
    EXPECT_TRUE(loud.meters.back().above);
    e.clearMeters();
    EXPECT_FALSE(e.meters().above);
    EXPECT_EQ(e.meters().vuIn, 0.0);
}

TEST(Meters, InputMeterLeadsOutputMeterByTheDelay) {
    Engine e;
    activate(e, Settings{});
    Stereo in = constant(2048, 0.0, 0.0);
    for (size_t i = 1000; i < in.size(); ++i)
        in.l[i] = in.r[i] = 0.5;
    const Recorded r = run<double>(e, in, {1});
    size_t inputRises = 0, outputRises = 0;
    while (r.meters[inputRises].vuIn == 0.0)
        ++inputRises;
    while (r.meters[outputRises].vuOut == 0.0)
        ++outputRises;
    EXPECT_GT(inputRises, 1000u);
    EXPECT_EQ(outputRises - inputRises, 239u);
}

} // namespace
} // namespace qz::test
