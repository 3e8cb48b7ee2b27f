// A VST 3 effect that copies its input to its output and does nothing else:
// the peer benchmark's baseline for what a host's call into a VST 3
// processor costs by itself. Built only for the benchmark.
#include "sdk/audioeffect.h"
#include "sdk/pluginfactory.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>
#include <new>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Any fixed id; it only has to differ from real plug-ins'.
const FUID kPassThroughUID(0x7a5b10c2, 0x4e2d4f61, 0x9c1e0b3d, 0x52a8f017);

// Declares one stereo input bus and one stereo output bus, and copies input to output for either
// sample size.
class PassThrough : public AudioEffect {
public:
    static FUnknown* createInstance(void*) { return static_cast<IAudioProcessor*>(new PassThrough); }

    // Buses are added only after the base initialization has succeeded.
    tresult PLUGIN_API initialize(FUnknown* context) override {
        if (AudioEffect::initialize(context) != kResultOk)
            return kResultFalse;
        addAudioInput(STR16("In"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override {
        return size == kSample32 || size == kSample64 ? kResultTrue : kResultFalse;
    }
    // Returns success without touching any buffer when a bus is missing or the block is empty.
    // Otherwise each channel copies numSamples × 8 or × 4 bytes; for example, 256 doubles make
    // 2048 bytes.
    tresult PLUGIN_API process(ProcessData& data) override {
        if (data.numInputs < 1 || data.numOutputs < 1 || data.numSamples <= 0)
            return kResultOk;
        const size_t bytes = static_cast<size_t>(data.numSamples) *
                             (data.symbolicSampleSize == kSample64 ? sizeof(double) : sizeof(float));
        AudioBusBuffers& in = data.inputs[0];
        AudioBusBuffers& out = data.outputs[0];
        for (int32 c = 0; c < in.numChannels && c < out.numChannels; ++c) {
            // channelBuffers32 shares a union with channelBuffers64, so reading it as void* gives
            // the right pointer for either sample size.
            void* src = in.channelBuffers32[c];
            void* dst = out.channelBuffers32[c];
            // Null channels are skipped, and so is in-place processing, where the output already
            // holds the input.
            if (src && dst && src != dst)
                std::memcpy(dst, src, bytes);
        }
        // The silence flags are passed through, so a silent input is also reported as a silent
        // output.
        out.silenceFlags = in.silenceFlags;
        return kResultOk;
    }
};

} // namespace

// Later calls return the existing factory with one more reference. The first call creates it and
// registers the single class. The info objects are static because the factory keeps pointing at
// them.
extern "C" __attribute__((visibility("default"))) IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo info("qz benchmark", "", "", PFactoryInfo::kUnicode);
    static const PClassInfo2 processor(kPassThroughUID.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass,
                                       "Pass-through", Vst::kDistributable, "Fx", "", "1.0.0", kVstVersionString);
    auto* factory = new (std::nothrow) CPluginFactory(info);
    if (!factory)
        return nullptr;
    gPluginFactory = factory;
    factory->registerClass(&processor, PassThrough::createInstance);
    return factory;
}
