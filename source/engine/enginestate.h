#pragma once
// Everything the engine holds: settings derived from the parameters, the
// running state of the signal path and the meters, and the memory of the
// delay line and the meter tables. Private to the engine's files.

#include "delayline.h"
#include "detector.h"
#include "engine.h"
#include "enginetimes.h"
#include "gaincurve.h"
#include "metermeasure.h"
#include "meterruns.h"
#include "onepole.h"
#include "reductionmeter.h"

#include <cstdint>
#include <memory>

namespace qz {

// p[i] = a^(i + 1) for a pole a: what the vector loops need to advance a
// one-pole recurrence up to eight samples at once.
struct PolePowers8 {
    double p[8] = {};
    static PolePowers8 of(double a) {
        // In three dependent multiplications, not seven: this runs at every
        // change of attack or release.
        const double a2 = a * a;
        const double a3 = a2 * a;
        const double a4 = a2 * a2;
        return {{a, a2, a3, a4, a4 * a, a4 * a2, a4 * a3, a4 * a4}};
    }
};

// Settings written only by applyParameters.
struct EngineSettings {
    double attackMs = 0.0;
    double releaseMs = 0.0;
    double thresholdDb = 0.0;
    double thresholdLinear = 0.0;
    double outputGainLinear = 0.0;
    double mix = 1.0; // the compressed share of the output, 0 to 1
    double slope = 0.0;
    int32_t kneeMode = 0;
    bool lookAheadOn = false;
    DetectorCoefficients coef;
    PolePowers8 rmsPowers, attackPowers, releasePowers;
    GainCurve curve;
};

// What the settings were last derived from, so that applyParameters only
// recomputes what an actual change needs.
struct AppliedValues {
    bool valid = false;
    double sampleRate = 0.0;
    ParameterValues values; // limited
    bool softCurveValid = false;
    double softCurveThresholdDb = 0.0;
    double softCurveSlope = 0.0;
};

// Where the vector loops stand on their grid of W-sample steps (the steps
// are counted from activation, whatever the host's block sizes): how many
// lanes of the current step are done, and the running state at that step's
// start. The plain reference loop does not use it.
struct VectorGrid {
    int32_t lanes = 0;
    double meanSquare = 0.0;
    double level = 0.0;
    double envelope = 0.0;
    OnePole pair;
    bool atRest = false;
    double restInput = 0.0;
    double input = 0.0; // the detector's input on the sample before the step
    // The parameter smoothers: lane j of the step is target + offset pole^(j + 1)
    // (the sample before the step, target + offset); offset 0 is settled.
    double thresholdTarget = 0.0, thresholdOffset = 0.0;
    double gainTarget = 0.0, gainOffset = 0.0;
    double mixTarget = 1.0, mixOffset = 0.0;
    uint64_t generation = 0; // of the settings the current step began with
};

// The path an engine takes unless told otherwise, or the next one down that
// the CPU runs. On AArch64 the two-lane loop: it executes fewer instructions
// per frame than the pairs (bench/arm64-instructions.md).
#if defined(__aarch64__)
inline constexpr EngineCodePath kFastestCodePath = EngineCodePath::Neon;
#else
inline constexpr EngineCodePath kFastestCodePath = EngineCodePath::Avx512;
#endif

// A block loop for each sample width.
struct BlockLoops {
    // key: null, or the key's two channels for the detector.
    void (*run32)(struct EngineState&, const float* const*, float* const*, int32_t, const float* const*) = nullptr;
    void (*run64)(struct EngineState&, const double* const*, double* const*, int32_t, const double* const*) =
        nullptr;
};

struct EngineState {
    double sampleRate = 44100.0;
    EngineSettings settings;
    AppliedValues applied;
    uint64_t settingsGeneration = 0; // counts the changes applyParameters made

    OnePole smoothingCoef;
    PolePowers8 smoothingPowers;
    double smoothedThreshold = 0.0;
    double smoothedOutputGain = 0.0;
    double smoothedMix = 1.0;
    // ln of a settled smoothedThreshold, kept while it stays the same.
    double logThresholdOf = 0.0;
    double logThreshold = 0.0;

    Detector detector; // as after the last processed sample
    double detectorInput = 0.0; // the detector's input on that sample (vector loops)
    bool aboveNow = false;
    DelayLine delay;
    VectorGrid grid;
    int32_t channels = 2; // of the main signal: 2, or 1 for mono

    // Meters: measurement state and the values of the last block.
    OnePole meterFastCoef;
    OnePole meterSlowCoef;
    MeterTables meterTables;
    int32_t holdWindowSamples = 0;
    int32_t holdCounter = 0;
    PeakMeter inputMeter;
    PeakMeter outputMeter;
    ReductionFall reductionFall;
    double heldReduction = 0.0; // the Reduction meter's held value after the last sample, dB
    MeterValues meters;

    EngineCodePath preferredPath = kFastestCodePath; // the fastest the CPU runs, unless chosen
    EngineCodePath path = EngineCodePath::Reference;
    BlockLoops loops;
    // A piece's envelopes (then gains), thresholds, output gains and ln of
    // the gains, for the vector loops.
    double* envelopeScratch = nullptr;
    double* thresholdScratch = nullptr;
    double* gainScratch = nullptr;
    double* lnGainScratch = nullptr; // ln of the gains, for the Reduction meter
    double* mixScratch = nullptr;    // the mix of each lane while it glides
    std::unique_ptr<double[]> memory; // delay line, meter tables and scratch, one allocation
    bool ready = false;
};

// Samples per piece of a block: what the meter tables cover.
inline constexpr int32_t kMaxPieceSamples = 512;

// The block loop, shared by both sample widths (blockloop.cpp): meters,
// the chosen path, the block-end values and the recovery from non-finite
// input.
template <typename Sample>
void processEngineBlock(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples,
                        const Sample* const* key);

// The paths (referenceblock.cpp, vectorblock.cpp). Each processes the whole
// block and leaves the over flags it saw and the meter values in s.meters.
BlockLoops referenceBlockLoops();
// The vector loops for a path; empty for Reference or a path the CPU lacks.
BlockLoops vectorBlockLoops(EngineCodePath path);
bool cpuRuns(EngineCodePath path);

// The grid's running state from the engine's (after activation or a
// restart of the running state); the lanes done stay as they are.
inline void resetGrid(EngineState& s) {
    const int32_t lanes = s.grid.lanes;
    s.grid = VectorGrid{lanes,
                        s.detector.meanSquare,
                        s.detector.detectorLevel,
                        s.detector.envelope,
                        s.detector.envelopeCoef,
                        false,
                        0.0,
                        s.detectorInput,
                        s.settings.thresholdLinear,
                        s.smoothedThreshold - s.settings.thresholdLinear,
                        s.settings.outputGainLinear,
                        s.smoothedOutputGain - s.settings.outputGainLinear,
                        s.settings.mix,
                        s.smoothedMix - s.settings.mix,
                        s.settingsGeneration};
}

// A smoother of the grid given a new target: it glides on from where it is.
inline void retarget(double& target, double& offset, double newTarget) {
    offset = target + offset - newTarget;
    target = newTarget;
}

} // namespace qz
