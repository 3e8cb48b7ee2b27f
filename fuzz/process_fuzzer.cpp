// process() driven by a fuzzed script of blocks: block sizes (0, up to and
// beyond the announced maximum), sample size, in place or not, channel and
// bus counts, silence flags, parameter queues (known, meter and unknown ids,
// several points, values including not-a-number, infinities and numbers
// outside [0, 1]) and samples (not-a-number, infinities, denormal and huge
// numbers), with state loads, state reads and restarts in between.
//
// Invariants: process answers kResultOk; every meter value sent lies in
// [0, 1] and belongs to a meter id; getState writes 60 bytes; once the input
// has stayed clean (finite, within +-1e6) for longer than latency + the
// largest block of engine samples, the output is finite.
#include "fuzzsupport.h"
#include "finitewindow.h"

#include "parameters/parametervalues.h"
#include "processor/plugprocessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kMaxFrames = 8192;
constexpr int32 kChannels = 3;
// Beyond this magnitude a finite input may legitimately leave the output's
// range (an expanding ratio and +20 dB of output gain), so it counts as dirty.
constexpr double kCleanLimit = 1e6;

class Queue final : public IParamValueQueue {
public:
    ParamID id = 0;
    int32 count = 0;
    bool unreadable = false;
    std::array<int32, 8> offsets{};
    std::array<ParamValue, 8> values{};

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (unreadable || index < 0 || index >= count)
            return kResultFalse;
        offset = offsets[index];
        value = values[index];
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's input changes; a slot may be absent (null queue).
class InputChanges final : public IParameterChanges {
public:
    std::array<Queue, 6> queues;
    std::array<bool, 6> absent{};
    int32 count = 0;

    int32 PLUGIN_API getParameterCount() override { return count; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        if (index < 0 || index >= count || absent[index])
            return nullptr;
        return &queues[index];
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Takes the meters the processor sends and checks every point.
class MeterChanges final : public IParameterChanges, public IParamValueQueue {
public:
    int32 PLUGIN_API getParameterCount() override { return 0; }
    IParamValueQueue* PLUGIN_API getParameterData(int32) override { return nullptr; }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
        qz::fuzz::check((id >= 7 && id <= 11) || id == 13,
                        [&] { return "output change for id " + std::to_string(id) + ", no meter"; });
        index = 0;
        return this;
    }
    ParamID PLUGIN_API getParameterId() override { return 0; }
    int32 PLUGIN_API getPointCount() override { return 0; }
    tresult PLUGIN_API getPoint(int32, int32&, ParamValue&) override { return kResultFalse; }
    tresult PLUGIN_API addPoint(int32, ParamValue value, int32& index) override {
        qz::fuzz::check(value >= 0.0 && value <= 1.0,
                        [&] { return "meter value " + std::to_string(value) + " outside [0, 1]"; });
        index = 0;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct Buffers {
    std::array<std::vector<float>, kChannels> in32, out32;
    std::array<std::vector<double>, kChannels> in64, out64;
    std::array<std::vector<double>, kChannels> source; // a block's samples before narrowing
    Buffers() {
        for (int c = 0; c < kChannels; ++c) {
            source[c].assign(kMaxFrames, 0.0);
            in32[c].assign(kMaxFrames, 0.0f);
            out32[c].assign(kMaxFrames, 0.0f);
            in64[c].assign(kMaxFrames, 0.0);
            out64[c].assign(kMaxFrames, 0.0);
        }
    }
};

double fuzzedValue(FuzzedDataProvider& fdp) {
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return fdp.PickValueInArray(qz::fuzz::kAwkwardValues);
    case 1:
        return fdp.ConsumeFloatingPoint<double>();
    default:
        return fdp.ConsumeProbability<double>();
    }
}

ParamID fuzzedId(FuzzedDataProvider& fdp) {
    const auto pick = fdp.ConsumeIntegralInRange<uint32>(0, 16);
    if (pick <= 13)
        return pick;
    if (pick == 14)
        return 0xFFFFFFFFu;
    return fdp.ConsumeIntegral<uint32>();
}

void fillChanges(FuzzedDataProvider& fdp, InputChanges& changes) {
    changes.count = fdp.ConsumeIntegralInRange<int32>(0, static_cast<int32>(changes.queues.size()));
    for (int32 q = 0; q < changes.count; ++q) {
        Queue& queue = changes.queues[q];
        changes.absent[q] = fdp.ConsumeIntegralInRange<int>(0, 15) == 0;
        queue.unreadable = fdp.ConsumeIntegralInRange<int>(0, 15) == 0;
        queue.id = fuzzedId(fdp);
        queue.count = fdp.ConsumeIntegralInRange<int32>(0, static_cast<int32>(queue.values.size()));
        for (int32 p = 0; p < queue.count; ++p) {
            queue.offsets[p] = fdp.ConsumeIntegral<int32>();
            queue.values[p] = fuzzedValue(fdp);
        }
    }
}

// The harness's own per-sample loops carry no coverage instrumentation: what
// the fuzzer should explore is the plug-in, and tracing every comparison of
// these loops took a fifth of its time.
#define QZ_HARNESS_LOOP __attribute__((no_sanitize("coverage")))

// A pattern of n samples: 0 silence, 1 a sine, 2 noise, 3 a constant.
QZ_HARNESS_LOOP void fillPattern(int kind, double amplitude, uint32 noise, double constant, double* samples,
                                 int32 n) {
    // The sine by rotation, 0.07 radians a sample.
    const double c = std::cos(0.07), s = std::sin(0.07);
    double re = 1.0, im = 0.0;
    for (int32 i = 0; i < n; ++i) {
        switch (kind) {
        case 0:
            samples[i] = 0.0;
            break;
        case 1:
            samples[i] = amplitude * im;
            std::tie(re, im) = std::pair{re * c - im * s, re * s + im * c};
            break;
        case 2:
            noise = noise * 1664525u + 1013904223u;
            samples[i] = amplitude * (static_cast<double>(noise) / 2147483648.0 - 1.0);
            break;
        default:
            samples[i] = constant;
            break;
        }
    }
}

// Samples of one channel: a pattern (or fuzzed numbers), then a few awkward
// values spliced in.
void fillChannel(FuzzedDataProvider& fdp, double* samples, int32 n) {
    const int kind = fdp.ConsumeIntegralInRange<int>(0, 4);
    const double amplitude = std::pow(10.0, fdp.ConsumeIntegralInRange<int>(-40, 7));
    const uint32 noise = fdp.ConsumeIntegral<uint32>();
    const double constant = fuzzedValue(fdp);
    if (kind < 4)
        fillPattern(kind, amplitude, noise, constant, samples, n);
    else
        for (int32 i = 0; i < n; ++i)
            samples[i] = fdp.remaining_bytes() >= 8 ? fdp.ConsumeFloatingPoint<double>() : 0.0;
    if (n > 0) {
        const int splices = fdp.ConsumeIntegralInRange<int>(0, 3);
        for (int s = 0; s < splices; ++s)
            samples[fdp.ConsumeIntegralInRange<int32>(0, n - 1)] = fuzzedValue(fdp);
    }
}

QZ_HARNESS_LOOP inline bool isClean(double v) { return std::isfinite(v) && std::fabs(v) <= kCleanLimit; }

// Copies a channel's samples into the block's input (narrowed for 32-bit
// blocks) and clears its output; true when every input sample is clean.
QZ_HARNESS_LOOP bool loadChannel(const double* source, Buffers& buffers, int32 c, int32 n, bool is64) {
    bool clean = true;
    for (int32 i = 0; i < n; ++i) {
        if (is64) {
            buffers.in64[c][i] = source[i];
            buffers.out64[c][i] = 0.0;
        } else {
            buffers.in32[c][i] = static_cast<float>(source[i]);
            buffers.out32[c][i] = 0.0f;
        }
        clean &= isClean(is64 ? buffers.in64[c][i] : buffers.in32[c][i]);
    }
    return clean;
}

// The first sample of an output channel that is not finite, or n.
QZ_HARNESS_LOOP int32 firstNonFinite(const void* samples, int32 n, bool is64) {
    for (int32 i = 0; i < n; ++i)
        if (!std::isfinite(is64 ? static_cast<const double*>(samples)[i] : static_cast<const float*>(samples)[i]))
            return i;
    return n;
}

class Script {
public:
    explicit Script(FuzzedDataProvider& fdp) : fdp(fdp) {}

    void run() {
        qz::fuzz::check(processor->initialize(nullptr) == kResultOk, "initialize failed");
        setUp();
        for (int step = 0; step < 48 && fdp.remaining_bytes() > 0; ++step) {
            switch (fdp.ConsumeIntegralInRange<int>(0, 9)) {
            case 7:
                loadState();
                break;
            case 8:
                readState();
                break;
            case 9:
                processor->setActive(false);
                setUp();
                break;
            default:
                processBlock();
                break;
            }
        }
        processor->setActive(false);
        processor->terminate();
    }

private:
    void setUp() {
        static constexpr double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
        // Mostly small blocks: each execution stays cheap, so a run reaches
        // many scripts; one in four set-ups allows blocks up to 2048.
        const int32 largest = fdp.ConsumeIntegralInRange<int>(0, 3) == 0 ? 2048 : 64;
        ProcessSetup setup{kRealtime, fdp.ConsumeBool() ? kSample64 : kSample32,
                           fdp.ConsumeIntegralInRange<int32>(1, largest), fdp.PickValueInArray(rates)};
        if (fdp.ConsumeIntegralInRange<int>(0, 31) == 0)
            setup.sampleRate = fdp.ConsumeFloatingPoint<double>(); // refused unless sensible
        processor->setupProcessing(setup);
        if (setup.maxSamplesPerBlock > 0)
            maxBlock = setup.maxSamplesPerBlock;
        sampleSize = setup.symbolicSampleSize;
        // Mono or stereo, a mono or stereo key, the key's bus on or off.
        SpeakerArrangement main = fdp.ConsumeIntegralInRange<int>(0, 3) == 0 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        SpeakerArrangement inputs[2] = {main, fdp.ConsumeBool() ? SpeakerArr::kMono : SpeakerArr::kStereo};
        if (processor->setBusArrangements(inputs, 2, &main, 1) == kResultOk)
            mainChannels = SpeakerArr::getChannelCount(main);
        keyActive = fdp.ConsumeBool();
        processor->activateBus(kAudio, kInput, 1, keyActive);
        processor->setActive(true);
        finite.widen(static_cast<int64_t>(processor->getLatencySamples()) + kMaxFrames);
    }

    void loadState() {
        const auto bytes = fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 80));
        const tresult result = processor->setState(qz::fuzz::streamOf(bytes.data(), bytes.size()));
        qz::fuzz::check(result == (bytes.size() >= 60 ? kResultOk : kResultFalse), "setState answered wrongly");
    }

    std::vector<uint8_t> readState() {
        MemoryStream stream;
        qz::fuzz::check(processor->getState(&stream) == kResultOk, "getState failed");
        qz::fuzz::check(stream.getSize() == qz::kStateSize, "getState did not write the whole record");
        const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
        return {bytes, bytes + stream.getSize()};
    }

    int32 blockSize() {
        switch (fdp.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return 0;
        case 1:
            return maxBlock;
        case 2:
            return std::min(kMaxFrames, fdp.ConsumeIntegralInRange<int32>(maxBlock, 4 * maxBlock));
        default:
            return fdp.ConsumeIntegralInRange<int32>(1, maxBlock);
        }
    }

    void processBlock() {
        const int32 n = blockSize();
        const bool is64 = fdp.ConsumeIntegralInRange<int>(0, 15) == 0 ? sampleSize != kSample64
                                                                        : sampleSize == kSample64;
        const bool inPlace = fdp.ConsumeBool();
        int32 inChannels = mainChannels, outChannels = mainChannels, numInputs = 1, numOutputs = 1;
        switch (fdp.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: numInputs = 0; break;
        case 1: numOutputs = 0; break;
        case 2: inChannels = fdp.ConsumeIntegralInRange<int32>(0, 1); break;
        case 3: outChannels = fdp.ConsumeIntegralInRange<int32>(0, 1); break;
        case 4: inChannels = outChannels = 3; break;
        default: break;
        }
        // The key: on the input list when the bus is on (and sometimes when
        // it is off, as a careless host might), from channel 2's samples.
        const bool withKey = keyActive ? fdp.ConsumeIntegralInRange<int>(0, 7) != 0 : fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
        const int32 keyChannels = fdp.ConsumeIntegralInRange<int>(0, 7) == 0 ? 0 : fdp.ConsumeBool() ? 1 : 2;
        const bool keyNull = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
        uint64 keySilence = fdp.ConsumeIntegralInRange<int>(0, 3) == 0 ? 3 : 0;
        if (withKey && numInputs == 1)
            numInputs = 2;
        uint64 silence = 0;
        if (fdp.ConsumeBool())
            silence = fdp.ConsumeBool() ? 3 : fdp.ConsumeIntegral<uint8_t>();

        // Samples: filled as doubles, narrowed for 32-bit blocks.
        bool clean = true;
        auto& source = buffers.source;
        for (int32 c = 0; c < kChannels; ++c) {
            std::fill_n(source[c].begin(), n, 0.0);
            if (c < inChannels || (c == 2 && withKey))
                fillChannel(fdp, source[c].data(), n);
            const bool channelClean = loadChannel(source[c].data(), buffers, c, n, is64);
            if (c < 2 || (c == 2 && withKey))
                clean = clean && channelClean;
        }
        std::array<void*, kChannels> ins{}, outs{};
        for (int32 c = 0; c < kChannels; ++c) {
            ins[c] = is64 ? static_cast<void*>(buffers.in64[c].data()) : buffers.in32[c].data();
            outs[c] = inPlace ? ins[c] : is64 ? static_cast<void*>(buffers.out64[c].data()) : buffers.out32[c].data();
        }
        std::array<void*, 2> keyBuffers{keyNull ? nullptr : ins[2], ins[2]};
        AudioBusBuffers inputs[2]{};
        AudioBusBuffers& in = inputs[0];
        AudioBusBuffers& key = inputs[1];
        key.numChannels = keyChannels;
        key.silenceFlags = keySilence;
        key.channelBuffers32 = reinterpret_cast<Sample32**>(keyBuffers.data());
        AudioBusBuffers out{};
        in.numChannels = inChannels;
        in.silenceFlags = silence;
        in.channelBuffers32 = reinterpret_cast<Sample32**>(ins.data());
        out.numChannels = outChannels;
        out.channelBuffers32 = reinterpret_cast<Sample32**>(outs.data());

        InputChanges changes;
        fillChanges(fdp, changes);
        MeterChanges meters;
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = is64 ? kSample64 : kSample32;
        data.numSamples = n;
        data.numInputs = numInputs;
        data.numOutputs = numOutputs;
        data.inputs = numInputs ? inputs : nullptr;
        data.outputs = numOutputs ? &out : nullptr;
        data.inputParameterChanges = fdp.ConsumeIntegralInRange<int>(0, 7) ? &changes : nullptr;
        data.outputParameterChanges = fdp.ConsumeIntegralInRange<int>(0, 7) ? &meters : nullptr;

        const bool mustBeFinite = finite.outputMustBeFinite(clean);
        qz::fuzz::check(processor->process(data) == kResultOk, "process did not answer kResultOk");

        // Whether the engine ran on the block's input: a usable stereo pair,
        // samples, not all channels flagged silent (bypassed blocks run it
        // too, their output is its delayed input).
        const uint64 allChannels = inChannels >= 64 ? ~uint64{0} : (uint64{1} << inChannels) - 1;
        const bool usable =
            numInputs > 0 && numOutputs > 0 && inChannels >= mainChannels && outChannels >= mainChannels;
        const bool silent = (silence & allChannels) == allChannels;
        finite.noteBlock(n, clean, usable && n > 0 && !silent);

        if (mustBeFinite && usable)
            for (int32 c = 0; c < mainChannels; ++c) {
                const int32 i = firstNonFinite(outs[c], n, is64);
                qz::fuzz::check(i == n, [&] {
                    return "output not finite after clean input, channel " + std::to_string(c) + " sample " +
                           std::to_string(i);
                });
            }
    }

    FuzzedDataProvider& fdp;
    IPtr<qz::PlugProcessor> processor = owned(new qz::PlugProcessor);
    static inline Buffers buffers; // large; every block writes what it uses
    soak::FiniteWindow finite{0};
    int32 maxBlock = 1;
    int32 sampleSize = kSample32;
    int32 mainChannels = 2;
    bool keyActive = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    Script(fdp).run();
    return 0;
}
