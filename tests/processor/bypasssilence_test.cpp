// Bypass and silent input around the engine, on every code path and at both
// sample sizes: scripts of blocks (tone, zeros, flagged silence, Bypass on
// or off) run through one processor core, compared with a second core that
// gets the same audio unflagged and never bypassed (the processed signal)
// and with the input delayed by the latency (the bypassed signal).
#include "processor/processorcore.h"
#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qz {
namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kDelay = 239; // 5 ms at 48 kHz
constexpr int32_t kFade = 480;  // 10 ms

enum class Audio { Tone, Zeros, FlaggedSilence };

struct Block {
    int32_t frames;
    Audio audio;
    bool bypass;
};

struct Script {
    const char* name;
    std::vector<Block> blocks;
};

// What a block's output must be, sample by sample, against the processed
// signal (p) and the input delayed by the latency (d).
struct Recording {
    std::vector<double> out, processed, delayed;
    std::vector<bool> bypassed, silentIn;
    std::vector<int32_t> latency;
};

double tone(int64_t n) { return 0.5 * std::sin(6.283185307179586 * 441.0 * static_cast<double>(n) / kRate); }

template <typename Sample>
void runBlock(ProcessorCore& core, const std::vector<Sample>& in, std::vector<Sample>& out, bool silent) {
    const Sample* const ins[2] = {in.data(), in.data()};
    Sample* const outs[2] = {out.data(), out.data() + out.size() / 2};
    const auto n = static_cast<int32_t>(in.size());
    // As the plug-in's adapters do: a drained silent block is not processed.
    if (silent && core.isDrained()) {
        std::fill(out.begin(), out.end(), Sample(0));
        core.skipSilentBlock();
        return;
    }
    core.process(ins, outs, n, silent);
}

template <typename Sample>
Recording runScript(EngineCodePath path, const Script& script) {
    ProcessorCore tested, plain;
    for (ProcessorCore* core : {&tested, &plain}) {
        core->engine().setSampleRate(kRate);
        core->engine().useCodePath(path);
        ParameterValues values;
        values.threshold = 0.25; // -30 dB: the tone is compressed
        values.attack = 0.05;
        values.bypass = core == &tested && script.blocks.front().bypass; // as a saved project opens
        core->loadState(values);
        core->activate(512);
    }
    Recording run;
    std::vector<double> inputs;
    int64_t clock = 0;
    for (const Block& b : script.blocks) {
        std::vector<Sample> in(static_cast<size_t>(b.frames)), zeros(in.size());
        for (int32_t i = 0; i < b.frames; ++i, ++clock)
            in[static_cast<size_t>(i)] = b.audio == Audio::Tone ? static_cast<Sample>(tone(clock)) : Sample(0);
        if (b.audio == Audio::FlaggedSilence) // a host may leave anything in a flagged buffer
            std::fill(in.begin(), in.end(), Sample(7));
        std::vector<Sample> out(2 * in.size(), Sample(-3)), reference(2 * in.size());
        tested.store(kBypass, b.bypass ? 1.0 : 0.0);
        tested.applyParameters();
        runBlock(tested, in, out, b.audio == Audio::FlaggedSilence);
        runBlock(plain, b.audio == Audio::FlaggedSilence ? zeros : in, reference, false);
        for (int32_t i = 0; i < b.frames; ++i) {
            const auto k = static_cast<size_t>(i);
            EXPECT_EQ(out[k], out[k + in.size()]) << "both channels carry the same signal";
            inputs.push_back(b.audio == Audio::Tone ? static_cast<double>(in[k]) : 0.0);
            run.out.push_back(static_cast<double>(out[k]));
            run.processed.push_back(static_cast<double>(reference[k]));
            run.bypassed.push_back(b.bypass);
            run.silentIn.push_back(b.audio == Audio::FlaggedSilence);
            run.latency.push_back(tested.engine().delaySamples());
        }
    }
    for (size_t i = 0; i < inputs.size(); ++i)
        run.delayed.push_back(i >= kDelay ? static_cast<double>(static_cast<Sample>(inputs[i - kDelay])) : 0.0);
    return run;
}

// Samples since the last switch of Bypass (or since the start).
std::vector<int32_t> sinceSwitch(const Recording& run) {
    std::vector<int32_t> since(run.out.size());
    int32_t count = 1 << 30;
    for (size_t i = 0; i < run.out.size(); ++i) {
        if (i > 0 && run.bypassed[i] != run.bypassed[i - 1])
            count = 0;
        since[i] = count++;
    }
    return since;
}

// Flagged silence from sample i on, for how many samples so far.
std::vector<int32_t> silentFor(const Recording& run) {
    std::vector<int32_t> length(run.out.size());
    int32_t count = 0;
    for (size_t i = 0; i < run.out.size(); ++i) {
        count = run.silentIn[i] ? count + 1 : 0;
        length[i] = count;
    }
    return length;
}

// Every output sample is the processed signal (Bypass off), the delayed
// input (Bypass on), or lies between them while a switch fades; silence
// comes out as silence once the delay line has given up what it held.
void check(const Recording& run, double tolerance) {
    const auto since = sinceSwitch(run);
    const auto silent = silentFor(run);
    for (size_t i = 0; i < run.out.size(); ++i) {
        const double o = run.out[i], p = run.processed[i], d = run.delayed[i];
        ASSERT_EQ(run.latency[i], kDelay) << "latency changed at " << i;
        if (silent[i] > kDelay) {
            ASSERT_EQ(o, 0.0) << "silence after the tail, sample " << i;
            continue;
        }
        if (i > 0 && since[i] < kFade) {
            // No click: from sample to sample the output moves no further
            // than the two signals it fades between do, plus the fade's own
            // step across the gap between them.
            const double step = std::max(std::fabs(p - run.processed[i - 1]), std::fabs(d - run.delayed[i - 1])) +
                                std::fabs(p - d) / kFade;
            ASSERT_LE(std::fabs(o - run.out[i - 1]), step + 2.0 * tolerance) << "jump at sample " << i;
        }
        if (since[i] >= kFade) {
            const double want = run.bypassed[i] ? d : p;
            ASSERT_NEAR(o, want, tolerance) << (run.bypassed[i] ? "delayed input" : "processed") << ", sample " << i;
        } else {
            ASSERT_GE(o, std::min(p, d) - tolerance) << "fading, sample " << i;
            ASSERT_LE(o, std::max(p, d) + tolerance) << "fading, sample " << i;
        }
    }
}

const Script kScripts[] = {
    {"ToneThenFlaggedSilence", {{9600, Audio::Tone, false}, {480, Audio::FlaggedSilence, false},
                                {480, Audio::FlaggedSilence, false}, {100, Audio::FlaggedSilence, false}}},
    {"FlaggedSilenceThenNewAudio", {{4800, Audio::Tone, false}, {48000, Audio::FlaggedSilence, false},
                                    {2400, Audio::Zeros, false}, {4800, Audio::Tone, false}}},
    {"ShortSilenceWithinTheDelay", {{4800, Audio::Tone, false}, {100, Audio::FlaggedSilence, false},
                                    {4800, Audio::Tone, false}}},
    {"BypassOnAndOffDuringATone", {{4800, Audio::Tone, false}, {4800, Audio::Tone, true},
                                   {4800, Audio::Tone, false}, {96, Audio::Tone, true},
                                   {200, Audio::Tone, false}, {4800, Audio::Tone, false}}},
    {"BypassedFromTheStart", {{4800, Audio::Tone, true}, {1, Audio::Tone, true}, {4800, Audio::Tone, true}}},
    {"BypassToggledDuringSilence", {{4800, Audio::Tone, false}, {480, Audio::FlaggedSilence, true},
                                    {48000, Audio::FlaggedSilence, true}, {480, Audio::FlaggedSilence, false},
                                    {4800, Audio::Tone, false}, {480, Audio::FlaggedSilence, true},
                                    {4800, Audio::Tone, true}}},
    {"BypassedToneThenSilence", {{4800, Audio::Tone, true}, {480, Audio::FlaggedSilence, true},
                                 {480, Audio::FlaggedSilence, true}, {4800, Audio::Tone, true}}},
};

struct Case {
    EngineCodePath path;
    const Script* script;
};

class BypassAndSilence : public ::testing::TestWithParam<Case> {};

TEST_P(BypassAndSilence, NothingLostNothingStaleNoJump) {
    const Case c = GetParam();
    if (!Engine::codePathAvailable(c.path))
        GTEST_SKIP() << Engine::codePathName(c.path) << " not on this CPU";
    check(runScript<double>(c.path, *c.script), 1e-12);
    check(runScript<float>(c.path, *c.script), 1e-6);
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (EngineCodePath path : kBuiltCodePaths)
        for (const Script& s : kScripts)
            all.push_back({path, &s});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Scripts, BypassAndSilence, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string path = Engine::codePathName(info.param.path);
    std::erase_if(path, [](char c) { return c == '-' || c == ' '; });
    return path + "_" + info.param.script->name;
});

// Fully bypassed, the output is the input delayed, bit for bit.
TEST(TimedBypass, BypassedOutputIsTheDelayedInputExactly) {
    for (bool is64 : {false, true}) {
        const Recording run = is64 ? runScript<double>(EngineCodePath::Reference, kScripts[4])
                             : runScript<float>(EngineCodePath::Reference, kScripts[4]);
        for (size_t i = 0; i < run.out.size(); ++i)
            ASSERT_EQ(run.out[i], run.delayed[i]) << (is64 ? "64" : "32") << "-bit, sample " << i;
    }
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// While a fade makes the core run a large block in pieces, the block's
// meters still see all of it: an over at its start is reported.
TEST(TimedBypass, AFadedBlockReportsOversFromEveryPiece) {
    ProcessorCore core;
    core.engine().setSampleRate(kRate);
    ParameterValues values;
    values.bypass = true;
    core.loadState(values);
    core.activate(4096);
    std::vector<float> in(4096, 0.01f), out(2 * in.size());
    in[5] = 2.0f;
    const float* const ins[2] = {in.data(), in.data()};
    float* const outs[2] = {out.data(), out.data() + in.size()};
    core.store(kBypass, 0.0); // the fade back to the processed signal
    core.applyParameters();
    core.process(ins, outs, 4096, false);
    EXPECT_TRUE(core.engine().meters().overIn);
    EXPECT_GT(core.engine().meters().vuIn, 0.0);
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// The Reduction meter around the engine: a block run in pieces (here while
// a fade runs) reports the largest reduction of any piece, as the same block
// run whole does; bypassed blocks, skipped silent blocks and activation read
// 0 dB.
TEST(ReductionMeter, PiecesBypassSilenceAndActivation) {
    const auto prepared = [](ProcessorCore& core, bool bypass) {
        core.engine().setSampleRate(kRate);
        ParameterValues values;
        values.attack = 0.0; // instant attack: the reduction is largest where the burst is
        values.bypass = bypass;
        core.loadState(values);
        core.activate(4096);
    };
    std::vector<float> in(4096, 0.01f), out(2 * in.size());
    std::fill_n(in.begin() + 300, 600, 0.9f);
    const float* const ins[2] = {in.data(), in.data()};
    float* const outs[2] = {out.data(), out.data() + in.size()};

    ProcessorCore whole, fading;
    prepared(whole, false);
    prepared(fading, true);
    fading.store(kBypass, 0.0); // the fade back to the processed signal runs the block in pieces
    fading.applyParameters();
    whole.process(ins, outs, 4096, false);
    fading.process(ins, outs, 4096, false);
    EXPECT_GT(whole.engine().meters().reductionDb, 3.0);
    EXPECT_NEAR(fading.engine().meters().reductionDb, whole.engine().meters().reductionDb, 1e-9);

    whole.store(kBypass, 1.0);
    whole.applyParameters();
    whole.process(ins, outs, 4096, false);
    EXPECT_EQ(reductionReading(whole.engine().meters()), 0.0) << "bypassed";

    whole.store(kBypass, 0.0);
    whole.applyParameters();
    whole.process(ins, outs, 4096, false);
    ASSERT_LT(reductionReading(whole.engine().meters()), -3.0);
    whole.skipSilentBlock();
    EXPECT_EQ(reductionReading(whole.engine().meters()), 0.0) << "silent block skipped";

    whole.process(ins, outs, 4096, false);
    ASSERT_LT(reductionReading(whole.engine().meters()), -3.0);
    whole.activate(4096);
    EXPECT_EQ(reductionReading(whole.engine().meters()), 0.0) << "activated";
}

} // namespace
} // namespace qz
