// What the detector hears and what reaches the output: a key instead of the
// input, one channel instead of two, and the dry input blended back in, on
// every code path at both sample widths.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

namespace qz::test {
namespace {

const std::vector<int32_t> kBlocks{256, 17, 1000, 64, 3};

std::vector<EngineCodePath> availablePaths() {
    std::vector<EngineCodePath> paths;
    for (EngineCodePath path : kBuiltCodePaths)
        if (Engine::codePathAvailable(path))
            paths.push_back(path);
    return paths;
}

double rmsOf(const std::vector<double>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

template <typename Sample>
Recorded runWith(EngineCodePath path, const Settings& settings, const Stereo& in, const Stereo* key,
                 int32_t channels = 2) {
    Engine e;
    EXPECT_TRUE(e.useCodePath(path));
    e.setChannelCount(channels);
    activate(e, settings);
    return run<Sample>(e, in, kBlocks, {}, key);
}

// A loud key pulls a quiet input down by what the key's level asks for; the
// IN meter still shows the input, Above and the reduction follow the key.
TEST(Key, ALoudKeyDucksAQuietInput) {
    const Settings duck{.attackMs = 5.0, .releaseMs = 200.0, .thresholdDb = -30.0, .ratio = 4.0};
    const size_t n = 48000;
    const Stereo quiet = sine(n, dbToLinear(-40.0) * std::sqrt(2.0), 440.0, 48000.0); // -40 dBFS RMS
    const Stereo loud = sine(n, dbToLinear(-6.0) * std::sqrt(2.0), 97.0, 48000.0);   // -6 dBFS RMS
    for (EngineCodePath path : availablePaths()) {
        SCOPED_TRACE(Engine::codePathName(path));
        const Recorded internal = runWith<double>(path, duck, quiet, nullptr);
        const Recorded keyed = runWith<double>(path, duck, quiet, &loud);
        // Internal: below the threshold, untouched. Keyed: 24 dB over at 4:1
        // takes 18 dB off.
        const double untouched = linearToDb(rmsOf(internal.out.l, n / 2, n) / rmsOf(quiet.l, n / 2 - 239, n - 239));
        const double ducked = linearToDb(rmsOf(keyed.out.l, n / 2, n) / rmsOf(quiet.l, n / 2 - 239, n - 239));
        EXPECT_NEAR(untouched, 0.0, 1e-6);
        EXPECT_NEAR(ducked, -18.0, 0.3);
        const MeterValues& last = keyed.meters.back();
        const MeterValues& lastInternal = internal.meters.back();
        EXPECT_EQ(last.vuIn, lastInternal.vuIn) << "IN shows the input, not the key";
        EXPECT_TRUE(last.above);
        EXPECT_FALSE(lastInternal.above);
        EXPECT_NEAR(reductionReading(last), -18.0, 0.5);
    }
}

// A key that is the input itself, with either look-ahead setting: the key's
// line delays it as the input's line does, so the output is the internal
// one, bit for bit.
TEST(Key, TheInputAsItsOwnKeyChangesNoSample) {
    const Stereo in = bursts(30000, 0.9, 0.01, 2000, 3000, 48000.0);
    for (bool lookAhead : {false, true})
        for (EngineCodePath path : availablePaths()) {
            SCOPED_TRACE(Engine::codePathName(path));
            const Settings s{.attackMs = 1.0, .releaseMs = 100.0, .thresholdDb = -24.0, .ratio = 6.0,
                             .softKnee = true, .lookAhead = lookAhead};
            const Recorded internal = runWith<float>(path, s, in, nullptr);
            const Recorded keyed = runWith<float>(path, s, in, &in);
            EXPECT_EQ(keyed.out.l, internal.out.l) << "look-ahead " << lookAhead;
            EXPECT_EQ(keyed.out.r, internal.out.r) << "look-ahead " << lookAhead;
        }
}

// A key connected and disconnected between blocks: with the input as key
// nothing the detector hears changes, so the reference loop gives the same
// samples; the vector loops start their grid afresh at each change (the
// same results to rounding).
TEST(Key, ComingAndGoingBetweenBlocksIsSeamless) {
    const Stereo in = bursts(40000, 0.8, 0.02, 1500, 2500, 48000.0);
    const Settings s{.attackMs = 2.0, .releaseMs = 150.0, .thresholdDb = -20.0, .ratio = 4.0};
    for (EngineCodePath path : availablePaths()) {
        SCOPED_TRACE(Engine::codePathName(path));
        const Recorded internal = runWith<double>(path, s, in, nullptr);
        Engine e;
        ASSERT_TRUE(e.useCodePath(path));
        activate(e, s);
        std::vector<double> outL(in.size()), outR(in.size());
        size_t pos = 0;
        for (int b = 0; pos < in.size(); ++b) {
            const auto len = static_cast<int32_t>(std::min<size_t>(333, in.size() - pos));
            const double* ins[2] = {in.l.data() + pos, in.r.data() + pos};
            double* outs[2] = {outL.data() + pos, outR.data() + pos};
            e.processBlock64(ins, outs, len, (b / 7) % 2 ? ins : nullptr);
            pos += static_cast<size_t>(len);
        }
        for (size_t i = 0; i < in.size(); ++i) {
            if (path == EngineCodePath::Reference)
                ASSERT_EQ(outL[i], internal.out.l[i]) << "sample " << i;
            else
                ASSERT_NEAR(outL[i], internal.out.l[i], 1e-9 * std::fabs(internal.out.l[i]) + 1e-15) << "sample " << i;
        }
    }
}

// Mono: the engine fed one channel gives what the stereo engine gives on
// each of two equal channels, bit for bit, with and without a key.
TEST(Mono, OneChannelIsTheStereoEngineOnTwoEqualOnes) {
    Stereo one = bursts(30000, 0.7, 0.05, 1200, 1800, 48000.0);
    one.r = one.l;
    const Stereo key = noise(30000, 0.5, 4);
    const Settings s{.attackMs = 3.0, .releaseMs = 120.0, .thresholdDb = -25.0, .ratio = 5.0, .softKnee = true,
                     .mixPercent = 70.0};
    for (EngineCodePath path : availablePaths()) {
        SCOPED_TRACE(Engine::codePathName(path));
        for (const Stereo* k : {static_cast<const Stereo*>(nullptr), &key}) {
            const Recorded stereo = runWith<float>(path, s, one, k);
            // Mono writes channel 0 only: channel 1's buffer is the runner's
            // and stays as it was.
            const Recorded mono = runWith<float>(path, s, one, k, 1);
            EXPECT_EQ(mono.out.l, stereo.out.l) << (k ? "keyed" : "internal");
            EXPECT_EQ(stereo.out.r, stereo.out.l);
            ASSERT_EQ(mono.meters.size(), stereo.meters.size());
            // The meters' weighted sums may fuse their multiply-adds
            // differently in the two loops: equal to rounding.
            for (size_t b = 0; b < mono.meters.size(); ++b) {
                EXPECT_NEAR(mono.meters[b].vuOut, stereo.meters[b].vuOut, 1e-12);
                EXPECT_NEAR(mono.meters[b].reductionDb, stereo.meters[b].reductionDb, 1e-9);
            }
        }
    }
}

// Mix: 0 % is the input delayed by the latency, exactly (for float samples;
// for doubles exactly from 0.01 up, the delay line's offset otherwise lost
// below that); 50 % the mean of the compressed and the delayed input; a
// change glides without a step and rests on its target.
TEST(Mix, DryAtZeroAndTheBlendBetween) {
    const Stereo in = bursts(24000, 0.9, 0.001, 1000, 1500, 48000.0);
    const int32_t delay = 239;
    for (EngineCodePath path : availablePaths()) {
        SCOPED_TRACE(Engine::codePathName(path));
        const Settings wet{.attackMs = 1.0, .releaseMs = 80.0, .thresholdDb = -30.0, .ratio = 8.0,
                           .outputGainDb = 0.0};
        Settings dry = wet, half = wet;
        dry.mixPercent = 0.0;
        half.mixPercent = 50.0;
        const Recorded dry32 = runWith<float>(path, dry, in, nullptr);
        for (size_t i = 0; i < in.size(); ++i) {
            const float expected = i < static_cast<size_t>(delay) ? 0.0f : static_cast<float>(in.l[i - delay]);
            ASSERT_EQ(static_cast<float>(dry32.out.l[i]), expected) << "sample " << i;
        }
        const Recorded dry64 = runWith<double>(path, dry, in, nullptr);
        const Recorded wet64 = runWith<double>(path, wet, in, nullptr);
        const Recorded half64 = runWith<double>(path, half, in, nullptr);
        for (size_t i = delay; i < in.size(); ++i) {
            const double input = in.l[i - delay];
            if (std::fabs(input) >= 0.01)
                ASSERT_EQ(dry64.out.l[i], input) << "sample " << i;
            else
                ASSERT_NEAR(dry64.out.l[i], input, 1e-30) << "sample " << i;
            ASSERT_NEAR(half64.out.l[i], 0.5 * wet64.out.l[i] + 0.5 * input, 1e-12) << "sample " << i;
        }
    }
}

TEST(Mix, ChangesGlideAndEndOnTheTarget) {
    const Stereo in = constant(48000, 0.5, -0.5); // 6 dB over the threshold: compressed to a quarter
    const Settings s{.attackMs = 0.0, .releaseMs = 50.0, .thresholdDb = -12.0, .ratio = 20.0};
    for (EngineCodePath path : availablePaths()) {
        SCOPED_TRACE(Engine::codePathName(path));
        Engine e;
        ASSERT_TRUE(e.useCodePath(path));
        activate(e, s);
        Recorded settled = run<double>(e, in, {512});
        Settings dry = s;
        dry.mixPercent = 0.0;
        e.applyParameters(dry.values(), false);
        const Recorded gliding = run<double>(e, in, {100});
        double largestStep = 0.0;
        for (size_t i = 1; i < gliding.out.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(gliding.out.l[i] - gliding.out.l[i - 1]));
        // From the compressed level up to the dry one over the smoothing time,
        // never in one jump.
        EXPECT_LT(settled.out.l.back(), 0.45);
        EXPECT_LT(largestStep, 0.01);
        EXPECT_EQ(gliding.out.l.back(), 0.5) << "the glide ends on the dry input exactly";
        EXPECT_EQ(gliding.out.r.back(), -0.5);
    }
}

} // namespace
} // namespace qz::test
