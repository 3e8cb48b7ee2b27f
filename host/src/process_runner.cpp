/*
 * Drives one plug-in's audio processing. start picks the auxiliary bus, can negotiate speaker
 * arrangements, checks the sample size, sets up processing, allocates per-channel buffers and
 * activates the plug-in. process then fills a reused ProcessData over those buffers and calls the
 * processor, and stop undoes activation. Buffers are allocated only in start, so channel pointers
 * from input32 and the like stay valid until the next start. position_ advances by each block's
 * length to give the project time.
 */
#include "vst3host/process_runner.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <string>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProcessRunner::ProcessRunner(PluginInstance& plugin) : plugin_(plugin) {}

ProcessRunner::~ProcessRunner()
{
    stop();
}

// Counts the channels in the arrangement's bit mask.
int32 channelCount(SpeakerArrangement arrangement)
{
    return SpeakerArr::getChannelCount(arrangement);
}

namespace {

std::string arrangementText(SpeakerArrangement arrangement)
{
    const int32 channels = channelCount(arrangement);
    // 1 gives "mono", 2 "stereo" and 6 "6-channel".
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + "-channel";
}

} // namespace

// Needs at least one audio input and one audio output bus. Bus 0 in each direction gets
// mainArrangement, the auxiliary bus gets auxArrangement when one is asked for, and every other
// bus keeps its current arrangement.
Status ProcessRunner::negotiateBuses(const ProcessConfig& config)
{
    auto* component = plugin_.component();
    auto* processor = plugin_.processor();
    const int32 numIn = component->getBusCount(kAudio, kInput);
    const int32 numOut = component->getBusCount(kAudio, kOutput);
    if (numIn < 1 || numOut < 1)
        return Error {"the plug-in has no audio input or output bus"};
    // Buses other than the main ones and the key keep what they have.
    std::vector<SpeakerArrangement> ins(static_cast<size_t>(numIn), SpeakerArr::kStereo);
    std::vector<SpeakerArrangement> outs(static_cast<size_t>(numOut), SpeakerArr::kStereo);
    for (int32 i = 1; i < numIn; ++i)
        processor->getBusArrangement(kInput, i, ins[static_cast<size_t>(i)]);
    for (int32 i = 1; i < numOut; ++i)
        processor->getBusArrangement(kOutput, i, outs[static_cast<size_t>(i)]);
    ins[0] = outs[0] = config.mainArrangement;
    std::string asked = arrangementText(config.mainArrangement) + " in and out";
    if (config.auxArrangement != 0) {
        // start set auxIndex_ and returned an error when an auxiliary arrangement was asked for
        // without an auxiliary bus, so the index is valid here.
        ins[static_cast<size_t>(auxIndex_)] = config.auxArrangement;
        asked += " with a " + arrangementText(config.auxArrangement) + " auxiliary input";
    }
    if (processor->setBusArrangements(ins.data(), numIn, outs.data(), numOut) != kResultOk)
        return Error {"the plug-in does not accept " + asked};
    // A plug-in may answer kResultOk and keep another arrangement.
    SpeakerArrangement got = 0;
    // Only the main input is read back.
    if (processor->getBusArrangement(kInput, 0, got) == kResultOk && got != config.mainArrangement)
        return Error {"the plug-in answered " + arrangementText(got) + " when asked for " + asked};
    component->activateBus(kAudio, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);
    if (auxIndex_ >= 0) {
        const bool on = config.auxArrangement != 0;
        // The auxiliary bus is switched off when no auxiliary arrangement is wanted; a refusal is
        // an error only when switching it on.
        if (component->activateBus(kAudio, kInput, auxIndex_, on) != kResultOk && on)
            return Error {"the plug-in refused to activate its auxiliary input bus"};
    }
    return {};
}

// Stopping first lets start be called again on a running plug-in. numChannels -1 means deriving
// the count from the main arrangement, and anything below -1 is rejected.
Status ProcessRunner::start(const ProcessConfig& config)
{
    stop();
    if (config.maxBlockSize < 1)
        return Error {"the maximum block size must be at least 1"};
    if (config.numChannels < -1)
        return Error {"negative channel count"};
    auto* component = plugin_.component();
    auto* processor = plugin_.processor();

    // The first auxiliary audio input bus.
    auxIndex_ = -1;
    const int32 numIn = component->getBusCount(kAudio, kInput);
    // Stops at the first input bus of type kAux.
    for (int32 i = 0; i < numIn && auxIndex_ < 0; ++i) {
        BusInfo info {};
        if (component->getBusInfo(kAudio, kInput, i, info) == kResultOk && info.busType == kAux)
            auxIndex_ = i;
    }
    if (config.auxArrangement != 0 && auxIndex_ < 0)
        return Error {"the plug-in has no auxiliary input bus"};

    config_ = config;
    // A numChannels of -1 with a stereo main arrangement gives 2.
    if (config_.numChannels < 0)
        config_.numChannels = channelCount(config.mainArrangement);
    if (config.negotiateBuses) {
        if (auto negotiated = negotiateBuses(config); !negotiated)
            return negotiated;
    }

    const int32 sampleSize = config.use64Bit ? kSample64 : kSample32;
    // Only kResultTrue counts as support.
    if (processor->canProcessSampleSize(sampleSize) != kResultTrue)
        return Error {config.use64Bit ? "the plug-in cannot process 64-bit samples"
                                      : "the plug-in cannot process 32-bit samples"};
    // Aggregate order: process mode, sample size, maximum block size, sample rate.
    ProcessSetup setup {config.processMode, sampleSize, config.maxBlockSize, config.sampleRate};
    if (processor->setupProcessing(setup) != kResultOk)
        return Error {"the plug-in refused the processing setup"};

    const auto channels = static_cast<size_t>(config_.numChannels);
    const auto frames = static_cast<size_t>(config.maxBlockSize);
    // Only the chosen sample size's buffer set gets channels and the other is emptied, so in
    // 64-bit mode input32 returns null, and the reverse.
    in32_.assign(config.use64Bit ? 0 : channels, std::vector<float>(frames, 0.0f));
    out32_.assign(config.use64Bit ? 0 : channels, std::vector<float>(frames, 0.0f));
    in64_.assign(config.use64Bit ? channels : 0, std::vector<double>(frames, 0.0));
    out64_.assign(config.use64Bit ? channels : 0, std::vector<double>(frames, 0.0));
    inPointers_.assign(channels, nullptr);
    outPointers_.assign(channels, nullptr);
    auxChannels_ = config.auxArrangement != 0 ? channelCount(config.auxArrangement) : 0;
    const auto keyChannels = static_cast<size_t>(auxChannels_);
    aux32_.assign(config.use64Bit ? 0 : keyChannels, std::vector<float>(frames, 0.0f));
    aux64_.assign(config.use64Bit ? keyChannels : 0, std::vector<double>(frames, 0.0));
    auxPointers_.assign(keyChannels, nullptr);
    // Auxiliary pointers are fixed here; main pointers come from preparePointers because they
    // depend on inPlace_.
    for (size_t c = 0; c < keyChannels; ++c)
        auxPointers_[c] = config.use64Bit ? static_cast<void*>(aux64_[c].data()) : static_cast<void*>(aux32_[c].data());
    // With auxiliary input, the inputs run up to the auxiliary bus, and any buses between hold
    // zeroed buffers. An auxiliary bus at index 1 gives 2 inputs; without one there is 1.
    numInputs_ = auxChannels_ > 0 ? auxIndex_ + 1 : 1;
    inputBuses_.assign(static_cast<size_t>(numInputs_), AudioBusBuffers {});
    preparePointers();

    if (component->setActive(true) != kResultOk)
        return Error {"the plug-in refused to activate"};
    active_ = true;
    // kNotImplemented is a valid answer here.
    processor->setProcessing(true);
    // Set whatever setProcessing answered, so stop always calls setProcessing(false).
    processing_ = true;
    position_ = 0;
    // data_ describes a zero-sample block until the first process call.
    prepareProcessData(0);
    return {};
}

// Processing is switched off before deactivation, and the flags keep a second call from repeating
// either step.
void ProcessRunner::stop()
{
    if (processing_)
        plugin_.processor()->setProcessing(false);
    processing_ = false;
    if (active_)
        plugin_.component()->setActive(false);
    active_ = false;
}

namespace {

// Null for a channel out of range, which covers every channel of the unused sample size's buffer
// set.
template <class T>
T* channelOf(std::vector<std::vector<T>>& buffers, int32 channel)
{
    if (channel < 0 || static_cast<size_t>(channel) >= buffers.size())
        return nullptr;
    return buffers[static_cast<size_t>(channel)].data();
}

} // namespace

float* ProcessRunner::input32(int32 channel) { return channelOf(in32_, channel); }
// In place, outputs are the input buffers, so the plug-in writes over its input.
float* ProcessRunner::output32(int32 channel) { return inPlace_ ? channelOf(in32_, channel) : channelOf(out32_, channel); }
double* ProcessRunner::input64(int32 channel) { return channelOf(in64_, channel); }
double* ProcessRunner::output64(int32 channel) { return inPlace_ ? channelOf(in64_, channel) : channelOf(out64_, channel); }
float* ProcessRunner::aux32(int32 channel) { return channelOf(aux32_, channel); }
double* ProcessRunner::aux64(int32 channel) { return channelOf(aux64_, channel); }

// emptyBus_ stands in when no auxiliary input is in use.
AudioBusBuffers& ProcessRunner::auxBus()
{
    return auxChannels_ > 0 ? inputBuses_[static_cast<size_t>(auxIndex_)] : emptyBus_;
}

void ProcessRunner::setInPlace(bool inPlace)
{
    inPlace_ = inPlace;
    // Re-points the output array at the new buffers; the next prepareProcessData passes the arrays
    // on.
    preparePointers();
}

// Pointers are stored as void* and handed over through channelBuffers32, which shares storage with
// channelBuffers64 in AudioBusBuffers, so one array serves both sample sizes.
void ProcessRunner::preparePointers()
{
    for (size_t c = 0; c < inPointers_.size(); ++c) {
        const auto ch = static_cast<int32>(c);
        if (config_.use64Bit) {
            inPointers_[c] = input64(ch);
            outPointers_[c] = output64(ch);
        } else {
            inPointers_[c] = input32(ch);
            outPointers_[c] = output32(ch);
        }
    }
}

ProcessData& ProcessRunner::prepareProcessData(int32 numSamples)
{
    AudioBusBuffers& main = inputBuses_[0];
    main.numChannels = config_.numChannels;
    main.silenceFlags = inputSilenceFlags_;
    main.channelBuffers32 = reinterpret_cast<Sample32**>(inPointers_.data());
    if (auxChannels_ > 0) {
        AudioBusBuffers& key = inputBuses_[static_cast<size_t>(auxIndex_)];
        key.numChannels = auxChannels_;
        key.silenceFlags = auxSilenceFlags_;
        key.channelBuffers32 = reinterpret_cast<Sample32**>(auxPointers_.data());
    }
    outputBus_.numChannels = config_.numChannels;
    // Output silence flags are cleared before every block.
    outputBus_.silenceFlags = 0;
    outputBus_.channelBuffers32 = reinterpret_cast<Sample32**>(outPointers_.data());

    // The transport is always reported as playing; only state, sample rate and project time are
    // set.
    context_.state = ProcessContext::kPlaying;
    context_.sampleRate = config_.sampleRate;
    context_.projectTimeSamples = position_;

    data_.processMode = config_.processMode;
    data_.symbolicSampleSize = config_.use64Bit ? kSample64 : kSample32;
    data_.numSamples = numSamples;
    data_.numInputs = numInputs_;
    data_.numOutputs = 1;
    data_.inputs = inputBuses_.data();
    data_.outputs = &outputBus_;
    data_.inputParameterChanges = &inputChanges_;
    data_.outputParameterChanges = &outputChanges_;
    // No event lists are passed.
    data_.inputEvents = nullptr;
    data_.outputEvents = nullptr;
    data_.processContext = &context_;
    return data_;
}

// Rejects a negative block or one over maxBlockSize. It also rejects a pointer count that differs
// from config_.numChannels, as after a start that failed between setting config_ and allocating
// buffers.
tresult ProcessRunner::process(int32 numSamples)
{
    if (numSamples < 0 || numSamples > config_.maxBlockSize
        || inPointers_.size() != static_cast<size_t>(config_.numChannels))
        return kInvalidArgument;
    const tresult result = processRaw(prepareProcessData(numSamples));
    // The position advances even when the processor returns an error.
    position_ += numSamples;
    return result;
}

// Output changes are cleared before each call, so forwarded values come only from this block, and
// forwarding happens only when forward_ is set.
tresult ProcessRunner::processRaw(ProcessData& data)
{
    outputChanges_.clear();
    const tresult result = plugin_.processor()->process(data);
    if (forward_)
        plugin_.forwardToController(outputChanges_);
    return result;
}

uint32 ProcessRunner::latencySamples() const
{
    return plugin_.processor()->getLatencySamples();
}

uint32 ProcessRunner::tailSamples() const
{
    return plugin_.processor()->getTailSamples();
}

} // namespace vst3host
