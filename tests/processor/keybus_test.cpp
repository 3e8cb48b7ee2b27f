// The VST 3 processor's key bus and mono arrangement, driven as a host
// drives them: arrangements, the aux bus switched on or off, process data
// with one or two input buses, Sidechain set through a parameter queue.
#include "parameters/parameterset.h"
#include "processor/plugprocessor.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qz {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One queue per parameter, one point at offset 0.
class Queue : public IParamValueQueue {
public:
    Queue(ParamID id, ParamValue value) : id(id), value(value) {}
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& v) override {
        if (index != 0)
            return kResultFalse;
        offset = 0;
        v = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    ParamID id;
    ParamValue value;
};

class Changes : public IParameterChanges {
public:
    std::vector<Queue> queues;
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

constexpr int32 kBlock = 256;
constexpr int32 kBlocks = 200; // about a second at 48 kHz

struct Rig {
    IPtr<PlugProcessor> processor = owned(new PlugProcessor);
    int32 channels;

    Rig(int32 channels, SpeakerArrangement key, bool keyActive, bool external) : channels(channels) {
        EXPECT_EQ(processor->initialize(nullptr), kResultOk);
        SpeakerArrangement main = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        SpeakerArrangement inputs[2] = {main, key};
        EXPECT_EQ(processor->setBusArrangements(inputs, 2, &main, 1), kResultOk);
        EXPECT_EQ(processor->activateBus(kAudio, kInput, 1, keyActive), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        processor->setActive(true);
        Changes changes;
        changes.queues.emplace_back(kSidechain, external ? 1.0 : 0.0);
        changes.queues.emplace_back(kThreshold, 0.25); // -30 dB
        run(nullptr, 0, 1, &changes);
    }
    ~Rig() {
        processor->setActive(false);
        processor->terminate();
    }

    // One block; `key` (keyChannels wide, or none) as the second input bus.
    // Returns channel 0 of the output.
    std::vector<float> run(const float* main, int32 keyChannels, int32 n, Changes* changes = nullptr,
                           const float* key = nullptr) {
        std::vector<float> silence(static_cast<size_t>(n), 0.0f);
        std::vector<float> outL(static_cast<size_t>(n)), outR(static_cast<size_t>(n));
        float* ins[2] = {const_cast<float*>(main ? main : silence.data()),
                         const_cast<float*>(main ? main : silence.data())};
        float* outs[2] = {outL.data(), outR.data()};
        float* keys[2] = {const_cast<float*>(key), const_cast<float*>(key)};
        AudioBusBuffers buses[2]{};
        buses[0].numChannels = channels;
        buses[0].channelBuffers32 = ins;
        buses[1].numChannels = keyChannels;
        buses[1].channelBuffers32 = keys;
        AudioBusBuffers out{};
        out.numChannels = channels;
        out.channelBuffers32 = outs;
        ProcessData data;
        data.symbolicSampleSize = kSample32;
        data.numSamples = n;
        data.numInputs = keyChannels > 0 || key ? 2 : 1;
        data.numOutputs = 1;
        data.inputs = buses;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        EXPECT_EQ(processor->process(data), kResultOk);
        if (channels == 2) {
            EXPECT_EQ(outL, outR);
        }
        return outL;
    }
};

// Quiet tone in, loud tone as key: the output level over the last quarter
// second, in dB against the input.
double keyedLevel(Rig& rig, int32 keyChannels, bool giveKey) {
    std::vector<float> main(kBlock), key(kBlock);
    double in = 0.0, out = 0.0;
    for (int32 b = 0; b < kBlocks; ++b) {
        for (int32 i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(b * kBlock + i) / 48000.0;
            main[static_cast<size_t>(i)] = static_cast<float>(0.01 * std::sin(2 * M_PI * 440.0 * t)); // -43 dBFS RMS
            key[static_cast<size_t>(i)] = static_cast<float>(0.7 * std::sin(2 * M_PI * 97.0 * t));   // -6 dBFS RMS
        }
        const auto got = rig.run(main.data(), keyChannels, kBlock, nullptr, giveKey ? key.data() : nullptr);
        if (b >= kBlocks * 3 / 4)
            for (int32 i = 0; i < kBlock; ++i) {
                in += main[static_cast<size_t>(i)] * main[static_cast<size_t>(i)];
                out += got[static_cast<size_t>(i)] * got[static_cast<size_t>(i)];
            }
    }
    return 10.0 * std::log10(out / in);
}

// Where the key is heard and where it is not, stereo and mono, with a mono
// or a stereo key: a -6 dBFS key 24 dB over a -30 dB threshold at 4:1 takes
// 18 dB off; otherwise the -43 dBFS input passes untouched.
TEST(KeyBus, HeardOnlyWhenExternalActiveAndGiven) {
    struct Case {
        const char* name;
        int32 channels;
        SpeakerArrangement keyArrangement;
        bool keyActive, external, giveKey;
        double expectedDb;
    };
    const Case cases[] = {
        {"stereo, stereo key", 2, SpeakerArr::kStereo, true, true, true, -18.0},
        {"stereo, mono key", 2, SpeakerArr::kMono, true, true, true, -18.0},
        {"mono, mono key", 1, SpeakerArr::kMono, true, true, true, -18.0},
        {"mono, stereo key", 1, SpeakerArr::kStereo, true, true, true, -18.0},
        {"Internal ignores a key", 2, SpeakerArr::kStereo, true, false, true, 0.0},
        {"inactive key bus", 2, SpeakerArr::kStereo, false, true, true, 0.0},
        {"active bus without buffers", 2, SpeakerArr::kStereo, true, true, false, 0.0},
        {"mono, inactive key bus", 1, SpeakerArr::kMono, false, true, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.channels, c.keyArrangement, c.keyActive, c.external);
        const int32 keyChannels = SpeakerArr::getChannelCount(c.keyArrangement);
        EXPECT_NEAR(keyedLevel(rig, keyChannels, c.giveKey), c.expectedDb, 0.5);
    }
}

// A key bus announced with no channels, or with a null channel pointer,
// is no key: the output is the Internal one, sample for sample.
TEST(KeyBus, UnusableKeyBuffersAreInternalExactly) {
    std::vector<float> main(kBlock);
    for (int32 i = 0; i < kBlock; ++i)
        main[static_cast<size_t>(i)] = static_cast<float>(0.8 * std::sin(0.03 * i));
    Rig internal(2, SpeakerArr::kStereo, true, false);
    Rig noChannels(2, SpeakerArr::kStereo, true, true);
    Rig nullBuffer(2, SpeakerArr::kStereo, true, true);
    for (int32 b = 0; b < 40; ++b) {
        const auto want = internal.run(main.data(), 0, kBlock);
        EXPECT_EQ(noChannels.run(main.data(), 0, kBlock, nullptr, main.data()), want);
        EXPECT_EQ(nullBuffer.run(main.data(), 2, kBlock, nullptr, nullptr), want);
    }
}

} // namespace
} // namespace qz
