// What a careless host or a damaged project can hand the processor: every
// case answers with a defined result and no crash or out-of-bounds access.
#include "bundle.h"

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

// After stop() the processor is inactive, yet it must answer kResultOk and copy each input sample
// unchanged. The ramp differs per channel, so crossed channels would fail.
TEST(BadInput, ProcessWhileInactivePassesAudioThrough) {
    e2e::Rig rig;
    rig.runner->stop();
    rig.fillInput(512, [](int c, int i) { return 0.001 * i - c; });
    EXPECT_EQ(rig.runner->process(512), kResultOk);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(rig.output(c, i), rig.input(c, i));
}

// The rig is loaded but never set up or activated. A hand-built 64-sample block of 0.5 must still
// be accepted and copied to the output.
TEST(BadInput, ProcessBeforeAnySetup) {
    e2e::Rig rig({}, false);
    std::vector<float> l(64, 0.5f), r(64, 0.5f), ol(64), orr(64);
    float* ins[] = {l.data(), r.data()};
    float* outs[] = {ol.data(), orr.data()};
    AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = ins;
    out.channelBuffers32 = outs;
    ProcessData data;
    data.numSamples = 64;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    EXPECT_EQ(rig.processor()->process(data), kResultOk);
    EXPECT_EQ(ol[10], 0.5f);
}

// Each case damages one part of a prepared block on a fresh rig. processRaw must still return
// kResultOk, and a normal block afterwards must succeed.
TEST(BadInput, BrokenBuffersAreNeverTouchedOrProcessed) {
    struct Case {
        const char* what;
        void (*damage)(ProcessData&);
    };
    const Case cases[] = {
        {"null input channel array", [](ProcessData& d) { d.inputs[0].channelBuffers32 = nullptr; }},
        {"null output channel array", [](ProcessData& d) { d.outputs[0].channelBuffers32 = nullptr; }},
        {"one input channel", [](ProcessData& d) { d.inputs[0].numChannels = 1; }},
        {"no output channels", [](ProcessData& d) { d.outputs[0].numChannels = 0; }},
        {"negative channel count", [](ProcessData& d) { d.inputs[0].numChannels = -3; }},
        {"negative sample count", [](ProcessData& d) { d.numSamples = -5; }},
        {"null bus arrays", [](ProcessData& d) { d.inputs = nullptr; d.outputs = nullptr; }},
        {"null parameter changes", [](ProcessData& d) {
             d.inputParameterChanges = nullptr;
             d.outputParameterChanges = nullptr;
         }},
    };
    for (const Case& c : cases) {
        e2e::Rig rig;
        rig.fillInput(256, [](int, int) { return 0.3; });
        auto& data = rig.runner->prepareProcessData(256);
        c.damage(data);
        EXPECT_EQ(rig.runner->processRaw(data), kResultOk) << c.what;
        // The plug-in still works afterwards.
        EXPECT_EQ(rig.runner->process(256), kResultOk) << c.what;
    }
}

// Only the right input pointer is null. The left output, pre-filled with 9.0, must be overwritten
// with silence rather than left as it was.
TEST(BadInput, OneNullChannelPointerSilencesTheValidOutput) {
    e2e::Rig rig;
    rig.fillInput(256, [](int, int) { return 0.3; });
    auto& data = rig.runner->prepareProcessData(256);
    data.inputs[0].channelBuffers32[1] = nullptr;
    std::fill_n(rig.runner->output32(0), 256, 9.0f);
    EXPECT_EQ(rig.runner->processRaw(data), kResultOk);
    EXPECT_EQ(rig.runner->output32(0)[0], 0.0f);
}

// whole receives 3000 samples in one call; pieces receives the same signal as six announced
// 500-sample blocks. The outputs must match bit for bit, so splitting an oversized block gives the
// same result as a host splitting it.
TEST(BadInput, BlockLargerThanAnnouncedIsProcessedInPieces) {
    e2e::Rig whole, pieces;
    // whole gets a 3000-sample block on buffers of our own; pieces the same
    // signal in blocks it announced.
    const int n = 3000;
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].resize(n);
        out[c].resize(n);
        for (int i = 0; i < n; ++i)
            in[c][i] = static_cast<float>(0.9 * std::sin(0.01 * i + c));
    }
    float* ins[] = {in[0].data(), in[1].data()};
    float* outs[] = {out[0].data(), out[1].data()};
    // Prepared with zero samples, then pointed at the local 3000-sample buffers and given that
    // count.
    auto& data = whole.runner->prepareProcessData(0);
    data.inputs[0].channelBuffers32 = ins;
    data.outputs[0].channelBuffers32 = outs;
    data.numSamples = n;
    ASSERT_EQ(whole.runner->processRaw(data), kResultOk);

    for (int start = 0; start < n; start += 500) {
        pieces.fillInput(500, [&](int c, int i) { return in[c][start + i]; });
        pieces.runner->process(500);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 500; ++i)
                ASSERT_EQ(pieces.runner->output32(c)[i], out[c][start + i]) << start + i;
    }
}

// setupProcessing refuses rates of zero, below zero, NaN, infinity and 1e12 Hz. Rates from 1 Hz to
// 2 MHz must be accepted. Four blocks of an alternating ±0.7 signal must then give finite output.
TEST(BadInput, AbsurdSampleRatesAreRefusedAndLowOnesWork) {
    e2e::Rig rig({}, false);
    for (double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e12}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(rig.processor()->setupProcessing(setup), kResultFalse) << rate;
    }
    // A refused rate leaves the previous setup: activation still works.
    for (double rate : {1.0, 50.0, 99.0, 250.0, 2'000'000.0}) {
        vst3host::ProcessConfig config;
        config.sampleRate = rate;
        config.maxBlockSize = 256;
        e2e::Rig low(config);
        EXPECT_GE(low.processor()->getLatencySamples(), 0u);
        low.fillInput(256, [](int, int i) { return i % 2 ? 0.7 : -0.7; });
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(low.runner->process(256), kResultOk);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(low.output(0, i))) << rate;
    }
}

// An unknown id, a meter id, an unreadable queue and a queue with no points all reach one block.
// The saved state must equal the bytes taken before it.
TEST(BadInput, OddQueuesAndUnknownIdsChangeNothing) {
    e2e::Rig rig;
    const auto before = e2e::stateBytes(rig.component());
    auto& changes = rig.runner->inputChanges();
    changes.add(4711, 1.0);
    changes.add(e2e::kVuIn, 1.0);
    changes.add(e2e::kAttack, 0.9);
    changes.find(e2e::kAttack)->setUnreadable(true);
    changes.add(e2e::kRatio, 0.2);
    changes.find(e2e::kRatio)->reset(e2e::kRatio); // a queue with no points
    EXPECT_EQ(rig.runner->process(128), kResultOk);
    EXPECT_EQ(e2e::stateBytes(rig.component()), before);
}

// One NaN on the left and one infinity on the right arrive at sample 10. Four clean blocks later
// the output must be finite on both channels and not silent at samples 100 and 300.
TEST(BadInput, NonFiniteSamplesDoNotSilenceTheTrackForGood) {
    e2e::Rig rig;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    rig.fillInput(512, [&](int c, int i) { return i == 10 ? (c ? inf : nan) : 0.5; });
    rig.runner->process(512);
    rig.fillInput(512, [](int, int i) { return 0.5 * std::sin(0.02 * i); });
    for (int b = 0; b < 4; ++b)
        rig.runner->process(512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(rig.output(c, i))) << c << " " << i;
    EXPECT_GT(std::abs(rig.output(0, 100)) + std::abs(rig.output(0, 300)), 0.0);
}
