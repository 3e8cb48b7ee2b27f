// The settled gain of the whole engine for steady input far above full
// scale: the soft knee must follow the hard knee's law above its last knot
// (+30 dB) and never amplify, on every code path and at both sample sizes;
// and an absurd level in the past must not leave the output non-finite.
#include "engine/gaincurve.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace qz::test {
namespace {

constexpr double kRate = 48000.0;
constexpr size_t kSettle = 24000; // half a second: attack 1 ms, RMS 30 ms

const auto& kPaths = kBuiltCodePaths;

// The gain in dB the engine settles to for a steady level (a constant
// signal, whose RMS is its value) with the given settings.
template <typename Sample>
double settledGainDb(EngineCodePath path, Settings settings, double levelDb) {
    settings.attackMs = 1.0;
    Engine e;
    e.useCodePath(path);
    activate(e, settings, kRate, 512);
    const double amplitude = dbToLinear(levelDb);
    const Recorded rec = run<Sample>(e, constant(kSettle, amplitude, amplitude), {512});
    const double out = rec.out.l.back();
    EXPECT_TRUE(std::isfinite(out)) << levelDb;
    return linearToDb(out / static_cast<double>(static_cast<Sample>(amplitude)));
}

struct HotLevel {
    double levelDb;
    double softDb; // threshold -20 dB, ratio 4
    double hardDb;
};

// Up to +30 dB the soft knee's gain is the spline's as it always was; above
// it, the hard knee's law (1/4 - 1) (L + 20).
const HotLevel kHotLevels[] = {
    {0.0, -12.95, -15.0},  {20.0, -31.36, -30.0},   {30.0, -37.5, -37.5},     {40.0, -45.0, -45.0},
    {60.0, -60.0, -60.0},  {80.0, -75.0, -75.0},    {100.0, -90.0, -90.0},    {160.0, -135.0, -135.0},
};

class HotLevels : public ::testing::TestWithParam<EngineCodePath> {};

TEST_P(HotLevels, SettledGainFollowsTheCurveAndNeverAmplifies) {
    const EngineCodePath path = GetParam();
    if (!Engine::codePathAvailable(path))
        GTEST_SKIP() << Engine::codePathName(path) << " not on this CPU";
    for (const HotLevel& h : kHotLevels)
        for (bool soft : {true, false}) {
            const Settings settings{.thresholdDb = -20.0, .ratio = 4.0, .softKnee = soft};
            const double want = soft ? h.softDb : h.hardDb;
            EXPECT_NEAR(settledGainDb<double>(path, settings, h.levelDb), want, 0.005)
                << (soft ? "soft" : "hard") << " knee at " << h.levelDb << " dB, 64-bit";
            EXPECT_NEAR(settledGainDb<float>(path, settings, h.levelDb), want, 0.005)
                << (soft ? "soft" : "hard") << " knee at " << h.levelDb << " dB, 32-bit";
        }
}

// Above the middle region (threshold + 3 dB) no ratio of 1 or more lets the
// gain rise with the level, up to +160 dB; above +30 dB the two knees agree.
TEST_P(HotLevels, GainNeverRisesAboveTheKneeRegion) {
    const EngineCodePath path = GetParam();
    if (!Engine::codePathAvailable(path))
        GTEST_SKIP() << Engine::codePathName(path) << " not on this CPU";
    for (double thresholdDb : {-40.0, 0.0})
        for (double ratio : {1.0, 1.5, 20.0}) {
            double previousSoft = 1e300;
            for (double level = thresholdDb + 5.0; level <= 160.0; level += 22.5) {
                const Settings soft{.thresholdDb = thresholdDb, .ratio = ratio, .softKnee = true};
                const Settings hard{.thresholdDb = thresholdDb, .ratio = ratio, .softKnee = false};
                const double gSoft = settledGainDb<double>(path, soft, level);
                const double gHard = settledGainDb<double>(path, hard, level);
                EXPECT_LE(gSoft, previousSoft + 1e-9) << "T " << thresholdDb << " ratio " << ratio << " at " << level;
                EXPECT_LE(gSoft, 1e-9) << "T " << thresholdDb << " ratio " << ratio << " at " << level;
                if (level > kSoftKneeTopDb + 0.5) {
                    EXPECT_NEAR(gSoft, gHard, 1e-6) << "T " << thresholdDb << " ratio " << ratio << " at " << level;
                }
                previousSoft = gSoft;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, HotLevels, ::testing::ValuesIn(kPaths), [](const auto& info) {
    std::string name = Engine::codePathName(info.param);
    std::erase_if(name, [](char c) { return c == '-' || c == ' '; });
    return name;
});

// After one absurd sample (the largest float) the envelope stays high for a
// while; switching to the soft knee and the most expanding ratio then must
// still give finite output, and the output must not sit on denormal numbers.
template <typename Sample>
void hugeSampleThenKneeSwitch(EngineCodePath path) {
    Settings settings{.attackMs = 1.0, .releaseMs = 5000.0, .thresholdDb = -40.0, .ratio = 20.0};
    Engine e;
    e.useCodePath(path);
    activate(e, settings, kRate, 256);
    Stereo in = sine(4800, 1e-3, 440.0, kRate);
    in.l[100] = std::numeric_limits<float>::max();
    run<Sample>(e, in, {256});
    for (double ratio : {20.0, 4.0, 1.0, 0.8}) {
        settings.softKnee = !settings.softKnee;
        settings.ratio = ratio;
        settings.outputGainDb = 20.0;
        e.applyParameters(settings.values(), false);
        const Recorded rec = run<Sample>(e, sine(4800, 0.5, 440.0, kRate), {256});
        for (size_t i = 0; i < rec.out.size(); ++i) {
            const double x = rec.out.l[i];
            ASSERT_TRUE(std::isfinite(x)) << "ratio " << ratio << " sample " << i;
            ASSERT_TRUE(x == 0.0 || std::fabs(x) >= std::numeric_limits<float>::min())
                << "denormal output " << x << " ratio " << ratio << " sample " << i;
        }
    }
}

TEST_P(HotLevels, HugeSampleThenSettingChangesStayFinite) {
    const EngineCodePath path = GetParam();
    if (!Engine::codePathAvailable(path))
        GTEST_SKIP() << Engine::codePathName(path) << " not on this CPU";
    hugeSampleThenKneeSwitch<float>(path);
    hugeSampleThenKneeSwitch<double>(path);
}

} // namespace
} // namespace qz::test
