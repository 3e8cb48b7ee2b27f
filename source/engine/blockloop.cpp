// The block loops. A block is cut into pieces that fit the scratch space;
// each piece runs in three passes:
//   1. serial: parameter smoothing, delay line, detector and envelope, input
//      meter (the recurrences that must run sample after sample);
//   2. gain stage over the whole piece (gainstage.cpp, vectorised);
//   3. serial: output meter and the writing of the output samples.
// Every input sample of a piece is read in pass 1, before pass 3 writes any
// output of it, so in-place buffers are safe. The meters are only observed
// at the end of the block: the over flags are the linear test "larger
// smoother > 1", and the dB levels are computed once.
#include "enginestate.h"

namespace qz {
namespace {

// Pass 1. Returns whether the input meter went above full scale.
template <typename Sample>
bool runSerialStage(EngineState& s, const Sample* inL, const Sample* inR, int32_t n) {
    const BlockScratch& b = s.scratch;
    const OnePole smoothing = s.smoothingCoef;
    const double thresholdTarget = s.settings.thresholdLinear;
    const double outputGainTarget = s.settings.outputGainLinear;
    const DetectorCoefficients coef = s.settings.coef;
    const bool lookAhead = s.settings.lookAheadOn;
    const OnePole fast = s.meterFastCoef;
    const OnePole slow = s.meterSlowCoef;
    const int32_t window = s.holdWindowSamples;
    const int32_t length = s.delay.length;
    const int32_t delay = s.delay.delay;
    double* const delayLeft = s.delay.left;
    double* const delayRight = s.delay.right;

    double threshold = s.smoothedThreshold;
    double outputGain = s.smoothedOutputGain;
    Detector detector = s.detector;
    PeakMeter meter = s.inputMeter;
    int32_t hold = s.holdCounter;
    int32_t w = s.delay.writeIndex;
    bool over = false;

    for (int32_t i = 0; i < n; ++i) {
        threshold = smoothing.gain * thresholdTarget + smoothing.pole * threshold;
        outputGain = smoothing.gain * outputGainTarget + smoothing.pole * outputGain;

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

        const double envelope = lookAhead ? detectorStep(detector, coef, l, r) : detectorStep(detector, coef, dl, dr);

        b.threshold[i] = threshold;
        b.outputGain[i] = outputGain;
        b.envelope[i] = envelope;
        b.left[i] = dl;
        b.right[i] = dr;

        over |= meter.step(meterMagnitude(l, r), fast, slow) > 1.0;
        if (++hold > window) {
            hold = 0;
            meter.peak = 0.0;
        }
    }

    s.smoothedThreshold = threshold;
    s.smoothedOutputGain = outputGain;
    s.detector = detector;
    s.inputMeter = meter;
    s.holdCounter = hold;
    s.delay.writeIndex = w;
    return over;
}

// Pass 3. hold is the hold counter at the start of the piece, so the output
// peak is cleared on the same samples as the input peak. Returns whether the
// output meter went above full scale.
template <typename Sample>
bool runOutputStage(EngineState& s, Sample* outL, Sample* outR, int32_t n, int32_t hold) {
    const BlockScratch& b = s.scratch;
    const OnePole fast = s.meterFastCoef;
    const OnePole slow = s.meterSlowCoef;
    const int32_t window = s.holdWindowSamples;
    PeakMeter meter = s.outputMeter;
    bool over = false;
    for (int32_t i = 0; i < n; ++i) {
        const double left = b.left[i];
        const double right = b.right[i];
        over |= meter.step(meterMagnitude(left, right), fast, slow) > 1.0;
        if (++hold > window) {
            hold = 0;
            meter.peak = 0.0;
        }
        outL[i] = static_cast<Sample>(left);
        outR[i] = static_cast<Sample>(right);
    }
    s.outputMeter = meter;
    return over;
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
        const int32_t holdAtStart = s.holdCounter;
        overIn |= runSerialStage(s, in[0] + offset, in[1] + offset, n);
        s.gainStage(s.scratch, n, s.settings.curve, softKnee);
        overOut |= runOutputStage(s, out[0] + offset, out[1] + offset, n, holdAtStart);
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
