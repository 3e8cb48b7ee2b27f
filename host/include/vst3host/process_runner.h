// Drives a plug-in's processor block by block as a host does: bus
// arrangements, processing setup, activation, and ProcessData for the main
// audio input and output buses, and on request the plug-in's first auxiliary
// input bus (a sidechain key), with buffers it owns. Everything process()
// needs is allocated in start(), so calling it allocates nothing.
//
// The raw pieces (ProcessData, the interfaces) stay reachable so tests can
// make calls no well-behaved host would.
#pragma once

#include "vst3host/expected.h"
#include "vst3host/parameter_changes.h"
#include "vst3host/plugin_instance.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <vector>

namespace vst3host {

struct ProcessConfig {
    Steinberg::Vst::SampleRate sampleRate = 48000.0;
    Steinberg::int32 maxBlockSize = 1024;
    bool use64Bit = false;
    Steinberg::int32 processMode = Steinberg::Vst::kOffline;
    // The arrangement asked for on the main input and output buses.
    Steinberg::Vst::SpeakerArrangement mainArrangement = Steinberg::Vst::SpeakerArr::kStereo;
    // Channels of the buffers handed to the plug-in on the main buses; -1:
    // as many as mainArrangement has (start() then stores that count here).
    Steinberg::int32 numChannels = -1;
    // The first auxiliary input bus: 0 leaves it inactive and out of
    // ProcessData (numInputs 1); an arrangement asks for it, activates the
    // bus and passes every input bus up to it, the auxiliary one with
    // buffers of that many channels (the others, if any, with none).
    Steinberg::Vst::SpeakerArrangement auxArrangement = 0;
    // Skip setBusArrangements and activateBus (tests that negotiate buses
    // themselves); an auxiliary arrangement is then only the buffers.
    bool negotiateBuses = true;
};

// Speakers in an arrangement.
Steinberg::int32 channelCount(Steinberg::Vst::SpeakerArrangement arrangement);

class ProcessRunner {
public:
    explicit ProcessRunner(PluginInstance& plugin);
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // setBusArrangements (the main arrangement in and out, the auxiliary
    // one when asked for; other buses keep theirs), activateBus for the main
    // buses and the auxiliary one (on when asked for, off otherwise),
    // setupProcessing, setActive(true), setProcessing(true). Allocates the
    // buffers.
    Status start(const ProcessConfig& config);
    // setProcessing(false), setActive(false). Safe to call twice.
    void stop();
    bool isActive() const { return active_; }
    const ProcessConfig& config() const { return config_; }

    // Buffers of the chosen sample size (null for the other size or a
    // channel out of range). In place, output and input are the same buffers.
    float* input32(Steinberg::int32 channel);
    float* output32(Steinberg::int32 channel);
    double* input64(Steinberg::int32 channel);
    double* output64(Steinberg::int32 channel);
    void setInPlace(bool inPlace);
    bool inPlace() const { return inPlace_; }
    // The auxiliary bus's buffers (null without one asked for, or for a
    // channel out of range), and its index among the input buses (-1 when
    // the plug-in has none).
    float* aux32(Steinberg::int32 channel);
    double* aux64(Steinberg::int32 channel);
    Steinberg::int32 auxBusIndex() const { return auxIndex_; }
    void setAuxSilenceFlags(Steinberg::uint64 flags) { auxSilenceFlags_ = flags; }

    void setInputSilenceFlags(Steinberg::uint64 flags) { inputSilenceFlags_ = flags; }
    Steinberg::uint64 outputSilenceFlags() const { return outputBus_.silenceFlags; }

    // Changes handed to the next process call; process() leaves them in place,
    // call inputChanges().clear() when they have been delivered.
    ParameterChanges& inputChanges() { return inputChanges_; }
    // What the plug-in sent during the last process call.
    ParameterChanges& outputChanges() { return outputChanges_; }
    // Pass output changes to the controller after each block (on by default).
    void setForwardOutputToController(bool forward) { forward_ = forward; }

    // One block of numSamples (0 to maxBlockSize) from the owned buffers,
    // also while stopped (the buffers outlive stop()). kInvalidArgument
    // without calling the plug-in when numSamples does not fit or start()
    // never allocated the buffers.
    Steinberg::tresult process(Steinberg::int32 numSamples);

    // The ProcessData process() would pass for numSamples, for tests to
    // alter and hand to processRaw.
    Steinberg::Vst::ProcessData& prepareProcessData(Steinberg::int32 numSamples);
    Steinberg::Vst::AudioBusBuffers& inputBus() { return inputBuses_[0]; }
    // The auxiliary bus as passed (no channels without one asked for).
    Steinberg::Vst::AudioBusBuffers& auxBus();
    Steinberg::Vst::AudioBusBuffers& outputBus() { return outputBus_; }
    Steinberg::tresult processRaw(Steinberg::Vst::ProcessData& data);

    Steinberg::uint32 latencySamples() const;
    Steinberg::uint32 tailSamples() const;
    Steinberg::int64 samplesProcessed() const { return position_; }

private:
    void preparePointers();
    Status negotiateBuses(const ProcessConfig& config);

    PluginInstance& plugin_;
    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    bool inPlace_ = false;
    bool forward_ = true;
    Steinberg::uint64 inputSilenceFlags_ = 0;
    Steinberg::uint64 auxSilenceFlags_ = 0;
    Steinberg::int32 auxIndex_ = -1;
    Steinberg::int32 auxChannels_ = 0;
    Steinberg::int32 numInputs_ = 1;
    Steinberg::int64 position_ = 0;

    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<std::vector<float>> aux32_;
    std::vector<std::vector<double>> aux64_;
    std::vector<void*> inPointers_, outPointers_, auxPointers_;

    ParameterChanges inputChanges_;
    ParameterChanges outputChanges_;
    // Main input first, then up to the auxiliary bus when one is passed.
    std::vector<Steinberg::Vst::AudioBusBuffers> inputBuses_ = std::vector<Steinberg::Vst::AudioBusBuffers>(1);
    Steinberg::Vst::AudioBusBuffers outputBus_;
    Steinberg::Vst::AudioBusBuffers emptyBus_;
    Steinberg::Vst::ProcessContext context_ {};
    Steinberg::Vst::ProcessData data_;
};

} // namespace vst3host
