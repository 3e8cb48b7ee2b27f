// The meters' per-sample measurement as seen at block ends.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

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


// --- the Reduction meter, against the gain the engine applied ---

// What the meter should read, computed from the engine's own output: with
// 0 dB output gain and a signal that never comes near 0, the gain of each
// sample is its output over the input it delayed. The block values follow
// the meter's rule (a new reduction at once, the held one falling back by
// the 400 ms pole per sample, the largest lift as it is).
struct GainMeter {
    std::vector<double> reductionDb, liftDb; // per block
    std::vector<double> gainDb;              // per sample
};

GainMeter fromGains(const Stereo& in, const Recorded& r, int32_t delay, const std::vector<int32_t>& blocks,
                    double rate) {
    GainMeter m;
    const double pole = std::exp(-2.2 / rate * 1000.0 / 400.0);
    double held = 0.0;
    size_t pos = 0;
    for (size_t b = 0; pos < in.size(); ++b) {
        const size_t end = std::min(in.size(), pos + static_cast<size_t>(blocks[b % blocks.size()]));
        double reduction = 0.0, lift = 0.0;
        for (; pos < end; ++pos) {
            const double input = pos >= static_cast<size_t>(delay) ? in.l[pos - static_cast<size_t>(delay)] : 0.0;
            const double dB = input == 0.0 ? 0.0 : linearToDb(r.out.l[pos] / (input + 1e-18));
            m.gainDb.push_back(dB);
            held = std::max(-dB, pole * held);
            if (held < 1e-9)
                held = 0.0;
            reduction = std::max(reduction, held);
            lift = std::max(lift, dB);
        }
        m.reductionDb.push_back(reduction);
        m.liftDb.push_back(lift);
    }
    return m;
}

// A tone on a constant, so the input never crosses 0; every value a float
// holds exactly, so the 32-bit run sees the samples the 64-bit run sees.
Stereo offsetTone(size_t n, double offset, double amplitude, double rate) {
    Stereo s = sine(n, amplitude, 220.0, rate);
    for (size_t i = 0; i < n; ++i)
        s.l[i] = s.r[i] = static_cast<float>(offset + s.l[i]);
    return s;
}

struct ReductionCase {
    std::string name;
    Settings settings;
    std::function<Stereo()> signal;
};

void PrintTo(const ReductionCase& c, std::ostream* os) { *os << c.name; }

class ReductionMeter : public ::testing::TestWithParam<ReductionCase> {};

// On every code path, 64-bit: the meter equals the computation from the
// gains within 1e-9 dB, block by block, for regular and odd block sizes;
// 32-bit gives the same meter values exactly.
TEST_P(ReductionMeter, ReadsTheGainTheEngineApplied) {
    const ReductionCase& c = GetParam();
    const Stereo in = c.signal();
    for (EngineCodePath path : kBuiltCodePaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        for (const std::vector<int32_t>& blocks : {std::vector<int32_t>{256}, std::vector<int32_t>{1, 7, 64, 1000, 333}}) {
            Engine e;
            ASSERT_TRUE(e.useCodePath(path));
            activate(e, c.settings);
            const Recorded r = run<double>(e, in, blocks);
            const GainMeter want = fromGains(in, r, e.delaySamples(), blocks, 48000.0);
            ASSERT_EQ(r.meters.size(), want.reductionDb.size());
            int bad = 0;
            for (size_t b = 0; b < r.meters.size() && bad < 5; ++b)
                if (std::fabs(r.meters[b].reductionDb - want.reductionDb[b]) > 1e-9 ||
                    std::fabs(r.meters[b].liftDb - want.liftDb[b]) > 1e-9) {
                    ++bad;
                    ADD_FAILURE() << "block " << b << ": " << r.meters[b].reductionDb << " / " << r.meters[b].liftDb
                                  << " vs " << want.reductionDb[b] << " / " << want.liftDb[b];
                }

            Engine narrow;
            ASSERT_TRUE(narrow.useCodePath(path));
            activate(narrow, c.settings);
            const Recorded r32 = run<float>(narrow, in, blocks);
            for (size_t b = 0; b < r.meters.size(); ++b) {
                ASSERT_EQ(r32.meters[b].reductionDb, r.meters[b].reductionDb) << "block " << b;
                ASSERT_EQ(r32.meters[b].liftDb, r.meters[b].liftDb) << "block " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ReductionMeter,
    ::testing::Values(
        ReductionCase{"SteadyToneHardKnee", {}, [] { return offsetTone(96000, 0.3, 0.2, 48000.0); }},
        ReductionCase{"BurstsInstantAttack",
                      {.attackMs = 0.0, .releaseMs = 80.0, .thresholdDb = -30.0, .ratio = 8.0},
                      [] {
                          Stereo s = offsetTone(96000, 0.3, 0.2, 48000.0);
                          for (size_t i = 0; i < s.size(); ++i)
                              if ((i / 9000) % 2 == 1)
                                  s.l[i] = s.r[i] = static_cast<float>(s.l[i] * 0.01);
                          return s;
                      }},
        ReductionCase{"SoftKneeLiftBelowThreshold",
                      {.attackMs = 5.0, .releaseMs = 50.0, .thresholdDb = -10.0, .softKnee = true},
                      [] { return offsetTone(48000, 0.1, 0.05, 48000.0); }},
        ReductionCase{"SoftKneeAcrossTheThreshold",
                      {.attackMs = 1.0, .releaseMs = 200.0, .thresholdDb = -20.0, .ratio = 6.0, .softKnee = true,
                       .lookAhead = true},
                      [] {
                          Stereo s = offsetTone(96000, 0.2, 0.1, 48000.0);
                          for (size_t i = 0; i < s.size(); ++i)
                              s.l[i] = s.r[i] = static_cast<float>(s.l[i] * (0.05 + 2.0 * i / s.size()));
                          return s;
                      }},
        ReductionCase{"RatioBelowOneLifts",
                      {.attackMs = 2.0, .releaseMs = 300.0, .thresholdDb = -40.0, .ratio = 0.8},
                      [] { return offsetTone(48000, 0.4, 0.3, 48000.0); }}),
    [](const auto& info) { return info.param.name; });

// A constant level above the threshold: the meter settles on the static
// curve's reduction, (1 - 1 / ratio) (L - T) for the hard knee, and shows it
// as -10.5 dB.
TEST(ReductionMeterValues, SteadyLevelReadsTheStaticCurve) {
    for (EngineCodePath path : kBuiltCodePaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        Engine e;
        ASSERT_TRUE(e.useCodePath(path));
        activate(e, Settings{});
        const Recorded r = run<double>(e, constant(5 * 48000, 0.5, 0.5), {512});
        const double staticReduction = 0.75 * (linearToDb(0.5) + 20.0);
        EXPECT_NEAR(r.meters.back().reductionDb, staticReduction, 1e-6);
        EXPECT_EQ(r.meters.back().liftDb, 0.0);
        EXPECT_NEAR(reductionReading(r.meters.back()), -10.4846, 1e-4);
    }
}

// A burst: the block in which the gain is lowest shows the reduction at
// once; once the gain is back at unity the meter falls to a ninth in 400 ms
// and comes to rest at exactly 0.
TEST(ReductionMeterValues, RisesWithinTheBlockAndFallsBackOver400Ms) {
    const Settings settings{.attackMs = 0.0, .releaseMs = 50.0, .thresholdDb = -20.0, .ratio = 10.0};
    Stereo in = constant(8 * 48000, 0.01, 0.01);
    for (size_t i = 48000 + 100; i < 48000 + 4900; ++i)
        in.l[i] = in.r[i] = 0.8;
    for (EngineCodePath path : kBuiltCodePaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        Engine e;
        ASSERT_TRUE(e.useCodePath(path));
        activate(e, settings);
        const int32_t block = 480; // 10 ms
        const Recorded r = run<double>(e, in, {block});
        const GainMeter g = fromGains(in, r, e.delaySamples(), {block}, 48000.0);
        const auto lowest = std::min_element(g.gainDb.begin(), g.gainDb.end());
        const size_t lowestBlock = static_cast<size_t>(lowest - g.gainDb.begin()) / block;
        EXPECT_NEAR(r.meters[lowestBlock].reductionDb, -*lowest, 1e-9) << "the block's largest reduction";
        // The first block after which the gain stays 1.
        size_t unity = g.gainDb.size();
        while (unity > 0 && g.gainDb[unity - 1] == 0.0)
            --unity;
        const size_t first = unity / block + 1;
        const double held = r.meters[first].reductionDb;
        ASSERT_GT(held, 1.0);
        EXPECT_NEAR(r.meters[first + 40].reductionDb / held, 1.0 / 9.0, 0.01) << "400 ms later";
        EXPECT_EQ(r.meters.back().reductionDb, 0.0);
        EXPECT_EQ(reductionReading(r.meters.back()), 0.0);
    }
}

// Soft knee, just under the threshold: the gain is above unity and the
// meter reads the lift (up to 2.6 dB), positive.
TEST(ReductionMeterValues, SoftKneeLiftReadsPositive) {
    Engine e;
    activate(e, Settings{.thresholdDb = -20.0, .softKnee = true});
    const Recorded r = run<double>(e, constant(5 * 48000, dbToLinear(-24.0), dbToLinear(-24.0)), {512});
    EXPECT_EQ(r.meters.back().reductionDb, 0.0);
    EXPECT_GT(r.meters.back().liftDb, 0.5);
    EXPECT_LT(r.meters.back().liftDb, 2.7);
    EXPECT_EQ(reductionReading(r.meters.back()), r.meters.back().liftDb);
}

// Clearing (silent and bypassed blocks) and activation read 0 dB.
TEST(ReductionMeterValues, ClearedAndActivatedReadZero) {
    Engine e;
    activate(e, Settings{});
    run<double>(e, constant(48000, 0.9, 0.9), {512});
    ASSERT_GT(e.meters().reductionDb, 10.0);
    e.clearMeters();
    EXPECT_EQ(reductionReading(e.meters()), 0.0);
    activate(e, Settings{});
    EXPECT_EQ(reductionReading(e.meters()), 0.0);
    // Activation also lets go of the held reduction: quiet input reads 0.
    const Recorded quiet = run<double>(e, constant(512, 0.01, 0.01), {512});
    EXPECT_EQ(quiet.meters.back().reductionDb, 0.0);
}

} // namespace
} // namespace qz::test
