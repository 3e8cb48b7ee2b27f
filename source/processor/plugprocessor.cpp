#include "plugprocessor.h"

#include "blockrouting.h"
#include "module/plugids.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

PlugProcessor::PlugProcessor() : shared(values) { setControllerClass(PlugControllerUID); }

PlugProcessor::~PlugProcessor() = default;

FUnknown* PlugProcessor::createInstance(void* /*context*/) {
    return static_cast<IAudioProcessor*>(new PlugProcessor);
}

tresult PLUGIN_API PlugProcessor::initialize(FUnknown* context) {
    if (AudioEffect::initialize(context) != kResultOk)
        return kResultFalse;
    addAudioInput(STR16("AudioInput"), SpeakerArr::kStereo);
    addAudioOutput(STR16("AudioOutput"), SpeakerArr::kStereo);
    engine.initialize();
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
    if (!(std::isfinite(rate) && rate > 0.0 && rate <= kMaxSampleRate))
        return kResultFalse; // nothing stored: the previous setup stays
    engine.setSampleRate(rate);
    return AudioEffect::setupProcessing(setup);
}

tresult PLUGIN_API PlugProcessor::setActive(TBool state) {
    if (state) {
        adoptPostedState();
        // Scratch space follows the announced block size; larger blocks are
        // processed in pieces, so an absurd announcement is limited.
        const int32 maxBlock = std::clamp<int32>(processSetup.maxSamplesPerBlock, 1, 1 << 16);
        engine.activate(maxBlock, values); // on failure the engine stays unready: pass-through
        active = true;
    } else {
        active = false;
        engine.deactivate();
    }
    meterReporter.reset();
    AudioEffect::setActive(state);
    return kResultOk;
}

uint32 PLUGIN_API PlugProcessor::getLatencySamples() {
    return static_cast<uint32>(std::max(engine.delaySamples(), 0));
}

uint32 PLUGIN_API PlugProcessor::getTailSamples() { return kNoTail; }

tresult PLUGIN_API PlugProcessor::getState(IBStream* state) { return shared.newest().writeState(state); }

tresult PLUGIN_API PlugProcessor::setState(IBStream* state) {
    ParameterValues loaded;
    const tresult result = loaded.readState(state);
    if (result == kResultOk)
        shared.post(loaded);
    // While processing runs the audio thread takes the record at its next
    // block; otherwise nobody else touches the settings and it applies now.
    if (!active)
        if (!adoptPostedState())
            engine.applyParameters(values, false);
    return result;
}

bool PlugProcessor::adoptPostedState() {
    if (!shared.takePosted(values))
        return false;
    engine.applyParameters(values, false);
    shared.publish(values);
    return true;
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
            values.store(queue->getParameterId(), value);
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
    const bool taken = shared.takePosted(values);
    bool stored = false;
    const bool queues = storeParameterChanges(data.inputParameterChanges, stored);
    if (taken || queues)
        engine.applyParameters(values, false);
    if (taken || stored)
        shared.publish(values);

    if (data.numInputs <= 0 || data.numOutputs <= 0 || !data.inputs || !data.outputs)
        return kResultOk;
    if (data.numSamples > 0)
        processAudio(data);
    meterReporter.report(data.outputParameterChanges, engine.meters());
    return kResultOk;
}

void PlugProcessor::processAudio(ProcessData& data) {
    AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    const bool is64 = data.symbolicSampleSize == kSample64;
    const BlockRouting routing(in, out, is64);

    if (!routing.usable()) {
        // Missing channels or buffers: nothing sensible to compute. Whatever
        // output the host gave us is silenced.
        routing.clearOutputs(data.numSamples);
        engine.clearMeters();
        return;
    }
    if (routing.inputSilent()) {
        out.silenceFlags = in.silenceFlags;
        routing.clearOutputs(data.numSamples);
        engine.clearMeters();
        return;
    }
    out.silenceFlags = 0;
    // Without an active, ready engine (host called process while inactive, or
    // the delay line could not be allocated) the audio passes through.
    if (values.bypass || !engine.isReady()) {
        routing.copyInputToOutput(data.numSamples);
        engine.clearMeters();
        return;
    }
    if (is64)
        engine.processBlock64(in.channelBuffers64, out.channelBuffers64, data.numSamples);
    else
        engine.processBlock32(in.channelBuffers32, out.channelBuffers32, data.numSamples);
}

} // namespace qz
