// The plain block loop: one sample at a time, every stage in the written
// order (smoothing, delay line, detector and envelope, gain with std::pow,
// output, meters on every sample, the Reduction meter's dB with std::log10).
// It is the reference the vector loops are tested against, and the loop for
// CPUs or builds without them.
#include "enginestate.h"

#include <algorithm>
#include <cmath>

namespace qz {
namespace {

template <typename Sample>
void referenceBlock(EngineState& s, const Sample* const* in, Sample* const* out, int32_t numSamples,
                    const Sample* const* key) {
    const EngineSettings& p = s.settings;
    const OnePole smoothing = s.smoothingCoef;
    const bool softKnee = p.kneeMode == 1;
    const int32_t delay = s.delay.delay;
    double* const delayLeft = s.delay.left;
    double* const delayRight = s.delay.right;
    double* const keyLeft = s.delay.keyLeft;
    double* const keyRight = s.delay.keyRight;
    const OnePole fastCoef = s.meterFastCoef;
    const OnePole slowCoef = s.meterSlowCoef;
    const int32_t window = s.holdWindowSamples;
    const double fall = s.reductionFall.pole;

    double threshold = s.smoothedThreshold;
    double outputGain = s.smoothedOutputGain;
    double mix = s.smoothedMix;
    Detector detector = s.detector;
    PeakMeter inputMeter = s.inputMeter;
    PeakMeter outputMeter = s.outputMeter;
    int32_t hold = s.holdCounter;
    bool overIn = false;
    bool overOut = false;
    double held = s.heldReduction;
    double largestReduction = 0.0;
    double largestLift = 0.0;

    for (int32_t offset = 0; offset < numSamples;) {
        const int32_t n = std::min(numSamples - offset, s.delay.room);
        s.delay.prepare(n);
        int32_t w = s.delay.writeIndex;
        const Sample* inL = in[0] + offset;
        const Sample* inR = in[1] + offset;
        Sample* outL = out[0] + offset;
        Sample* outR = out[1] + offset;
        const Sample* keyL = key ? key[0] + offset : nullptr;
        const Sample* keyR = key ? key[1] + offset : nullptr;
        for (int32_t i = 0; i < n; ++i) {
            threshold = smoothing.gain * p.thresholdLinear + smoothing.pole * threshold;
            outputGain = smoothing.gain * p.outputGainLinear + smoothing.pole * outputGain;
            // The mix glides as the others do and rests exactly on its target.
            if (mix != p.mix)
                mix = smoothing.gain * p.mix + smoothing.pole * mix;
            const double reciprocal = 1.0 / threshold;

            // The offset keeps silence away from denormal numbers.
            const double l = static_cast<double>(inL[i]) + 1e-18;
            const double r = static_cast<double>(inR[i]) + 1e-18;
            delayLeft[w] = l;
            delayRight[w] = r;
            const double dl = delayLeft[w - delay];
            const double dr = delayRight[w - delay];
            // The detector's source: the input, or the key through a line of
            // its own.
            double sl = l, sr = r, dsl = dl, dsr = dr;
            if (key) {
                sl = static_cast<double>(keyL[i]) + 1e-18;
                sr = static_cast<double>(keyR[i]) + 1e-18;
                keyLeft[w] = sl;
                keyRight[w] = sr;
                dsl = keyLeft[w - delay];
                dsr = keyRight[w - delay];
            }
            ++w;

            const double envelope =
                p.lookAheadOn ? detectorStep(detector, p.coef, sl, sr) : detectorStep(detector, p.coef, dsl, dsr);
            const double g = referenceGain(envelope, threshold, reciprocal, p.curve, softKnee);
            double left = outputGain * (dl * g);
            double right = outputGain * (dr * g);
            if (mix != 1.0) {
                left = outputGain * ((dl * g) * mix + dryInput(dl) * (1.0 - mix));
                right = outputGain * ((dr * g) * mix + dryInput(dr) * (1.0 - mix));
            }

            // The Reduction meter: a larger reduction shows at once, the held
            // one falls back; a lift is taken as it is. A gain that is not a
            // number wins no comparison.
            const double dB = g == 1.0 ? 0.0 : 20.0 * std::log10(g);
            held = fall * held;
            if (-dB > held)
                held = -dB;
            held = heldOrNone(held);
            if (held > largestReduction)
                largestReduction = held;
            if (dB > largestLift)
                largestLift = dB;

            overIn |= inputMeter.step(meterMagnitude(l, r), fastCoef, slowCoef) > 1.0;
            overOut |= outputMeter.step(meterMagnitude(left, right), fastCoef, slowCoef) > 1.0;
            if (++hold > window) {
                hold = 0;
                inputMeter.peak = 0.0;
                outputMeter.peak = 0.0;
            }
            outL[i] = static_cast<Sample>(left);
            outR[i] = static_cast<Sample>(right);
        }
        s.delay.writeIndex = w;
        offset += n;
    }

    s.smoothedThreshold = threshold;
    s.smoothedOutputGain = outputGain;
    s.smoothedMix = mix;
    s.detector = detector;
    s.inputMeter = inputMeter;
    s.outputMeter = outputMeter;
    s.holdCounter = hold;
    s.heldReduction = held;
    s.meters.reductionDb = largestReduction;
    s.meters.liftDb = largestLift;
    s.meters.overIn = overIn;
    s.meters.overOut = overOut;
    s.meters.vuIn = meterValue(inputMeter.level());
    s.meters.vuOut = meterValue(outputMeter.level());
}

} // namespace

BlockLoops referenceBlockLoops() { return {referenceBlock<float>, referenceBlock<double>}; }

} // namespace qz
