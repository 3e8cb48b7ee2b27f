// The block loop's frame, the same for every code path: meters reset at the
// block start, the path's loop, the meter values and the above flag at the
// block end, and the recovery from non-finite input. The meters are only
// observed at the end of the block: the over flags are the linear test
// "larger smoother > 1" (20 log10 x > 0 is exactly x > 1), and the dB
// levels are computed once.
#include "enginestate.h"

namespace qz {
namespace {

// x - x is 0 for every finite x and not a number otherwise: one test for
// many values.
template <typename... T>
bool allFinite(T... x) {
    return ((x - x) + ...) == 0.0;
}

// A non-finite input sample (or one whose square overflows) poisons every
// recurrence it reaches. Restart those as activation would; the delay line
// keeps its contents and lets any bad sample leave within 5 ms.
void recoverFromNonFinite(EngineState& s) {
    const Detector& d = s.detector;
    const VectorGrid& g = s.grid;
    const PeakMeter& i = s.inputMeter;
    const PeakMeter& o = s.outputMeter;
    if (allFinite(d.meanSquare, d.detectorLevel, d.previousDetectorLevel, d.envelope, s.smoothedThreshold,
                  s.smoothedOutputGain, i.peak, i.fast, i.slow, o.peak, o.fast, o.slow, g.meanSquare, g.level,
                  g.envelope, g.thresholdOffset, g.gainOffset, s.heldReduction))
        return;
    if (!s.detector.isFinite() || !std::isfinite(s.smoothedThreshold) || !std::isfinite(s.smoothedOutputGain) ||
        !allFinite(g.meanSquare, g.level, g.envelope, g.thresholdOffset, g.gainOffset)) {
        s.detector.reset();
        s.aboveNow = false;
        s.smoothedThreshold = s.settings.thresholdLinear;
        s.smoothedOutputGain = s.settings.outputGainLinear;
        s.smoothedMix = s.settings.mix;
        resetGrid(s);
    }
    if (!s.inputMeter.isFinite())
        s.inputMeter = PeakMeter{};
    if (!s.outputMeter.isFinite())
        s.outputMeter = PeakMeter{};
    if (!std::isfinite(s.heldReduction))
        s.heldReduction = 0.0;
}

template <typename Sample>
void runLoop(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples,
             const Sample* const* key) {
    if constexpr (sizeof(Sample) == sizeof(float))
        s.loops.run32(s, in, out, numSamples, key);
    else
        s.loops.run64(s, in, out, numSamples, key);
}

// A key that starts or stops changes what the detector hears from this
// sample on: the key's line takes the main line's history (so with the
// look-ahead off the detector goes on hearing the main signal until the key
// has passed the delay), and the vector loops start their grid afresh here,
// as for a change of settings.
void followKey(EngineState& s, bool keyed) {
    if (keyed == s.delay.keyLive)
        return;
    if (keyed)
        s.delay.startKey();
    s.delay.keyLive = keyed;
    ++s.settingsGeneration;
}

} // namespace

template <typename Sample>
void processEngineBlock(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples,
                        const Sample* const* key) {
    s.meters = MeterValues{};
    // Mono runs the stereo loops with its one channel as both: the detector
    // hears the larger of two equal values, the channel itself.
    const Sample* const monoIn[2] = {in[0], in[0]};
    Sample* const monoOut[2] = {out[0], out[0]};
    if (s.channels == 1) {
        in = monoIn;
        out = monoOut;
    }
    if (!s.ready) {
        // Only reachable against the contract: stay silent.
        for (int32_t i = 0; i < numSamples; ++i)
            out[0][i] = out[1][i] = Sample(0);
        return;
    }
    const bool keyed = key && key[0] && key[1];
    followKey(s, keyed);
    // The loop leaves the over flags and the meter values in s.meters.
    runLoop(s, in, out, numSamples, keyed ? key : nullptr);
    s.aboveNow = isAboveThreshold(s.detector.envelope, s.smoothedThreshold, s.settings.thresholdLinear,
                                  s.settings.curve, s.settings.kneeMode == 1);
    s.meters.above = s.aboveNow;
    recoverFromNonFinite(s);
}

template void processEngineBlock<float>(EngineState&, const float* const*, float* const*, int32_t,
                                        const float* const*);
template void processEngineBlock<double>(EngineState&, const double* const*, double* const*, int32_t,
                                         const double* const*);

} // namespace qz
