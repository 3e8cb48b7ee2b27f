// The block loops. A block is cut into pieces that fit the scratch space;
// each piece runs in three passes:
//   1. serial: parameter smoothing, delay line, detector and envelope (the
//      recurrences that must run sample after sample);
//   2. gain stage over the whole piece (gainstage.cpp, vectorised);
//   3. serial: input and output meters, writing of the output samples.
// Every input sample of a piece is read in pass 1, before pass 3 writes any
// output of it, so in-place buffers are safe. The meters are only observed
// at the end of the block: the over flags are the linear test "larger
// smoother > 1", and the dB levels are computed once.
#include "enginestate.h"

namespace qz {
namespace {

// Pass 1: parameter smoothing, delay line, detector and envelope.
// Settled: both smoothers are at their fixed point, so every step would
// return the same value and they are left out.
template <bool Settled, bool LookAhead, typename Sample>
void runSerialStage(EngineState& s, const Sample* inL, const Sample* inR, int32_t n) {
    double* __restrict const thresholds = s.scratch.threshold;
    double* __restrict const outputGains = s.scratch.outputGain;
    double* __restrict const envelopes = s.scratch.envelope;
    double* __restrict const delayedL = s.scratch.left;
    double* __restrict const delayedR = s.scratch.right;
    double* __restrict const inputMax = s.scratch.inputMax;
    const OnePole smoothing = s.smoothingCoef;
    const double thresholdTarget = s.settings.thresholdLinear;
    const double outputGainTarget = s.settings.outputGainLinear;
    const DetectorCoefficients coef = s.settings.coef;
    const int32_t length = s.delay.length;
    const int32_t delay = s.delay.delay;
    double* const delayLeft = s.delay.left;
    double* const delayRight = s.delay.right;

    double threshold = s.smoothedThreshold;
    double outputGain = s.smoothedOutputGain;
    Detector detector = s.detector;
    int32_t w = s.delay.writeIndex;

    for (int32_t i = 0; i < n; ++i) {
        if constexpr (!Settled) {
            threshold = smoothing.gain * thresholdTarget + smoothing.pole * threshold;
            outputGain = smoothing.gain * outputGainTarget + smoothing.pole * outputGain;
            thresholds[i] = threshold;
            outputGains[i] = outputGain;
        }

        // The offset keeps silence away from denormal numbers.
        const double l = static_cast<double>(inL[i]) + 1e-18;
        const double r = static_cast<double>(inR[i]) + 1e-18;
        delayLeft[w] = l;
        delayRight[w] = r;
        int32_t k = w - delay;
        if (k < 0)
            k += length;
        const double dl = delayLeft[k];
        const double dr = delayRight[k];
        w = w + 1 == length ? 0 : w + 1;

        const double envelope = LookAhead ? detectorStep(detector, coef, l, r) : detectorStep(detector, coef, dl, dr);

        envelopes[i] = envelope;
        delayedL[i] = dl;
        delayedR[i] = dr;
        inputMax[i] = largerOf(l, r);
    }

    s.smoothedThreshold = threshold;
    s.smoothedOutputGain = outputGain;
    s.detector = detector;
    s.delay.writeIndex = w;
}

template <typename Sample>
void runSerialStage(EngineState& s, const Sample* inL, const Sample* inR, int32_t n) {
    const OnePole c = s.smoothingCoef;
    const bool settled = c.gain * s.settings.thresholdLinear + c.pole * s.smoothedThreshold == s.smoothedThreshold &&
                         c.gain * s.settings.outputGainLinear + c.pole * s.smoothedOutputGain == s.smoothedOutputGain;
    s.scratch.smoothersSettled = settled;
    s.scratch.settledThreshold = s.smoothedThreshold;
    s.scratch.settledOutputGain = s.smoothedOutputGain;
    const bool lookAhead = s.settings.lookAheadOn;
    if (settled)
        lookAhead ? runSerialStage<true, true>(s, inL, inR, n) : runSerialStage<true, false>(s, inL, inR, n);
    else
        lookAhead ? runSerialStage<false, true>(s, inL, inR, n) : runSerialStage<false, false>(s, inL, inR, n);
}

using V2d = double __attribute__((vector_size(16)));
using V2i = int64_t __attribute__((vector_size(16)));

// Pass 3: both meters and the writing of the output samples. The fast and
// slow smoother of a meter step together as two lanes (same arithmetic per
// lane). Returns whether each meter went above full scale.
template <typename Sample>
void runOutputStage(EngineState& s, Sample* outL, Sample* outR, int32_t n, bool& overIn, bool& overOut) {
    const double* __restrict const left = s.scratch.left;
    const double* __restrict const right = s.scratch.right;
    const double* __restrict const inputMax = s.scratch.inputMax;
    const V2d pole = {s.meterFastCoef.pole, s.meterSlowCoef.pole};
    const V2d gain = {s.meterFastCoef.gain, s.meterSlowCoef.gain};
    const int32_t window = s.holdWindowSamples;
    int32_t hold = s.holdCounter;
    double inPeak = s.inputMeter.peak;
    double outPeak = s.outputMeter.peak;
    V2d inSmooth = {s.inputMeter.fast, s.inputMeter.slow};
    V2d outSmooth = {s.outputMeter.fast, s.outputMeter.slow};
    V2i inOver = {0, 0};
    V2i outOver = {0, 0};
    const V2d fullScale = {1.0, 1.0};

    for (int32_t i = 0; i < n; ++i) {
        const double p = std::fabs(inputMax[i]);
        inPeak = p > inPeak ? p : inPeak;
        inSmooth = pole * inSmooth + gain * inPeak;
        inOver |= inSmooth > fullScale;

        const double l = left[i];
        const double r = right[i];
        const double q = meterMagnitude(l, r);
        outPeak = q > outPeak ? q : outPeak;
        outSmooth = pole * outSmooth + gain * outPeak;
        outOver |= outSmooth > fullScale;

        if (++hold > window) {
            hold = 0;
            inPeak = 0.0;
            outPeak = 0.0;
        }
        outL[i] = static_cast<Sample>(l);
        outR[i] = static_cast<Sample>(r);
    }

    s.holdCounter = hold;
    s.inputMeter = {inPeak, inSmooth[0], inSmooth[1]};
    s.outputMeter = {outPeak, outSmooth[0], outSmooth[1]};
    overIn |= (inOver[0] | inOver[1]) != 0;
    overOut |= (outOver[0] | outOver[1]) != 0;
}

// A non-finite input sample (or one whose square overflows) poisons every
// recurrence it reaches. Restart those as activation would; the delay line
// keeps its contents and lets any bad sample leave within 5 ms.
void recoverFromNonFinite(EngineState& s) {
    if (!s.detector.isFinite() || !std::isfinite(s.smoothedThreshold) || !std::isfinite(s.smoothedOutputGain)) {
        s.detector.reset();
        s.aboveNow = false;
        s.smoothedThreshold = s.settings.thresholdLinear;
        s.smoothedOutputGain = s.settings.outputGainLinear;
    }
    if (!s.inputMeter.isFinite())
        s.inputMeter = PeakMeter{};
    if (!s.outputMeter.isFinite())
        s.outputMeter = PeakMeter{};
}

} // namespace

template <typename Sample>
void processEngineBlock(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples) {
    s.meters = MeterValues{};
    if (!s.ready) {
        // Only reachable against the contract: stay silent.
        for (int32_t i = 0; i < numSamples; ++i)
            out[0][i] = out[1][i] = Sample(0);
        return;
    }
    const bool softKnee = s.settings.kneeMode == 1;
    bool overIn = false;
    bool overOut = false;
    for (int32_t offset = 0; offset < numSamples;) {
        const int32_t n = numSamples - offset < s.scratch.capacity ? numSamples - offset : s.scratch.capacity;
        runSerialStage(s, in[0] + offset, in[1] + offset, n);
        s.gainStage(s.scratch, n, s.settings.curve, softKnee);
        runOutputStage(s, out[0] + offset, out[1] + offset, n, overIn, overOut);
        offset += n;
    }
    s.aboveNow = isAboveThreshold(s.detector.envelope, s.smoothedThreshold, s.settings.thresholdLinear,
                                  s.settings.curve, softKnee);
    s.meters.vuIn = meterValue(s.inputMeter.level());
    s.meters.vuOut = meterValue(s.outputMeter.level());
    s.meters.overIn = overIn;
    s.meters.overOut = overOut;
    s.meters.above = s.aboveNow;
    recoverFromNonFinite(s);
}

template void processEngineBlock<float>(EngineState&, const float* const*, float* const*, int32_t);
template void processEngineBlock<double>(EngineState&, const double* const*, double* const*, int32_t);

} // namespace qz
