// process() as a host drives it: latency and delay, silence flags, bypass,
// parameter queues, in-place buffers and the meter changes sent back.
#include "bundle.h"

#include <cmath>
#include <random>

using namespace Steinberg;
using namespace Steinberg::Vst;
using e2e::Rig;

namespace {
// Drives the processor through the host library's runner one block at a time on two channels,
// using a configuration from config (48 kHz and 512-sample blocks unless given). Tests fill the
// input through the rig and queue parameter changes on the runner's input list. They then call
// process and read the outputs, the output silence flags, the sent meter changes or the state
// record. Several run twice, with 32-bit and 64-bit samples, and several compare two rigs fed the
// same input. The recurring figure is the 239-sample latency that outputs are checked against.
constexpr double kTwoPi = 6.283185307179586;

// Defaults give 32-bit samples at 48 kHz in 512-sample blocks.
vst3host::ProcessConfig config(bool use64 = false, double rate = 48000.0, int32 block = 512) {
    vst3host::ProcessConfig c;
    c.sampleRate = rate;
    c.maxBlockSize = block;
    c.use64Bit = use64;
    return c;
}
} // namespace

class BothSampleSizes : public ::testing::TestWithParam<bool> {};
// The boolean parameter selects 64-bit samples; the lambda names the two instances 32bit and
// 64bit.
INSTANTIATE_TEST_SUITE_P(Processing, BothSampleSizes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "64bit" : "32bit"; });

TEST_P(BothSampleSizes, ImpulseLeavesAfterTheLatency) {
    Rig rig(config(GetParam()));
    ASSERT_EQ(rig.processor()->getLatencySamples(), 239u);
    // A single sample of 0.5 at the start of the block, on both channels.
    rig.fillInput(512, [](int, int i) { return i == 0 ? 0.5 : 0.0; });
    ASSERT_EQ(rig.runner->process(512), kResultOk);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c) {
            // The 239-sample latency puts the impulse at index 239 of the same 512-sample block.
            if (i == 239)
                EXPECT_NEAR(rig.output(c, i), 0.5, 1e-6);
            else
                EXPECT_NEAR(rig.output(c, i), 0.0, 1e-12) << i;
        }
}

TEST_P(BothSampleSizes, QuietSineAtDefaultsComesOutUnchangedButDelayed) {
    Rig rig(config(GetParam()));
    const double amp = 0.01; // -40 dBFS, far below the -20 dB threshold
    auto sine = [&](int64_t n) { return amp * std::sin(0.05 * static_cast<double>(n)); };
    int64_t n0 = 0;
    // n0 carries the global sample index across blocks so the sine stays continuous; the output at
    // global index m must equal the input at m - 239, or zero before the first input arrives.
    for (int block = 0; block < 8; ++block, n0 += 512) {
        rig.fillInput(512, [&](int, int i) { return sine(n0 + i); });
        ASSERT_EQ(rig.runner->process(512), kResultOk);
        for (int i = 0; i < 512; ++i) {
            const int64_t n = n0 + i - 239;
            const double expected = n < 0 ? 0.0 : sine(n);
            EXPECT_NEAR(rig.output(0, i), expected, 1e-7) << n0 + i;
        }
    }
}

TEST_P(BothSampleSizes, BypassedOutputIsTheInputDelayedByTheLatency) {
    Rig rig(config(GetParam()));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.5, 1.5);
    std::vector<double> input;
    // The change is queued once before the first block and the list is cleared after it, so Bypass
    // stays on for all four blocks.
    rig.runner->inputChanges().add(e2e::kBypass, 0.75);
    for (int block = 0; block < 4; ++block) {
        // Channel 0 is random up to ±1.5, beyond full scale, and channel 1 a constant 0.25, so its
        // delayed output equals any of its input samples.
        rig.fillInput(512, [&](int c, int) { return c == 0 ? dist(rng) : 0.25; });
        for (int i = 0; i < 512; ++i)
            input.push_back(rig.input(0, i));
        ASSERT_EQ(rig.runner->process(512), kResultOk);
        rig.runner->inputChanges().clear();
        EXPECT_EQ(rig.processor()->getLatencySamples(), 239u) << "the latency stays what it was";
        // Past the 10 ms fade from the processed signal: the input, 239
        // samples later, bit for bit.
        for (int i = 0; i < 512; ++i) {
            const int n = block * 512 + i;
            // n counts samples since Bypass went on, so the check starts at 480 = 0.01 s × 48000.
            if (n < 480)
                continue;
            // Exact equality: after the fade, bypass must copy the delayed input without scaling
            // or clipping, even for values past ±1.
            ASSERT_EQ(rig.output(0, i), input[static_cast<size_t>(n - 239)]) << "sample " << n;
            ASSERT_EQ(rig.output(1, i), rig.input(1, 0)) << "sample " << n;
        }
    }
}

TEST(Processing, BypassThresholdIsAboveHalf) {
    // Bypassed blocks send no meter values (they stay at 0).
    for (double value : {0.5, 0.75}) {
        Rig rig(config());
        rig.runner->inputChanges().add(e2e::kBypass, value);
        rig.fillInput(512, [](int, int) { return 0.5; });
        rig.runner->process(512);
        // A value of 0.5 still processes and sends VuIn, while 0.75 bypasses and sends none; the
        // state record's int at byte 56 stores the same decision as 0 or 1.
        EXPECT_EQ(rig.runner->outputChanges().find(e2e::kVuIn) == nullptr, value > 0.5) << value;
        EXPECT_EQ(e2e::stateInt(e2e::stateBytes(rig.component()), 56), value > 0.5 ? 1 : 0);
    }
}

// A tone, then Bypass on while the input falls silent, then Bypass off a
// second later: the delay line held the tone's end when Bypass went on;
// it comes out then (through the fade), never a second later.
TEST_P(BothSampleSizes, LeavingBypassAfterSilenceBringsBackNothingStale) {
    // With 480-sample blocks each block is 10 ms, so 200 blocks are two seconds of tone and 100
    // blocks one second of bypassed silence.
    Rig rig(config(GetParam(), 48000.0, 480));
    auto tone = [](int64_t n) { return 0.5 * std::sin(kTwoPi * 440.0 * static_cast<double>(n) / 48000.0); };
    int64_t n0 = 0;
    for (int block = 0; block < 200; ++block, n0 += 480) {
        rig.fillInput(480, [&](int, int i) { return tone(n0 + i); });
        rig.runner->process(480);
    }
    rig.runner->inputChanges().add(e2e::kBypass, 1.0);
    double tail = 0.0;
    for (int block = 0; block < 100; ++block) {
        rig.fillInput(480, [](int, int) { return 0.0; });
        rig.runner->process(480);
        rig.runner->inputChanges().clear();
        for (int i = 0; i < 480; ++i)
            tail = std::max(tail, block == 0 ? std::fabs(rig.output(0, i)) : 0.0);
    }
    EXPECT_GT(tail, 0.05) << "the tone's end came out when Bypass went on";
    rig.runner->inputChanges().add(e2e::kBypass, 0.0);
    for (int block = 0; block < 3; ++block) {
        rig.fillInput(480, [](int, int) { return 0.0; });
        rig.runner->process(480);
        rig.runner->inputChanges().clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_LT(std::fabs(rig.output(c, i)), 1e-9) << "block " << block << " sample " << i;
        EXPECT_EQ(rig.processor()->getLatencySamples(), 239u);
    }
}

// A tone, then blocks flagged silent: the tone's last 239 samples, still in
// the delay line, come out whole in the first flagged block, whose output is
// not flagged; then silence, flagged once the compressor has settled; a
// second later, new audio starts from itself, with nothing stale before it.
TEST_P(BothSampleSizes, FlaggedSilenceLetsTheTailOutAndReplaysNothing) {
    const bool use64 = GetParam();
    // zeros is the unflagged reference that flagged's output is compared with.
    Rig flagged(config(use64, 48000.0, 480)), zeros(config(use64, 48000.0, 480));
    auto tone = [](int64_t n) { return 0.5 * std::sin(kTwoPi * 440.0 * static_cast<double>(n) / 48000.0); };
    int64_t n0 = 0;
    for (int block = 0; block < 200; ++block, n0 += 480)
        for (Rig* rig : {&flagged, &zeros}) {
            rig->fillInput(480, [&](int, int i) { return tone(n0 + i); });
            rig->runner->process(480);
        }
    int firstFlaggedOutput = -1;
    for (int block = 0; block < 600; ++block) {
        flagged.runner->setInputSilenceFlags(0x3);
        flagged.fillInput(480, [](int, int) { return 0.0; });
        zeros.fillInput(480, [](int, int) { return 0.0; });
        flagged.runner->process(480);
        zeros.runner->process(480); // the same silence, unflagged
        for (int i = 0; i < 480; ++i) {
            if (block == 0 && i < 239) {
                ASSERT_EQ(flagged.output(0, i), zeros.output(0, i)) << "the tail, sample " << i;
                // Two neighbouring samples are summed so that a zero crossing of the sine cannot
                // fail the nonzero check; i + 1 stays inside the block because i is at most 238.
                ASSERT_GT(std::fabs(flagged.output(0, i)) + std::fabs(flagged.output(0, i + 1)), 1e-4) << i;
            } else {
                ASSERT_EQ(flagged.output(0, i), 0.0) << "block " << block << " sample " << i;
                ASSERT_EQ(flagged.output(1, i), 0.0) << "block " << block << " sample " << i;
            }
        }
        // Bit 0 stands for channel 0 and bit 1 for channel 1, so 0x3 marks both as silent.
        const uint64 flags = flagged.runner->outputSilenceFlags();
        if (block == 0)
            EXPECT_EQ(flags, 0u) << "the tail is not silence";
        if (flags == 0x3 && firstFlaggedOutput < 0)
            firstFlaggedOutput = block;
        if (firstFlaggedOutput >= 0)
            EXPECT_EQ(flags, 0x3u) << "once settled, silence stays flagged, block " << block;
    }
    // The value must be greater than 0 because block 0 carries the tail; 600 blocks are six
    // seconds.
    EXPECT_GT(firstFlaggedOutput, 0);
    EXPECT_LT(firstFlaggedOutput, 600) << "the compressor settles on silence within seconds";
    EXPECT_EQ(flagged.plugin->controller()->getParamNormalized(e2e::kVuIn), 0.0) << "the meters fell to 0";

    // n0 was not advanced during the silent blocks, so the tone resumes at the sample where it
    // stopped.
    flagged.runner->setInputSilenceFlags(0);
    for (int block = 0; block < 2; ++block, n0 += 480) {
        for (Rig* rig : {&flagged, &zeros}) {
            rig->fillInput(480, [&](int, int i) { return tone(n0 + i); });
            rig->runner->process(480);
        }
        for (int i = 0; i < 480; ++i) {
            // The first 239 output samples of the new audio fall within the latency and must be
            // silent.
            if (block == 0 && i < 239)
                ASSERT_LT(std::fabs(flagged.output(0, i)), 1e-9) << "nothing stale before the new audio, " << i;
            ASSERT_NEAR(flagged.output(0, i), zeros.output(0, i), 1e-6) << "as after unflagged zeros, " << i;
        }
    }
}

TEST(Processing, SilenceFlagsOnBothChannelsAnswerWithSilence) {
    Rig rig(config());
    // Right after activation nothing is in the delay line: flagged silence
    // costs a clear and comes back flagged.
    rig.runner->setInputSilenceFlags(0x3);
    // Outputs are pre-filled with 123 so the check below proves that process wrote the zeros.
    for (int c = 0; c < 2; ++c)
        std::fill_n(rig.runner->output32(c), 512, 123.0f);
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputSilenceFlags(), 0x3u);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(rig.output(c, i), 0.0);
    EXPECT_EQ(rig.plugin->controller()->getParamNormalized(e2e::kVuIn), 0.0);
}

TEST(Processing, SilenceFlagOnOneChannelIsProcessedNormally) {
    Rig rig(config());
    // Bit 0 flags only channel 0; channel 1 carries an impulse, so the block is processed and its
    // output flags stay 0.
    rig.runner->setInputSilenceFlags(0x1);
    rig.fillInput(512, [](int c, int i) { return c == 0 ? 0.0 : (i == 0 ? 0.5 : 0.0); });
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputSilenceFlags(), 0u);
    EXPECT_NEAR(rig.output(1, 239), 0.5, 1e-6);
}

TEST(Processing, InPlaceSilentBlocksWriteNothing) {
    struct Case {
        uint64 silence;
        double bypass;
    };
    // Silent right after activation: nothing in the delay line to let out.
    // (Bypassed blocks write the delayed input.)
    for (const Case& c : {Case{0x3, 0.0}, Case{0x3, 1.0}}) {
        Rig rig(config());
        rig.runner->setInPlace(true);
        rig.runner->setInputSilenceFlags(c.silence);
        rig.runner->inputChanges().add(e2e::kBypass, c.bypass);
        // Each channel and sample gets a distinct value, so any write into the shared buffers
        // would show.
        rig.fillInput(512, [](int ch, int i) { return 0.25 + 1e-4 * i + ch; });
        rig.runner->process(512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(rig.runner->output32(ch)[i], static_cast<float>(0.25 + 1e-4 * i + ch)) << c.silence;
    }
}

TEST(Processing, InPlaceEqualsSeparateBuffers) {
    // Both rigs use 64-bit samples and get identical random input. Bypass goes on in block 2 and
    // off in block 4, so fades in both directions are covered, and the outputs must match bit for
    // bit.
    Rig separate(config(true)), inPlace(config(true));
    inPlace.runner->setInPlace(true);
    std::mt19937 rng(3);
    std::normal_distribution<double> dist(0.0, 0.4);
    for (int block = 0; block < 6; ++block) {
        // Holds 512 samples for each of the two channels, with channel c starting at c × 512.
        std::vector<double> samples(1024);
        for (auto& s : samples)
            s = dist(rng);
        for (Rig* rig : {&separate, &inPlace}) {
            if (block == 2 || block == 4) // Bypass on, then off again
                rig->runner->inputChanges().add(e2e::kBypass, block == 2 ? 1.0 : 0.0);
            rig->fillInput(512, [&](int c, int i) { return samples[c * 512 + i]; });
            rig->runner->process(512);
            rig->runner->inputChanges().clear();
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(separate.output(c, i), inPlace.output(c, i));
    }
}

TEST(Processing, OnlyTheLastPointOfAQueueCounts) {
    Rig rig(config());
    for (auto [offset, value] : {std::pair{0, 0.1}, {100, 0.3}, {400, 0.8}})
        rig.runner->inputChanges().add(e2e::kAttack, value, offset);
    rig.runner->process(512);
    EXPECT_EQ(e2e::stateValue(e2e::stateBytes(rig.component()), e2e::kAttack), 0.8);
}

TEST(Processing, ZeroSampleBlockAppliesParametersAndSendsNothingNew) {
    Rig rig(config());
    rig.runner->inputChanges().add(e2e::kThreshold, 0.9);
    rig.runner->inputChanges().add(e2e::kSoftKnee, 0.75); // truncates to off
    rig.runner->inputChanges().add(e2e::kLookAhead, 0.75);
    // A block of zero samples still reads the parameter queues.
    EXPECT_EQ(rig.runner->process(0), kResultOk);
    const auto state = e2e::stateBytes(rig.component());
    EXPECT_EQ(e2e::stateValue(state, e2e::kThreshold), 0.9);
    // For the same 0.75, soft knee at byte 48 stores 0 and look ahead at byte 52 stores 1.
    EXPECT_EQ(e2e::stateInt(state, 48), 0);
    EXPECT_EQ(e2e::stateInt(state, 52), 1);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0);
}

TEST(Processing, NoBusesStillStoresParametersButTouchesNoAudio) {
    Rig rig(config());
    rig.runner->inputChanges().add(e2e::kThreshold, 0.25);
    // Builds the process data without running it, so the bus counts can be zeroed before
    // processRaw.
    auto& data = rig.runner->prepareProcessData(512);
    data.numInputs = 0;
    data.numOutputs = 0;
    std::fill_n(rig.runner->output32(0), 512, 7.0f);
    EXPECT_EQ(rig.runner->processRaw(data), kResultOk);
    EXPECT_EQ(e2e::stateValue(e2e::stateBytes(rig.component()), e2e::kThreshold), 0.25);
    // The 7.0 written before processing is still there, so no audio buffer was touched.
    EXPECT_EQ(rig.runner->output32(0)[0], 7.0f);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0);
}

TEST(Meters, SentOnlyWhenChangedAndClearedByBypass) {
    Rig rig(config());
    rig.fillInput(512, [](int, int) { return 0.0; });
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0) << "silence keeps the meters at 0";

    // The input buffer is filled once and reused for all 20 blocks; its 1.2 peak exceeds full
    // scale.
    rig.fillInput(512, [](int, int i) { return 1.2 * std::sin(0.1 * i); });
    auto& sent = rig.runner->outputChanges();
    int overInSent = 0;
    for (int b = 0; b < 20; ++b) {
        rig.runner->process(512);
        for (int32 q = 0; q < sent.getParameterCount(); ++q) {
            auto* queue = sent.queue(q);
            EXPECT_EQ(queue->getPointCount(), 1) << "one point per parameter and block";
            int32 offset = -1;
            ParamValue value = -1;
            queue->getPoint(0, offset, value);
            EXPECT_EQ(offset, 0);
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
            if (queue->getParameterId() == e2e::kOverIn) {
                ++overInSent;
                EXPECT_EQ(value, 1.0);
            }
        }
    }
    // The over flag stays set after its first block, so only its change to 1.0 is sent.
    EXPECT_EQ(overInSent, 1) << "the over flag is set by a 1.2 peak and sent once";
    EXPECT_EQ(rig.plugin->controller()->getParamNormalized(e2e::kOverIn), 1.0);
    // About 14 dB of reduction (RMS -1.4 dB, threshold -20 dB, ratio 4):
    // Reduction runs from -40 dB (0) to +10 dB (1), 0 dB at 0.8.
    const ParamValue reduction = rig.plugin->controller()->getParamNormalized(e2e::kReduction);
    // The whole range spans 50 dB, so 10 to 20 dB of reduction puts n between 0.8 - 20/50 = 0.4
    // and 0.8 - 10/50 = 0.6.
    EXPECT_LT(reduction, 0.8 - 10.0 / 50.0);
    EXPECT_GT(reduction, 0.8 - 20.0 / 50.0);

    rig.runner->inputChanges().add(e2e::kBypass, 1.0);
    rig.runner->process(512);
    // The first bypassed block sends each of these meters falling to 0.
    for (ParamID id : {e2e::kVuIn, e2e::kVuOut, e2e::kOverIn, e2e::kAbove}) {
        ASSERT_NE(sent.find(id), nullptr) << id;
        EXPECT_EQ(sent.find(id)->lastValue(-1), 0.0) << id;
    }
    ASSERT_NE(sent.find(e2e::kReduction), nullptr);
    EXPECT_EQ(sent.find(e2e::kReduction)->lastValue(-1), 0.8) << "Reduction cleared to 0 dB";
    EXPECT_EQ(sent.find(e2e::kOverOut), nullptr) << "the compressed output never went over";
    rig.runner->process(512);
    EXPECT_EQ(sent.getParameterCount(), 0) << "nothing changed while bypassed";
}
