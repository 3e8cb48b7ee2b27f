// The production block loops against the literal transcription, on a table
// of signals and settings, for both sample widths and several block shapes
// (including blocks larger than the scratch space and parameter changes
// between blocks).
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <string>

namespace qz::test {
namespace {

constexpr double kRate = 48000.0;

// One row of the table. The fields after `signal` are filled positionally in `cases()`: rate, then
// `changeHalfway`, then `later`. `later` is read only when `changeHalfway` is set.
struct Case {
    std::string name;
    Settings settings;
    std::function<Stereo()> signal;
    // Both engines are activated at this rate. Each signal lambda picks its own generation rate,
    // so the At44100 row passes 44100 to both places.
    double rate = kRate;
    // Settings applied (without priming) from the middle of the signal on.
    bool changeHalfway = false;
    Settings later;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The lambdas capture `n` by value, so each row still holds a valid length after `cases()`
// returns.
std::vector<Case> cases() {
    const size_t n = 48000; // one second
    Settings heavyHard{.attackMs = 2.0, .releaseMs = 80.0, .thresholdDb = -36.0, .ratio = 20.0, .outputGainDb = 12.0};
    Settings soft{.attackMs = 10.0, .releaseMs = 200.0, .thresholdDb = -20.0, .ratio = 4.0, .softKnee = true};
    Settings softHeavy{.attackMs = 5.0, .releaseMs = 300.0, .thresholdDb = -40.0, .ratio = 20.0, .outputGainDb = 20.0,
                       .softKnee = true};
    Settings look{.attackMs = 1.0, .releaseMs = 100.0, .thresholdDb = -30.0, .ratio = 8.0, .lookAhead = true};
    Settings instant{.attackMs = 0.0, .releaseMs = 50.0, .thresholdDb = -12.0, .ratio = 3.0};
    Settings expand{.thresholdDb = -30.0, .ratio = 0.8, .outputGainDb = -20.0};
    Settings softTop{.thresholdDb = 0.0, .ratio = 2.0, .softKnee = true, .lookAhead = true};
    return {
        {"DefaultsQuietSine", {}, [=] { return sine(n, dbToLinear(-40.0), 440.0, kRate); }},
        {"DefaultsLoudSine", {}, [=] { return sine(n, dbToLinear(-3.0), 1000.0, kRate, 0.5); }},
        {"HeavyHardNoise", heavyHard, [=] { return noise(n, 0.9, 1); }},
        {"HeavyHardBursts", heavyHard, [=] { return bursts(n, 1.0, 0.001, 2400, 4800, kRate); }},
        {"SoftKneeBursts", soft, [=] { return bursts(n, 0.5, 0.02, 3000, 3000, kRate); }},
        {"SoftKneeHeavyNoise", softHeavy, [=] { return noise(n, 0.5, 2); }},
        {"SoftKneeTopOverload", softTop, [=] { return bursts(n, 1.6, 0.3, 1000, 9000, kRate); }},
        {"LookAheadBursts", look, [=] { return bursts(n, 0.9, 0.01, 1200, 5000, kRate); }},
        {"InstantAttackNoise", instant, [=] { return noise(n, 0.7, 3); }},
        {"ExpansionSine", expand, [=] { return sine(n, 0.8, 220.0, kRate, -1.0); }},
        {"Silence", heavyHard, [=] { return constant(n, 0.0, 0.0); }},
        {"OffsetChannels", soft, [=] { return constant(n, -0.9, 0.1); }},
        {"At44100", soft, [=] { return bursts(n, 0.7, 0.05, 2000, 2000, 44100.0); }, 44100.0},
        {"At96000LookAhead", look, [=] { return noise(n, 0.3, 4); }, 96000.0},
        {"ChangeHardToSoft", heavyHard, [=] { return bursts(n, 0.8, 0.05, 3000, 2000, kRate); }, kRate, true, softHeavy},
        {"ChangeThresholdAndGain", {}, [=] { return sine(n, 0.5, 300.0, kRate); }, kRate, true, instant},
        {"ChangeLookAheadOn", soft, [=] { return bursts(n, 0.9, 0.1, 700, 700, kRate); }, kRate, true, look},
    };
}

class OracleComparison : public ::testing::TestWithParam<Case> {};

// The exact test comes first so that equal values, including zeros and equal infinities, pass
// without the relative formula. For example, with 1.0 against 1.0 + 5e-10 and rel 1e-9, the
// difference 5e-10 is within 1e-9 times the larger magnitude, so the values count as close.
bool close(double production, double oracle, double rel) {
    if (production == oracle)
        return true;
    // The 1e-30 added term keeps two values that differ only far below any audible level from
    // failing when both are nearly zero.
    return std::fabs(production - oracle) <= rel * std::fmax(std::fabs(production), std::fabs(oracle)) + 1e-30;
}

// The engine on its default code path (the fastest this CPU runs) unless
// another is named.
template <typename Sample>
void compare(const Case& c, const std::vector<int32_t>& blocks,
             std::optional<EngineCodePath> path = std::nullopt) {
    // The signal is generated once, so the engine and the transcription see identical samples.
    const Stereo in = c.signal();
    Engine engine;
    LiteralEngine oracle;
    if (path) {
        ASSERT_TRUE(engine.useCodePath(*path));
    }
    activate(engine, c.settings, c.rate, 512);
    activate(oracle, c.settings, c.rate);
    const size_t half = in.size() / 2;
    bool engineChanged = false, oracleChanged = false;
    // The hook runs with the current position before each block. The flag limits the change to the
    // first block boundary at or past the midpoint, not to the midpoint itself. Both runs use the
    // same block list, so both change at the same sample.
    const Recorded got = run<Sample>(engine, in, blocks, [&](size_t pos) {
        if (c.changeHalfway && !engineChanged && pos >= half) {
            engine.applyParameters(c.later.values(), false);
            engineChanged = true;
        }
    });
    const Recorded want = run<Sample>(oracle, in, blocks, [&](size_t pos) {
        if (c.changeHalfway && !oracleChanged && pos >= half) {
            // The transcription takes new parameters in two steps, values first and then
            // `applyParameters`, while the engine takes them in one call.
            oracle.values = c.later.values();
            oracle.applyParameters(false);
            oracleChanged = true;
        }
    });
    // 32-bit outputs may round to neighbouring floats when the 64-bit values
    // differ in the last digits.
    const double rel = sizeof(Sample) == 4 ? 2.0 * FLT_EPSILON : 1e-9;
    // This counter is shared by the sample loop and the meter loop. It caps the whole comparison
    // at five reported failures, and if the samples already hit five, the meters are not checked.
    int bad = 0;
    for (size_t i = 0; i < in.size() && bad < 5; ++i) {
        if (!close(got.out.l[i], want.out.l[i], rel) || !close(got.out.r[i], want.out.r[i], rel)) {
            ++bad;
            ADD_FAILURE() << "sample " << i << ": " << got.out.l[i] << " " << got.out.r[i] << " vs oracle "
                          << want.out.l[i] << " " << want.out.r[i];
        }
    }
    // The block counts must agree before the meter vectors are indexed together.
    ASSERT_EQ(got.meters.size(), want.meters.size());
    for (size_t b = 0; b < got.meters.size() && bad < 5; ++b) {
        const MeterValues& g = got.meters[b];
        const MeterValues& w = want.meters[b];
        // The VU levels are compared to 1e-12 absolute and the dB readings to 1e-9. The over and
        // above flags must match exactly.
        const bool same = std::fabs(g.vuIn - w.vuIn) <= 1e-12 && std::fabs(g.vuOut - w.vuOut) <= 1e-12 &&
                          g.overIn == w.overIn && g.overOut == w.overOut && g.above == w.above &&
                          std::fabs(g.reductionDb - w.reductionDb) <= 1e-9 && std::fabs(g.liftDb - w.liftDb) <= 1e-9;
        if (!same) {
            ++bad;
            ADD_FAILURE() << "block " << b << ": vu " << g.vuIn << "/" << g.vuOut << " over " << g.overIn << g.overOut
                          << " above " << g.above << " reduction " << g.reductionDb << " lift " << g.liftDb
                          << " vs oracle " << w.vuIn << "/" << w.vuOut << " " << w.overIn << w.overOut << " "
                          << w.above << " " << w.reductionDb << " " << w.liftDb;
        }
    }
}

// All three tests share `compare`, so only the sample width and the block shape vary. The
// irregular list cycles through sizes from 1 up to 3000.
TEST_P(OracleComparison, Output64MatchesTranscription) { compare<double>(GetParam(), {512}); }
TEST_P(OracleComparison, Output32MatchesTranscription) { compare<float>(GetParam(), {512}); }
TEST_P(OracleComparison, IrregularBlocksMatchTranscription) { compare<double>(GetParam(), {1, 7, 64, 3000, 333}); }

// Every code path this CPU runs, not only the default one.
TEST_P(OracleComparison, EveryCodePathMatchesTranscription) {
    // Paths built into the binary but not supported by this CPU are skipped rather than failed.
    for (EngineCodePath path : kBuiltCodePaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        // Both widths run on each path. The 32-bit run uses its own cycle of 32, 5 and 256 so that
        // odd block ends are also covered.
        compare<double>(GetParam(), {512}, path);
        compare<float>(GetParam(), {32, 5, 256}, path);
    }
}

// Each row's name becomes the test's suffix, so names must be unique and usable as test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Signals, OracleComparison, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qz::test
