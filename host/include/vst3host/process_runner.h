// Drives a plug-in's processor block by block as a host does: bus
// arrangements, processing setup, activation, and ProcessData for one audio
// input and one audio output bus with buffers it owns. Everything process()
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
    // Channels of the buffers handed to the plug-in on each side. The bus
    // arrangement asked for is stereo either way.
    Steinberg::int32 numChannels = 2;
    // Skip setBusArrangements (tests that negotiate buses themselves).
    bool negotiateBuses = true;
};

class ProcessRunner {
public:
    explicit ProcessRunner(PluginInstance& plugin);
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // setBusArrangements (stereo in, stereo out), setupProcessing,
    // setActive(true), setProcessing(true). Allocates the buffers.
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
    Steinberg::Vst::AudioBusBuffers& inputBus() { return inputBus_; }
    Steinberg::Vst::AudioBusBuffers& outputBus() { return outputBus_; }
    Steinberg::tresult processRaw(Steinberg::Vst::ProcessData& data);

    Steinberg::uint32 latencySamples() const;
    Steinberg::uint32 tailSamples() const;
    Steinberg::int64 samplesProcessed() const { return position_; }

private:
    void preparePointers();

    PluginInstance& plugin_;
    ProcessConfig config_;
    bool active_ = false;
    bool processing_ = false;
    bool inPlace_ = false;
    bool forward_ = true;
    Steinberg::uint64 inputSilenceFlags_ = 0;
    Steinberg::int64 position_ = 0;

    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<void*> inPointers_, outPointers_;

    ParameterChanges inputChanges_;
    ParameterChanges outputChanges_;
    Steinberg::Vst::AudioBusBuffers inputBus_;
    Steinberg::Vst::AudioBusBuffers outputBus_;
    Steinberg::Vst::ProcessContext context_ {};
    Steinberg::Vst::ProcessData data_;
};

} // namespace vst3host
