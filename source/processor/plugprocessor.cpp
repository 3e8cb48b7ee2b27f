#include "plugprocessor.h"

#include "blockrouting.h"
#include "module/plugids.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <bit>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

PlugProcessor::PlugProcessor() { setControllerClass(PlugControllerUID); }

PlugProcessor::~PlugProcessor() = default;

FUnknown* PlugProcessor::createInstance(void* /*context*/) {
    return static_cast<IAudioProcessor*>(new PlugProcessor);
}

tresult PLUGIN_API PlugProcessor::initialize(FUnknown* context) {
    if (AudioEffect::initialize(context) != kResultOk)
        return kResultFalse;
    addAudioInput(STR16("AudioInput"), SpeakerArr::kStereo);
    addAudioOutput(STR16("AudioOutput"), SpeakerArr::kStereo);
    // The key: a host that never activates it gets the main input's
    // detection, whatever Sidechain says.
    addAudioInput(STR16("Sidechain"), SpeakerArr::kStereo, kAux, 0);
    core.engine().initialize();
    return kResultOk;
}

namespace {
int32 channelsOf(SpeakerArrangement arrangement) { return std::popcount(arrangement); }
bool isMonoOrStereo(SpeakerArrangement arrangement) {
    const int32 c = channelsOf(arrangement);
    return c == 1 || c == 2;
}
} // namespace

tresult PLUGIN_API PlugProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts) {
    // Main input and output: one or two channels, as many out as in (any
    // two-channel arrangement counts as stereo). The key: one or two. The
    // base class then checks the counts and stores them.
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kResultFalse;
    if (numIns <= 0 && numOuts <= 0)
        return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
    SpeakerArrangement mainIn = 0, mainOut = 0;
    if (getBusArrangement(kInput, 0, mainIn) != kResultOk || getBusArrangement(kOutput, 0, mainOut) != kResultOk)
        return kResultFalse;
    if (numIns > 0)
        mainIn = inputs[0];
    if (numOuts > 0)
        mainOut = outputs[0];
    if (!isMonoOrStereo(mainIn) || !isMonoOrStereo(mainOut) || channelsOf(mainIn) != channelsOf(mainOut))
        return kResultFalse;
    if (numIns > 1 && !isMonoOrStereo(inputs[1]))
        return kResultFalse;
    const tresult result = AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
    if (result == kResultOk)
        core.setChannelCount(channelsOf(mainIn));
    return result;
}

tresult PLUGIN_API PlugProcessor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                               : kResultFalse;
}

tresult PLUGIN_API PlugProcessor::setupProcessing(ProcessSetup& setup) {
    const double rate = setup.sampleRate;
    if (!ProcessorCore::acceptsSampleRate(rate))
        return kResultFalse; // nothing stored: the previous setup stays
    core.engine().setSampleRate(rate);
    return AudioEffect::setupProcessing(setup);
}

tresult PLUGIN_API PlugProcessor::setActive(TBool state) {
    if (state)
        core.activate(processSetup.maxSamplesPerBlock);
    else
        core.deactivate();
    meterReporter.reset();
    AudioEffect::setActive(state);
    return kResultOk;
}

uint32 PLUGIN_API PlugProcessor::getLatencySamples() {
    return static_cast<uint32>(std::max(core.engine().delaySamples(), 0));
}

uint32 PLUGIN_API PlugProcessor::getTailSamples() { return kNoTail; }

tresult PLUGIN_API PlugProcessor::getState(IBStream* state) { return core.newestState().writeState(state); }

tresult PLUGIN_API PlugProcessor::setState(IBStream* state) {
    ParameterValues loaded;
    const tresult result = loaded.readState(state);
    if (result == kResultOk)
        core.loadState(loaded);
    else
        core.reapplyIfInactive();
    return result;
}

bool PlugProcessor::storeParameterChanges(IParameterChanges* changes, bool& stored) {
    stored = false;
    if (!changes)
        return false;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        // Only the last point counts, from the first sample of the block.
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk) {
            core.store(queue->getParameterId(), value);
            stored = true;
        }
    }
    return count > 0;
}

tresult PLUGIN_API PlugProcessor::process(ProcessData& data) {
    // A state loaded by setState, then the block's queues on top of it, then
    // one recomputation: every run derives everything from the whole record,
    // so this is what a recomputation after each queue would leave, without
    // its cost.
    const bool taken = core.takePostedState();
    bool stored = false;
    const bool queues = storeParameterChanges(data.inputParameterChanges, stored);
    if (taken || queues)
        core.applyParameters();
    if (taken || stored)
        core.publish();

    if (data.numInputs <= 0 || data.numOutputs <= 0 || !data.inputs || !data.outputs)
        return kResultOk;
    if (data.numSamples > 0)
        processAudio(data);
    meterReporter.report(data.outputParameterChanges, core.engine().meters());
    return kResultOk;
}

void PlugProcessor::processAudio(ProcessData& data) {
    AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    const bool is64 = data.symbolicSampleSize == kSample64;
    const BlockRouting routing(in, out, is64, core.channelCount());
    Engine& engine = core.engine();

    if (!routing.usable()) {
        // Missing channels or buffers: nothing sensible to compute. Whatever
        // output the host gave us is silenced.
        routing.clearOutputs(data.numSamples);
        engine.clearMeters();
        return;
    }
    // Without an active, ready engine (host called process while inactive,
    // or memory could not be had) the audio passes through.
    if (core.passesThrough()) {
        out.silenceFlags = routing.inputSilent() ? in.silenceFlags : 0;
        routing.copyInputToOutput(data.numSamples);
        engine.clearMeters();
        return;
    }
    // The key, when the host activated its bus and gives it buffers and
    // Sidechain asks for it.
    const AudioBusBuffers* keyBus = nullptr;
    bool keySilent = false;
    if (core.listensToKey() && data.numInputs > 1) {
        const BlockRouting key(data.inputs[1], data.inputs[1], is64, 1);
        AudioBus* bus = getAudioInput(1);
        if (bus && bus->isActive() && key.inputUsable()) {
            keyBus = &data.inputs[1];
            keySilent = key.inputSilent();
        }
    }

    // Silence in (and on the key), and nothing left in the delay line:
    // silence out, at the cost of a clear. While the delay line still holds
    // audio, that comes out first (with Bypass on too), and the output is
    // not flagged.
    const bool silent = routing.inputSilent();
    if (silent && (!keyBus || keySilent) && core.isDrained()) {
        out.silenceFlags = in.silenceFlags;
        routing.clearOutputs(data.numSamples);
        core.skipSilentBlock();
        return;
    }
    out.silenceFlags = 0;
    if (is64)
        processWithKey(in.channelBuffers64, out.channelBuffers64, keyBus ? keyBus->channelBuffers64 : nullptr,
                       keyBus ? keyBus->numChannels : 0, data.numSamples, silent, keySilent);
    else
        processWithKey(in.channelBuffers32, out.channelBuffers32, keyBus ? keyBus->channelBuffers32 : nullptr,
                       keyBus ? keyBus->numChannels : 0, data.numSamples, silent, keySilent);
}

template <typename Sample>
void PlugProcessor::processWithKey(Sample** in, Sample** out, Sample** key, int32 keyChannels, int32 numSamples,
                                   bool silent, bool keySilent) {
    // A mono key is heard as both channels of a stereo one.
    const Sample* const keyPair[2] = {key ? key[0] : nullptr, key ? key[keyChannels > 1 ? 1 : 0] : nullptr};
    core.process(in, out, numSamples, silent, key ? keyPair : nullptr, keySilent);
}

} // namespace qz
