// The vector code paths against the plain reference loop on the same input:
// music-like material with silences, steps and overloads, blocks of random
// sizes, random automation, every knee and look-ahead setting, instant to
// slow attacks, and sample rates from absurdly low (a delay shorter than one
// vector step, or none) to 192 kHz.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace qz::test {
namespace {

struct PathCase {
    std::string name;
    Settings settings;
    double rate = 48000.0;
    bool automate = false;
    bool prime = false; // the automation jumps the glides to their targets
    bool keyed = false; // the detector hears a key of its own
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Two seconds: noise and tones at levels from -60 to +3 dBFS, digital
// silence, a constant stretch and a hard step.
Stereo material(double rate, uint32_t seed) {
    const size_t n = static_cast<size_t>(2.0 * rate);
    Stereo s{std::vector<double>(n), std::vector<double>(n)};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_real_distribution<double> levelDb(-60.0, 3.0);
    size_t pos = 0;
    int segment = 0;
    while (pos < n) {
        const size_t length = std::min(n - pos, static_cast<size_t>(rate * (0.02 + 0.15 * (uniform(gen) + 1.0))));
        const double a = dbToLinear(levelDb(gen));
        const double hz = 50.0 + 2000.0 * (uniform(gen) + 1.0);
        double brown = 0.0;
        for (size_t i = pos; i < pos + length; ++i) {
            const double t = static_cast<double>(i) / rate;
            double l = 0.0, r = 0.0;
            switch (segment % 5) {
            case 0: // noise
                l = a * uniform(gen);
                r = a * uniform(gen);
                break;
            case 1: // tone, the right channel inverted and softer
                l = a * std::sin(2.0 * M_PI * hz * t);
                r = -0.6 * l;
                break;
            case 2: // silence
                break;
            case 3: // smoothed noise on the left only
                brown = 0.99 * brown + 0.1 * uniform(gen);
                l = a * brown;
                break;
            case 4: // a constant
                l = r = a;
                break;
            }
            s.l[i] = l;
            s.r[i] = r;
        }
        pos += length;
        ++segment;
    }
    return s;
}

template <typename Sample>
Recorded runPath(EngineCodePath path, const PathCase& c, const Stereo& in) {
    Engine e;
    EXPECT_TRUE(e.useCodePath(path));
    activate(e, c.settings, c.rate, 512);
    std::mt19937 gen(99);
    std::uniform_int_distribution<int32_t> blockSize(1, 1100);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<int32_t> blocks(400);
    for (int32_t& b : blocks)
        b = blockSize(gen);
    size_t block = 0;
    const Stereo key = c.keyed ? material(c.rate, 77) : Stereo{};
    return run<Sample>(
        e, in, blocks,
        [&](size_t) {
        if (c.automate && block % 3 == 2) {
            ParameterValues v = c.settings.values();
            v.attack = unit(gen);
            v.release = unit(gen);
            v.threshold = unit(gen);
            v.ratio = unit(gen);
            v.outputGain = unit(gen);
            v.softKnee = unit(gen) < 0.5 ? 1 : 0;
            v.lookAhead = unit(gen) < 0.5;
            v.mix = unit(gen) < 0.3 ? 1.0 : unit(gen);
            e.applyParameters(v, c.prime);
        }
        ++block;
        },
        c.keyed ? &key : nullptr);
}

bool close(double a, double b, double rel) {
    return a == b || std::fabs(a - b) <= rel * std::fmax(std::fabs(a), std::fabs(b)) + 1e-30;
}

template <typename Sample>
void comparePaths(const PathCase& c) {
    const Stereo in = material(c.rate, 5);
    const Recorded want = runPath<Sample>(EngineCodePath::Reference, c, in);
    for (EngineCodePath path : kBuiltCodePaths) {
        if (path == EngineCodePath::Reference || !Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        const Recorded got = runPath<Sample>(path, c, in);
        const double rel = sizeof(Sample) == 4 ? 2.0 * FLT_EPSILON : 1e-9;
        int bad = 0;
        for (size_t i = 0; i < in.size() && bad < 5; ++i)
            if (!close(got.out.l[i], want.out.l[i], rel) || !close(got.out.r[i], want.out.r[i], rel)) {
                ++bad;
                ADD_FAILURE() << "sample " << i << ": " << got.out.l[i] << " " << got.out.r[i] << " vs reference "
                              << want.out.l[i] << " " << want.out.r[i];
            }
        ASSERT_EQ(got.meters.size(), want.meters.size());
        for (size_t b = 0; b < got.meters.size() && bad < 5; ++b) {
            const MeterValues& g = got.meters[b];
            const MeterValues& w = want.meters[b];
            if (std::fabs(g.vuIn - w.vuIn) > 1e-12 || std::fabs(g.vuOut - w.vuOut) > 1e-12 || g.overIn != w.overIn ||
                g.overOut != w.overOut || g.above != w.above || std::fabs(g.reductionDb - w.reductionDb) > 1e-9 ||
                std::fabs(g.liftDb - w.liftDb) > 1e-9) {
                ++bad;
                ADD_FAILURE() << "block " << b << ": vu " << g.vuIn << "/" << g.vuOut << " over " << g.overIn
                              << g.overOut << " above " << g.above << " reduction " << g.reductionDb << " lift "
                              << g.liftDb << " vs reference " << w.vuIn << "/" << w.vuOut << " " << w.overIn
                              << w.overOut << " " << w.above << " " << w.reductionDb << " " << w.liftDb;
            }
        }
    }
}

class CodePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(CodePaths, VectorLoopsMatchTheReferenceLoop64) { comparePaths<double>(GetParam()); }
TEST_P(CodePaths, VectorLoopsMatchTheReferenceLoop32) { comparePaths<float>(GetParam()); }

std::vector<PathCase> pathCases() {
    const Settings hard{.attackMs = 10.0, .releaseMs = 100.0, .thresholdDb = -20.0, .ratio = 4.0};
    const Settings soft{.attackMs = 10.0, .releaseMs = 100.0, .thresholdDb = -20.0, .ratio = 4.0, .softKnee = true};
    const Settings fastLook{.attackMs = 0.1, .releaseMs = 50.0, .thresholdDb = -30.0, .ratio = 8.0, .lookAhead = true};
    const Settings instantSoft{.attackMs = 0.0, .releaseMs = 60.0, .thresholdDb = -35.0, .ratio = 20.0,
                               .outputGainDb = 12.0, .softKnee = true, .lookAhead = true};
    const Settings expand{.attackMs = 1.0, .releaseMs = 2000.0, .thresholdDb = -40.0, .ratio = 0.8};
    const Settings mixed{.attackMs = 5.0, .releaseMs = 200.0, .thresholdDb = -36.0, .ratio = 10.0,
                         .outputGainDb = 4.0, .mixPercent = 40.0};
    const Settings mixedLook{.attackMs = 0.5, .releaseMs = 80.0, .thresholdDb = -30.0, .ratio = 6.0,
                             .softKnee = true, .lookAhead = true, .mixPercent = 40.0};
    return {
        {"HardKnee", hard},
        {"SoftKnee", soft},
        {"FastAttackLookAhead", fastLook},
        {"InstantAttackSoftLookAhead", instantSoft},
        {"Expansion", expand},
        {"At44100", soft, 44100.0},
        {"At96000", fastLook, 96000.0},
        {"At192000", hard, 192000.0},
        {"At1000DelayShorterThanAStep", fastLook, 1000.0},
        {"At200NoDelay", soft, 200.0},
        {"Automated", hard, 48000.0, true},
        {"AutomatedAt192000", soft, 192000.0, true},
        {"AutomatedPrimed", soft, 48000.0, true, true},
        {"KeyedHardKnee", hard, 48000.0, false, false, true},
        {"KeyedSoftKneeLookAhead", instantSoft, 48000.0, false, false, true},
        {"Mix40", mixed, 48000.0},
        {"KeyedMix40LookAhead", mixedLook, 44100.0, false, false, true},
        {"KeyedAutomated", soft, 48000.0, true, false, true},
    };
}

// Any split into blocks gives the same output samples, bit for bit, on
// every path: the vector loops keep their steps on a fixed grid of sample
// positions, whatever the block sizes.
class BlockSplits : public ::testing::TestWithParam<PathCase> {};

TEST_P(BlockSplits, AnySplitIntoBlocksGivesTheSameSamples) {
    const PathCase& c = GetParam();
    const Stereo in = material(c.rate, 9);
    for (EngineCodePath path : kBuiltCodePaths) {
        if (!Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        const auto runWith = [&](const std::vector<int32_t>& blocks) {
            Engine e;
            EXPECT_TRUE(e.useCodePath(path));
            activate(e, c.settings, c.rate, 512);
            const Stereo key = material(c.rate, 78);
            return run<double>(e, in, blocks, {}, c.keyed ? &key : nullptr);
        };
        const Recorded fixed = runWith({512});
        const Recorded varying = runWith({1, 2, 3, 7, 64, 127, 1000, 8192, 5, 4096, 333});
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(fixed.out.l[i], varying.out.l[i]) << "sample " << i;
            ASSERT_EQ(fixed.out.r[i], varying.out.r[i]) << "sample " << i;
        }
    }
}

// A threshold or output gain moved without priming glides to its new value
// and, on the vector paths, ends there exactly: a glide left a few units in
// the last place short keeps those loops on their gliding path (every lane's
// own threshold and gain) for good. Below the threshold the output is then
// the delayed input times the new gain, bit for bit.
TEST(CodePathGlides, EndExactlyAtTheTarget) {
    const Settings before{.thresholdDb = -20.0, .outputGainDb = 0.0};
    const Settings after{.thresholdDb = 0.0, .outputGainDb = 6.0};
    for (EngineCodePath path : kBuiltCodePaths) {
        if (path == EngineCodePath::Reference || !Engine::codePathAvailable(path))
            continue;
        SCOPED_TRACE(Engine::codePathName(path));
        for (int32_t block : {512, 100}) {
            Engine e;
            ASSERT_TRUE(e.useCodePath(path));
            activate(e, before);
            e.applyParameters(after.values(), false);
            const Recorded r = run<double>(e, constant(3 * 48000, 0.25, 0.25), {block});
            EXPECT_EQ(r.out.l.back(), dbToLinear(6.0) * 0.25) << "block " << block;
            EXPECT_EQ(r.out.r.back(), dbToLinear(6.0) * 0.25) << "block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Material, CodePaths, ::testing::ValuesIn(pathCases()),
                         [](const auto& info) { return info.param.name; });

// Without automation: it arrives at block starts, which differ between splits.
std::vector<PathCase> unautomatedCases() {
    std::vector<PathCase> cases = pathCases();
    std::erase_if(cases, [](const PathCase& c) { return c.automate; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Material, BlockSplits, ::testing::ValuesIn(unautomatedCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qz::test
