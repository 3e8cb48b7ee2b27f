#pragma once
// PlugProcessor: the module's audio processor component. Negotiates a main
// input and output (stereo or mono), an optional key input on an aux bus,
// and both sample sizes, stores incoming parameter values, runs
// the dynamics engine per block, reports the meters and saves its settings.

#include "meterreporter.h"
#include "processorcore.h"
#include "sdk/audioeffect.h"

namespace qz {

class PlugProcessor : public Steinberg::Vst::AudioEffect {
public:
    PlugProcessor();
    ~PlugProcessor() override;

    static Steinberg::FUnknown* createInstance(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

private:
    // Stores the last point of every queue. Returns whether the block had
    // any queue (`stored`: whether any value was stored).
    bool storeParameterChanges(Steinberg::Vst::IParameterChanges* changes, bool& stored);
    void processAudio(Steinberg::Vst::ProcessData& data);
    template <typename Sample>
    void processWithKey(Sample** in, Sample** out, Sample** key, Steinberg::int32 keyChannels,
                        Steinberg::int32 numSamples, bool silent, bool keySilent);

    ProcessorCore core; // settings, state hand-over and engine
    MeterReporter meterReporter;
};

} // namespace qz
