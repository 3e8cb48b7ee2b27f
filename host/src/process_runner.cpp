#include "vst3host/process_runner.h"

#include <pluginterfaces/vst/vstspeaker.h>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProcessRunner::ProcessRunner(PluginInstance& plugin) : plugin_(plugin) {}

ProcessRunner::~ProcessRunner()
{
    stop();
}

Status ProcessRunner::start(const ProcessConfig& config)
{
    stop();
    if (config.maxBlockSize < 1)
        return Error {"the maximum block size must be at least 1"};
    if (config.numChannels < 0)
        return Error {"negative channel count"};
    config_ = config;
    auto* component = plugin_.component();
    auto* processor = plugin_.processor();

    if (config.negotiateBuses) {
        const int32 numIn = component->getBusCount(kAudio, kInput);
        const int32 numOut = component->getBusCount(kAudio, kOutput);
        if (numIn < 1 || numOut < 1)
            return Error {"the plug-in has no audio input or output bus"};
        std::vector<SpeakerArrangement> ins(static_cast<size_t>(numIn), SpeakerArr::kStereo);
        std::vector<SpeakerArrangement> outs(static_cast<size_t>(numOut), SpeakerArr::kStereo);
        if (processor->setBusArrangements(ins.data(), numIn, outs.data(), numOut) != kResultOk)
            return Error {"the plug-in does not accept stereo in and out"};
        component->activateBus(kAudio, kInput, 0, true);
        component->activateBus(kAudio, kOutput, 0, true);
    }

    const int32 sampleSize = config.use64Bit ? kSample64 : kSample32;
    if (processor->canProcessSampleSize(sampleSize) != kResultTrue)
        return Error {config.use64Bit ? "the plug-in cannot process 64-bit samples"
                                      : "the plug-in cannot process 32-bit samples"};
    ProcessSetup setup {config.processMode, sampleSize, config.maxBlockSize, config.sampleRate};
    if (processor->setupProcessing(setup) != kResultOk)
        return Error {"the plug-in refused the processing setup"};

    const auto channels = static_cast<size_t>(config.numChannels);
    const auto frames = static_cast<size_t>(config.maxBlockSize);
    in32_.assign(config.use64Bit ? 0 : channels, std::vector<float>(frames, 0.0f));
    out32_.assign(config.use64Bit ? 0 : channels, std::vector<float>(frames, 0.0f));
    in64_.assign(config.use64Bit ? channels : 0, std::vector<double>(frames, 0.0));
    out64_.assign(config.use64Bit ? channels : 0, std::vector<double>(frames, 0.0));
    inPointers_.assign(channels, nullptr);
    outPointers_.assign(channels, nullptr);
    preparePointers();

    if (component->setActive(true) != kResultOk)
        return Error {"the plug-in refused to activate"};
    active_ = true;
    // kNotImplemented is a valid answer here.
    processor->setProcessing(true);
    processing_ = true;
    position_ = 0;
    prepareProcessData(0);
    return {};
}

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

template <class T>
T* channelOf(std::vector<std::vector<T>>& buffers, int32 channel)
{
    if (channel < 0 || static_cast<size_t>(channel) >= buffers.size())
        return nullptr;
    return buffers[static_cast<size_t>(channel)].data();
}

} // namespace

float* ProcessRunner::input32(int32 channel) { return channelOf(in32_, channel); }
float* ProcessRunner::output32(int32 channel) { return inPlace_ ? channelOf(in32_, channel) : channelOf(out32_, channel); }
double* ProcessRunner::input64(int32 channel) { return channelOf(in64_, channel); }
double* ProcessRunner::output64(int32 channel) { return inPlace_ ? channelOf(in64_, channel) : channelOf(out64_, channel); }

void ProcessRunner::setInPlace(bool inPlace)
{
    inPlace_ = inPlace;
    preparePointers();
}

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
    inputBus_.numChannels = config_.numChannels;
    inputBus_.silenceFlags = inputSilenceFlags_;
    inputBus_.channelBuffers32 = reinterpret_cast<Sample32**>(inPointers_.data());
    outputBus_.numChannels = config_.numChannels;
    outputBus_.silenceFlags = 0;
    outputBus_.channelBuffers32 = reinterpret_cast<Sample32**>(outPointers_.data());

    context_.state = ProcessContext::kPlaying;
    context_.sampleRate = config_.sampleRate;
    context_.projectTimeSamples = position_;

    data_.processMode = config_.processMode;
    data_.symbolicSampleSize = config_.use64Bit ? kSample64 : kSample32;
    data_.numSamples = numSamples;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inputBus_;
    data_.outputs = &outputBus_;
    data_.inputParameterChanges = &inputChanges_;
    data_.outputParameterChanges = &outputChanges_;
    data_.inputEvents = nullptr;
    data_.outputEvents = nullptr;
    data_.processContext = &context_;
    return data_;
}

tresult ProcessRunner::process(int32 numSamples)
{
    if (numSamples < 0 || numSamples > config_.maxBlockSize
        || inPointers_.size() != static_cast<size_t>(config_.numChannels))
        return kInvalidArgument;
    const tresult result = processRaw(prepareProcessData(numSamples));
    position_ += numSamples;
    return result;
}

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
