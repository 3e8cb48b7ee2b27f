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
    core.engine().initialize();
    return kResultOk;
}

namespace {
bool isTwoChannel(SpeakerArrangement arrangement) { return std::popcount(arrangement) == 2; }
} // namespace

tresult PLUGIN_API PlugProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts) {
    // Only the first arrangement of each side is tested; the base class then
    // checks the counts and stores them.
    if (numIns > 0 && (!inputs || !isTwoChannel(inputs[0])))
        return kResultFalse;
    if (numOuts > 0 && (!outputs || !isTwoChannel(outputs[0])))
        return kResultFalse;
    return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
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
    const BlockRouting routing(in, out, is64);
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
    // Silence in, and nothing left in the delay line: silence out, at the
    // cost of a clear. While the delay line still holds audio, that comes
    // out first (with Bypass on too), and the output is not flagged.
    const bool silent = routing.inputSilent();
    if (silent && core.isDrained()) {
        out.silenceFlags = in.silenceFlags;
        routing.clearOutputs(data.numSamples);
        core.skipSilentBlock();
        return;
    }
    out.silenceFlags = 0;
    if (is64)
        core.process(in.channelBuffers64, out.channelBuffers64, data.numSamples, silent);
    else
        core.process(in.channelBuffers32, out.channelBuffers32, data.numSamples, silent);
}

} // namespace qz
