// process() as a host drives it: latency and delay, silence flags, bypass,
// parameter queues, in-place buffers and the meter changes sent back.
#include "bundle.h"

#include <cmath>
#include <random>

using namespace Steinberg;
using namespace Steinberg::Vst;
using e2e::Rig;

namespace {
vst3host::ProcessConfig config(bool use64 = false, double rate = 48000.0, int32 block = 512) {
    vst3host::ProcessConfig c;
    c.sampleRate = rate;
    c.maxBlockSize = block;
    c.use64Bit = use64;
    return c;
}
} // namespace

class BothSampleSizes : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Processing, BothSampleSizes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "64bit" : "32bit"; });

TEST_P(BothSampleSizes, ImpulseLeavesAfterTheLatency) {
    Rig rig(config(GetParam()));
    ASSERT_EQ(rig.processor()->getLatencySamples(), 239u);
    rig.fillInput(512, [](int, int i) { return i == 0 ? 0.5 : 0.0; });
    ASSERT_EQ(rig.runner->process(512), kResultOk);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c) {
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

TEST_P(BothSampleSizes, BypassPassesTheInputSampleForSample) {
    Rig rig(config(GetParam()));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.5, 1.5);
    rig.runner->inputChanges().add(e2e::kBypass, 0.75);
    for (int block = 0; block < 3; ++block) {
        rig.fillInput(512, [&](int, int) { return dist(rng); });
        ASSERT_EQ(rig.runner->process(512), kResultOk);
        rig.runner->inputChanges().clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(rig.output(c, i), rig.input(c, i)) << "block " << block << " sample " << i;
    }
}

TEST(Processing, BypassThresholdIsAboveHalf) {
    for (double value : {0.5, 0.75}) {
        Rig rig(config());
        rig.runner->inputChanges().add(e2e::kBypass, value);
        rig.fillInput(512, [](int, int i) { return i == 0 ? 1.0 : 0.0; });
        rig.runner->process(512);
        EXPECT_EQ(rig.output(0, 0) == 1.0, value > 0.5) << value;
        EXPECT_EQ(e2e::stateInt(e2e::stateBytes(rig.component()), 56), value > 0.5 ? 1 : 0);
    }
}

TEST(Processing, LeavingBypassBringsBackWhatTheDelayLineHeld) {
    Rig rig(config());
    // One processed block of a ramp leaves its last 239 samples in the delay
    // line; bypassed blocks neither write nor read it.
    rig.fillInput(512, [](int, int i) { return 1e-3 * (i + 1); });
    rig.runner->process(512);
    rig.runner->inputChanges().add(e2e::kBypass, 1.0);
    rig.fillInput(512, [](int, int) { return 0.9; });
    rig.runner->process(512);
    rig.runner->inputChanges().clear();
    rig.runner->inputChanges().add(e2e::kBypass, 0.0);
    rig.fillInput(512, [](int, int) { return 0.0; });
    rig.runner->process(512);
    // The first output sample after bypass is the ramp's sample 512 - 239.
    EXPECT_NEAR(rig.output(0, 0), 1e-3 * (512 - 239 + 1), 1e-6);
}

TEST(Processing, SilenceFlagsOnBothChannelsAnswerWithSilence) {
    Rig rig(config());
    rig.fillInput(512, [](int, int) { return 0.8; });
    rig.runner->process(512); // loud: meters go up
    EXPECT_GT(rig.runner->outputChanges().find(e2e::kVuIn)->lastValue(), 0.5);

    rig.runner->setInputSilenceFlags(0x3);
    for (int c = 0; c < 2; ++c)
        std::fill_n(rig.runner->output32(c), 512, 123.0f);
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputSilenceFlags(), 0x3u);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(rig.output(c, i), 0.0);
    auto& sent = rig.runner->outputChanges();
    ASSERT_NE(sent.find(e2e::kVuIn), nullptr);
    EXPECT_EQ(sent.find(e2e::kVuIn)->lastValue(-1), 0.0);
    EXPECT_EQ(sent.find(e2e::kVuOut)->lastValue(-1), 0.0);
    // The meters reach the controller through the host.
    EXPECT_EQ(rig.plugin->controller()->getParamNormalized(e2e::kVuIn), 0.0);
}

TEST(Processing, SilenceFlagOnOneChannelIsProcessedNormally) {
    Rig rig(config());
    rig.runner->setInputSilenceFlags(0x1);
    rig.fillInput(512, [](int c, int i) { return c == 0 ? 0.0 : (i == 0 ? 0.5 : 0.0); });
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputSilenceFlags(), 0u);
    EXPECT_NEAR(rig.output(1, 239), 0.5, 1e-6);
}

TEST(Processing, InPlaceSilentAndBypassedBlocksWriteNothing) {
    struct Case {
        uint64 silence;
        double bypass;
    };
    for (const Case& c : {Case{0x3, 0.0}, Case{0x0, 1.0}}) {
        Rig rig(config());
        rig.runner->setInPlace(true);
        rig.runner->setInputSilenceFlags(c.silence);
        rig.runner->inputChanges().add(e2e::kBypass, c.bypass);
        rig.fillInput(512, [](int ch, int i) { return 0.25 + 1e-4 * i + ch; });
        rig.runner->process(512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(rig.runner->output32(ch)[i], static_cast<float>(0.25 + 1e-4 * i + ch)) << c.silence;
    }
}

TEST(Processing, InPlaceEqualsSeparateBuffers) {
    Rig separate(config(true)), inPlace(config(true));
    inPlace.runner->setInPlace(true);
    std::mt19937 rng(3);
    std::normal_distribution<double> dist(0.0, 0.4);
    for (int block = 0; block < 6; ++block) {
        std::vector<double> samples(1024);
        for (auto& s : samples)
            s = dist(rng);
        for (Rig* rig : {&separate, &inPlace}) {
            rig->fillInput(512, [&](int c, int i) { return samples[c * 512 + i]; });
            rig->runner->process(512);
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
    EXPECT_EQ(rig.runner->process(0), kResultOk);
    const auto state = e2e::stateBytes(rig.component());
    EXPECT_EQ(e2e::stateValue(state, e2e::kThreshold), 0.9);
    EXPECT_EQ(e2e::stateInt(state, 48), 0);
    EXPECT_EQ(e2e::stateInt(state, 52), 1);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0);
}

TEST(Processing, NoBusesStillStoresParametersButTouchesNoAudio) {
    Rig rig(config());
    rig.runner->inputChanges().add(e2e::kThreshold, 0.25);
    auto& data = rig.runner->prepareProcessData(512);
    data.numInputs = 0;
    data.numOutputs = 0;
    std::fill_n(rig.runner->output32(0), 512, 7.0f);
    EXPECT_EQ(rig.runner->processRaw(data), kResultOk);
    EXPECT_EQ(e2e::stateValue(e2e::stateBytes(rig.component()), e2e::kThreshold), 0.25);
    EXPECT_EQ(rig.runner->output32(0)[0], 7.0f);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0);
}

TEST(Meters, SentOnlyWhenChangedAndClearedByBypass) {
    Rig rig(config());
    rig.fillInput(512, [](int, int) { return 0.0; });
    rig.runner->process(512);
    EXPECT_EQ(rig.runner->outputChanges().getParameterCount(), 0) << "silence keeps the meters at 0";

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
    EXPECT_EQ(overInSent, 1) << "the over flag is set by a 1.2 peak and sent once";
    EXPECT_EQ(rig.plugin->controller()->getParamNormalized(e2e::kOverIn), 1.0);

    rig.runner->inputChanges().add(e2e::kBypass, 1.0);
    rig.runner->process(512);
    for (ParamID id : {e2e::kVuIn, e2e::kVuOut, e2e::kOverIn, e2e::kAbove}) {
        ASSERT_NE(sent.find(id), nullptr) << id;
        EXPECT_EQ(sent.find(id)->lastValue(-1), 0.0) << id;
    }
    EXPECT_EQ(sent.find(e2e::kOverOut), nullptr) << "the compressed output never went over";
    rig.runner->process(512);
    EXPECT_EQ(sent.getParameterCount(), 0) << "nothing changed while bypassed";
}
