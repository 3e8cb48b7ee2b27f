#pragma once
// Everything the engine holds: settings derived from the parameters, the
// running state of the signal path and the meters, and the memory of the
// delay line and the block scratch space. Private to the engine's files.

#include "blockscratch.h"
#include "delayline.h"
#include "detector.h"
#include "engine.h"
#include "enginetimes.h"
#include "gaincurve.h"
#include "gainstage.h"
#include "metermeasure.h"
#include "onepole.h"

#include <cstdint>
#include <memory>

namespace qz {

// Settings written only by applyParameters.
struct EngineSettings {
    double attackMs = 0.0;
    double releaseMs = 0.0;
    double thresholdLinear = 0.0;
    double outputGainLinear = 0.0;
    double slope = 0.0;
    int32_t kneeMode = 0;
    bool lookAheadOn = false;
    DetectorCoefficients coef;
    GainCurve curve;
};

struct EngineState {
    double sampleRate = 44100.0;
    EngineSettings settings;

    OnePole smoothingCoef;
    double smoothedThreshold = 0.0;
    double smoothedOutputGain = 0.0;

    Detector detector;
    bool aboveNow = false;
    DelayLine delay;

    // Meters: measurement state and the values of the last block.
    OnePole meterFastCoef;
    OnePole meterSlowCoef;
    int32_t holdWindowSamples = 0;
    int32_t holdCounter = 0;
    PeakMeter inputMeter;
    PeakMeter outputMeter;
    MeterValues meters;

    BlockScratch scratch;
    GainStage gainStage = nullptr; // chosen for the CPU on activation
    std::unique_ptr<double[]> memory; // delay line and scratch, one allocation
    bool ready = false;
};

// The block loop, shared by both sample widths (blockloop.cpp).
template <typename Sample>
void processEngineBlock(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples);

} // namespace qz
