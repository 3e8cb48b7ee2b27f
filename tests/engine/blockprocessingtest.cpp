// Block loop behaviour: glides, sample widths, in-place buffers, linked
// channels, large blocks, silence.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

constexpr double kRate = 48000.0;

TEST(BlockProcessing, QuietSinePassesUnchangedAtDefaults) {
    Engine e;
    activate(e, Settings{});
    const Stereo in = sine(9600, dbToLinear(-40.0), 1000.0, kRate);
    const Recorded out = run<double>(e, in, {512});
    // At defaults, a -40 dB sine comes out as the input delayed by 239 samples, within 1e-15. The
    // first 239 outputs are not checked.
    for (size_t i = 239; i < in.size(); ++i)
        ASSERT_NEAR(out.out.l[i], in.l[i - 239], 1e-15);
}

TEST(BlockProcessing, OutputGainGlidesOver50ms) {
    Engine e;
    activate(e, Settings{});
    // At 0.01, the level stays under the threshold, so only the output gain shapes the result.
    const Stereo in = constant(48000, 0.01, 0.01); // below the threshold: gain 1
    Settings louder;
    louder.outputGainDb = 6.0;
    // The callback runs before each block at its start position. 24000 is 50 blocks of 480, so the
    // change lands on a block boundary.
    const Recorded out = run<double>(e, in, {480}, [&](size_t pos) {
        if (pos == 24000)
            e.applyParameters(louder.values(), false);
    });
    const double before = out.out.l[23999];
    const double target = 0.01 * dbToLinear(6.0);
    EXPECT_NEAR(before, 0.01, 1e-9);
    // The first sample after the change has moved less than 1 % of the way to the target.
    EXPECT_LT(out.out.l[24000] - before, 0.01 * (target - before)); // no step
    // 10 % to 90 % rise in 50 ms (2400 samples): 1 - e^-2.2 after 2400.
    const double reached = (out.out.l[24000 + 2399] - before) / (target - before);
    EXPECT_NEAR(reached, 1.0 - std::exp(-2.2), 1e-3);
    // 24000 samples (500 ms) after the change, the gain has settled to within 1e-9.
    EXPECT_NEAR(out.out.l[47999], target, 1e-9);

    // After activation the new gain applies from the first sample.
    Engine fresh;
    activate(fresh, louder);
    const Recorded first = run<double>(fresh, in, {480});
    // Sample 239 is the first one past the delay. A freshly activated engine already has the full
    // +6 dB there, with no glide.
    EXPECT_NEAR(first.out.l[239], target, 1e-12);
}

TEST(BlockProcessing, ThresholdGlidesOver50ms) {
    Settings settings{.attackMs = 0.0, .releaseMs = 50.0, .thresholdDb = -20.0, .ratio = 4.0};
    Engine e;
    activate(e, settings);
    // 0.5 is about -6 dB, which is 14 dB over the -20 dB threshold. With zero attack, the
    // reduction follows the level.
    const Stereo in = constant(48000, 0.5, 0.5);
    Settings lower = settings;
    lower.thresholdDb = -30.0;
    const Recorded out = run<double>(e, in, {480}, [&](size_t pos) {
        if (pos == 24000)
            e.applyParameters(lower.values(), false);
    });
    const double before = out.out.l[23999];
    const double after = out.out.l[47999];
    // Lowering the threshold by 10 dB at ratio 4 adds 10 × (1 - 1/4) = 7.5 dB of reduction once
    // settled.
    EXPECT_NEAR(linearToDb(after / before), -10.0 * 0.75, 1e-6); // settled: 7.5 dB more reduction
    EXPECT_GT(out.out.l[24000], before * 0.999);                 // no jump
    // Halfway in dB terms only after several ms, not at once.
    EXPECT_GT(out.out.l[24000 + 240], 0.5 * (before + after));
    // By 4800 samples (100 ms), the output is more than 6 dB below its old level, on its way to
    // -7.5 dB.
    EXPECT_LT(out.out.l[24000 + 4800], before * 0.5);
}

TEST(BlockProcessing, FloatOutputIsTheRoundedDoubleOutput) {
    Settings settings{.attackMs = 3.0, .thresholdDb = -30.0, .ratio = 6.0, .softKnee = true};
    Stereo in = noise(20000, 0.8, 5);
    // Rounding the input to float first means both engines see identical sample values.
    for (auto* ch : {&in.l, &in.r})
        for (double& x : *ch)
            x = static_cast<float>(x); // representable in both widths
    Engine e64, e32;
    activate(e64, settings);
    activate(e32, settings);
    const Recorded a = run<double>(e64, in, {512});
    const Recorded b = run<float>(e32, in, {512});
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(static_cast<float>(a.out.l[i]), static_cast<float>(b.out.l[i])) << i;
        ASSERT_EQ(static_cast<float>(a.out.r[i]), static_cast<float>(b.out.r[i])) << i;
    }
    // The last output VU reading also matches exactly between the two widths.
    EXPECT_EQ(a.meters.back().vuOut, b.meters.back().vuOut);
}

// Runs the same bursts through separate input and output buffers and through one buffer used as
// both, then demands bit-exact equality.
template <typename Sample>
void expectInPlaceEqualsSeparate(int32_t maxBlock, int32_t block) {
    Settings settings{.attackMs = 1.0, .thresholdDb = -25.0, .ratio = 10.0, .lookAhead = true};
    const Stereo in = bursts(6000, 0.9, 0.01, 500, 700, kRate);
    Engine separate, inPlace;
    activate(separate, settings, kRate, maxBlock);
    activate(inPlace, settings, kRate, maxBlock);
    const Recorded want = run<Sample>(separate, in, {block});
    std::vector<Sample> l(in.l.begin(), in.l.end()), r(in.r.begin(), in.r.end());
    for (size_t pos = 0; pos < l.size(); pos += static_cast<size_t>(block)) {
        // The last block may be short. With 6000 samples and blocks of 333, there are 18 full
        // blocks (5994 samples) and then 6.
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), l.size() - pos));
        Sample* io[2] = {l.data() + pos, r.data() + pos};
        processOne<Sample>(inPlace, io, io, n);
    }
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(static_cast<double>(l[i]), want.out.l[i]) << i;
        ASSERT_EQ(static_cast<double>(r[i]), want.out.r[i]) << i;
    }
}

TEST(BlockProcessing, InPlaceEqualsSeparateBuffers) {
    expectInPlaceEqualsSeparate<double>(512, 512);
    expectInPlaceEqualsSeparate<float>(512, 333);
    // Blocks of 1000 exceed the 64 the engine was activated for, so the in-place path is also
    // split into pieces.
    expectInPlaceEqualsSeparate<double>(64, 1000); // pieces of a large block
}

TEST(BlockProcessing, BlockLargerThanMaximumEqualsSmallBlocks) {
    Settings settings{.attackMs = 2.0, .thresholdDb = -30.0, .ratio = 8.0, .softKnee = true};
    const Stereo in = bursts(20000, 0.8, 0.02, 900, 1300, kRate);
    Engine big, small;
    // Each 5000-sample block is more than the maximum of 100, so the engine must split it. The
    // outputs and every recorded meter reading must still match an engine sized for 5000 exactly.
    activate(big, settings, kRate, 100); // activated for 100, fed 5000
    activate(small, settings, kRate, 5000);
    const Recorded a = run<double>(big, in, {5000});
    const Recorded b = run<double>(small, in, {5000});
    EXPECT_EQ(a.out.l, b.out.l);
    EXPECT_EQ(a.out.r, b.out.r);
    for (size_t i = 0; i < a.meters.size(); ++i) {
        EXPECT_EQ(a.meters[i].vuIn, b.meters[i].vuIn);
        EXPECT_EQ(a.meters[i].vuOut, b.meters[i].vuOut);
        EXPECT_EQ(a.meters[i].overOut, b.meters[i].overOut);
        EXPECT_EQ(a.meters[i].above, b.meters[i].above);
    }
}

TEST(BlockProcessing, ChannelsShareOneGain) {
    Settings settings{.attackMs = 1.0, .thresholdDb = -30.0, .ratio = 10.0};
    Stereo in = sine(24000, 0.9, 500.0, kRate);
    for (double& x : in.r)
        x = 0.01;
    Engine e;
    activate(e, settings);
    const Recorded out = run<double>(e, in, {512});
    // Ending below 0.003 shows the right channel takes the reduction driven by the left's 0.9
    // sine.
    EXPECT_LT(out.out.r.back(), 0.01 * 0.3); // the right channel is reduced by the left's level
}

TEST(BlockProcessing, DigitalSilenceComesOutAsOffsetTimesGain) {
    for (double outputGainDb : {0.0, 12.0}) {
        Settings settings;
        settings.outputGainDb = outputGainDb;
        Engine e;
        activate(e, settings);
        const Stereo in = constant(48000, 0.0, 0.0);
        const Recorded d = run<double>(e, in, {512});
        // Silence leaves an offset of 1e-18 times the output gain. At +12 dB that is about
        // 3.98e-18.
        const double want = dbToLinear(outputGainDb) * (1e-18 * 1.0);
        // Sample 238 is still inside the 239-sample delay and reads exact zero.
        EXPECT_EQ(d.out.l[238], 0.0);
        EXPECT_EQ(d.out.l[239], want);
        EXPECT_EQ(d.out.r.back(), want);
        Engine f;
        activate(f, settings);
        const Recorded s = run<float>(f, in, {512});
        EXPECT_EQ(s.out.l.back(), static_cast<double>(static_cast<float>(want)));
        // The input meter reads exactly 0 for digital silence, even though the offset shows up in
        // the output.
        EXPECT_EQ(s.meters.back().vuIn, 0.0);
    }
}

TEST(BlockProcessing, ZeroSampleBlockChangesNothing) {
    Engine e;
    activate(e, Settings{});
    run<double>(e, constant(1000, 0.5, 0.5), {500});
    const MeterValues before = e.meters();
    double* none[2] = {nullptr, nullptr};
    // A zero-length block must not touch the null buffers or change the meters.
    e.processBlock64(none, none, 0);
    EXPECT_EQ(e.meters().vuIn, before.vuIn);
    const Recorded next = run<double>(e, constant(1, 0.5, 0.5), {1});
    // After 1000 samples of 0.5, a following one-sample block still produces nonzero output, so
    // processing continues normally.
    EXPECT_GT(next.out.l[0], 0.0);
}

} // namespace
} // namespace qz::test
