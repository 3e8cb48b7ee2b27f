/*
 * A stereo RMS compressor with a fixed delay line, run one sample at a time. applyParameters turns
 * the normalized values into times, a slope and the static curve; setActive(true) sizes the delay
 * line, computes every pole from sampleRate and then primes the parameters. processBlock runs
 * smoothing, delay, detector, envelope, gain computer, output and meters per sample, in that
 * order. Callers set sampleRate and values before setActive(true), and call applyParameters after
 * any later change to values. All state sits in public fields, so tests read the meters straight
 * off the object after each block.
 */
#pragma once
#include <cstdlib>
// The engine written out plainly, one sample at a time, exactly in the order
// the design describes it: 64-bit arithmetic, std::log10 and std::pow, the
// meters measured on every sample. It shares no code with qz::Engine; the
// tests hold the fast production loops against it and the benchmarks measure
// them against it. It takes its parameter values as given (no limiting).

#include "parameters/parametervalues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <vector>

namespace qz::test {

class LiteralEngine {
public:
    // One-pole step y = gain * x + pole * y; with gain = 1 - pole a constant input is reached at
    // unit gain, {1, 0} follows the input at once, and {0, 0} forces y to zero.
    struct Pole {
        double gain = 0.0;
        double pole = 0.0;
    };

    static double onePoleCoefficient(double timeMs, double sampleRate) {
        // The coefficient nears 1 as the time or the rate grows: at 50 ms and 48000 Hz the
        // exponent is -2.2 * 1000 / (48000 * 50) ≈ -0.000917, giving about 0.999084.
        return std::exp(-2.2 / sampleRate * 1000.0 / timeMs);
    }
    static Pole pole(double timeMs, double sampleRate) {
        const double p = onePoleCoefficient(timeMs, sampleRate);
        return {1.0 - p, p};
    }

    // Arrays indexed 1 to n, as written.
    static void splineSecondDerivatives(const double* x, const double* y, int n, double yp1, double ypn,
                                        double* y2) {
        // u holds the forward-elimination terms for indices 1 to n - 1, so n can be at most 8.
        double u[8] = {};
        // A start slope above 9.9e29 sets a zero second derivative at the first knot instead of a
        // given slope; prepareCurve passes 1.0, a fixed unit slope.
        if (yp1 > 9.9e29) {
            y2[1] = 0.0;
            u[1] = 0.0;
        } else {
            y2[1] = -0.5;
            u[1] = (3.0 / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
        }
        // Forward elimination of the tridiagonal system, one interior knot at a time; y2
        // temporarily holds the elimination factors.
        for (int i = 2; i <= n - 1; ++i) {
            const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const double p = sig * y2[i - 1] + 2.0;
            y2[i] = (sig - 1.0) / p;
            const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
        }
        double qn, un;
        // The end condition works the same way; prepareCurve passes the slope s, so the curve
        // leaves its last knot at the compressed slope.
        if (ypn > 9.9e29) {
            qn = 0.0;
            un = 0.0;
        } else {
            qn = 0.5;
            un = (3.0 / (x[n] - x[n - 1])) * (ypn - (y[n] - y[n - 1]) / (x[n] - x[n - 1]));
        }
        y2[n] = (un - qn * u[n - 1]) / (qn * y2[n - 1] + 1.0);
        // Back substitution turns the factors in y2 into the second derivatives, from knot n - 1
        // down to 1.
        for (int k = n - 1; k >= 1; --k)
            y2[k] = y2[k] * y2[k + 1] + u[k];
    }

    // c[i][0..2] for segments i = 1 to n - 1.
    static void splineSlopeCoefficients(const double* x, const double* y, const double* y2, int n,
                                        double (*c)[3]) {
        // Each row is the derivative of the cubic on segment i, written as c[2] x² + c[1] x + c[0]
        // in absolute x; it is exact only between x[i] and x[i + 1].
        for (int i = 1; i <= n - 1; ++i) {
            const double x0 = x[i], x1 = x[i + 1], h = x1 - x0, a = y2[i], b = y2[i + 1];
            c[i][2] = (b - a) * 0.5 / h;
            c[i][1] = (x1 * a - x0 * b) / h;
            c[i][0] = ((2.0 * x1 * x1 - x0 * x0 + 2.0 * x0 * x1) * a + (x1 * x1 - 2.0 * x0 * x0 - 2.0 * x0 * x1) * b +
                       6.0 * (y[i] - y[i + 1])) *
                      (-1.0 / 6.0) / h;
        }
    }

    // --- initialization ---
    double sampleRate = 44100.0;
    // Values before the first setActive; setActive recomputes both from sampleRate, always with
    // delaySamples = delayLength - 1.
    int32_t delayLength = 221;
    int32_t delaySamples = 220;
    int32_t writeIndex = 0;
    std::vector<double> delayLeft, delayRight;
    double lookAheadMs = 5.0, rmsTimeMs = 30.0, holdWindowMs = 30.0, meterFastMs = 50.0, meterSlowMs = 500.0,
           smoothingTimeMs = 50.0, reductionFallMs = 400.0;

    // meanSquare feeds the RMS detector; previousDetectorLevel lets each sample tell whether the
    // detector is rising, which picks attack or release.
    double meanSquare = 0.0, detectorLevel = 0.0, previousDetectorLevel = 0.0, envelope = 0.0;
    // envelopeCoef holds whichever of attackCoef and releaseCoef was chosen last; the other poles
    // come straight from their times.
    Pole envelopeCoef, smoothingCoef, meterFastCoef, meterSlowCoef, rmsCoef, attackCoef, releaseCoef, reductionFallCoef;
    // These glide toward thresholdLinear and outputGainLinear through smoothingCoef, one step per
    // sample.
    double smoothedThreshold = 0.0, smoothedOutputGain = 0.0;
    // holdCounter counts samples since the meter peaks were last cleared; holdWindowSamples is the
    // limit.
    int32_t holdCounter = 0, holdWindowSamples = 0;
    // The peaks are held over the hold window; the fast and slow values follow the held peaks, not
    // the raw samples.
    double inputPeak = 0.0, outputPeak = 0.0, inputFast = 0.0, inputSlow = 0.0, outputFast = 0.0, outputSlow = 0.0;
    double vuIn = 0.0, vuOut = 0.0;
    bool overIn = false, overOut = false, above = false;
    // aboveNow is the current sample's flag; above copies it, so after a block it tells only the
    // last sample's state.
    bool aboveNow = false;
    // Reduction meter: the held reduction (dB, falling back with the pole),
    // and the block's largest held reduction and largest lift (dB).
    double heldReduction = 0.0, reductionDb = 0.0, liftDb = 0.0;

    // settings
    ParameterValues values;
    double attackMs = 0.0, releaseMs = 0.0, thresholdLinear = 0.0, outputGainLinear = 0.0, slope = 0.0;
    // A value of 1 selects the soft knee; any other value gives the hard knee.
    int32_t kneeMode = 0;
    bool lookAheadOn = false;
    // hardExponent is written only for the hard knee and the knee fields only for the soft knee;
    // each stays stale while the other mode is in use.
    double hardExponent = 0.0, kneeLowLinear = 0.0, kneeHighLinear = 0.0;
    double kneeMiddle[3] = {}, kneeUpper[3] = {};

    // Maps the normalized values: attack 0 to 200 ms, output gain -20 to +20 dB, threshold -40 to
    // 0 dB, slope 1.25 at ratio 0 falling as the ratio rises. Without prime the smoothed threshold
    // and gain glide from where they stand instead of jumping.
    void applyParameters(bool prime) {
        attackMs = 200.0 * values.attack;
        releaseMs = 50.0 * std::exp(values.release * 4.605170185988092);
        const double G = 40.0 * values.outputGain - 20.0;
        slope = 1.25 / std::exp(values.ratio * 3.218875824868201);
        kneeMode = values.softKnee;
        lookAheadOn = values.lookAhead;
        const double T = 40.0 * values.threshold - 40.0;
        rmsCoef = pole(rmsTimeMs, sampleRate);
        // A zero attack gives Pole{1, 0}: whenever attack is chosen the envelope takes the
        // detector level at once.
        attackCoef = attackMs == 0.0 ? Pole{1.0, 0.0} : pole(attackMs, sampleRate);
        releaseCoef = pole(releaseMs, sampleRate);
        // prepareCurve reads slope and kneeMode, so both must already be set here.
        prepareCurve(T);
        outputGainLinear = std::pow(10.0, G * 0.05);
        thresholdLinear = std::pow(10.0, T * 0.05);
        if (prime) {
            smoothedOutputGain = outputGainLinear;
            smoothedThreshold = thresholdLinear;
        }
    }

    // Hard-knee example: slope 0.25 gives exponent -0.75, so an envelope 10 dB over the threshold
    // yields -7.5 dB.
    void prepareCurve(double T) {
        if (kneeMode != 1) {
            hardExponent = slope - 1.0;
            return;
        }
        const double s = slope;
        const double low = T - 20.0, high = T + 3.0;
        // Knots are 1-based, index 0 unused: the identity line at -70 and T - 20 dB, then the line
        // of slope s through (T, T) at T + 20 and at +30 dB.
        double x[5] = {0.0, -70.0, T - 20.0, T + 20.0, 30.0};
        double y[5] = {0.0, -70.0, T - 20.0, (T + 20.0) * s + (1.0 - s) * T, 30.0 * s + (1.0 - s) * T};
        double y2[5] = {};
        splineSecondDerivatives(x, y, 4, 1.0, s, y2);
        double c[4][3] = {};
        splineSlopeCoefficients(x, y, y2, 4, c);
        // Subtracting 1 turns the output slope into a gain exponent: g = (e / threshold)^E is a
        // gain of E * (x - T) dB.
        kneeMiddle[0] = c[2][0] - 1.0;
        kneeMiddle[1] = c[2][1];
        kneeMiddle[2] = c[2][2];
        // The upper row comes from the segment T + 20 to +30 dB but serves every level above T + 3
        // dB (kneeHighLinear), so from T + 3 to T + 20 it is evaluated outside that segment; the
        // gain changes in a step at T + 3 dB.
        kneeUpper[0] = c[3][0] - 1.0;
        kneeUpper[1] = c[3][1];
        kneeUpper[2] = c[3][2];
        // With T = -20 the soft region spans -40 dB (0.01) to -17 dB.
        kneeLowLinear = std::pow(10.0, low * 0.05);
        kneeHighLinear = std::pow(10.0, high * 0.05);
    }

    // Activation clears detector, envelope and delay state; the order matters, because the delay
    // length and the poles come from sampleRate and applyParameters comes last.
    void setActive(bool state) {
        if (state) {
            aboveNow = false;
            detectorLevel = previousDetectorLevel = 0.0;
            writeIndex = 0;
            holdCounter = 0;
            envelopeCoef = {0.0, 0.0};
            envelope = 0.0;
            meanSquare = 0.0;
            // Five milliseconds rounded: 48000 Hz gives 240.5, truncated to 240 slots and 239
            // samples of delay; 44100 Hz gives 221 slots and 220 samples.
            delayLength = static_cast<int32_t>(lookAheadMs * 0.001 * sampleRate + 0.5);
            delaySamples = delayLength - 1;
            delayLeft.assign(static_cast<size_t>(delayLength), 0.0);
            delayRight.assign(static_cast<size_t>(delayLength), 0.0);
            writeIndex = 0;
            // 30 ms at 48000 Hz is 1440 samples.
            holdWindowSamples = static_cast<int32_t>(holdWindowMs * 0.001 * sampleRate + 0.5);
            meterFastCoef = pole(meterFastMs, sampleRate);
            meterSlowCoef = pole(meterSlowMs, sampleRate);
            smoothingCoef = pole(smoothingTimeMs, sampleRate);
            reductionFallCoef = pole(reductionFallMs, sampleRate);
            heldReduction = 0.0;
            // Priming starts the smoothed threshold and gain at their targets, so no glide runs
            // after activation.
            applyParameters(true);
        } else {
            // processBlock indexes the delay line, so it must not run again until setActive(true).
            delayLeft.clear();
            delayRight.clear();
        }
        vuIn = vuOut = 0.0;
        overIn = overOut = above = false;
        reductionDb = liftDb = 0.0;
    }

    template <typename Sample>
    void processBlock(const Sample* const* in, Sample* const* out, int32_t numSamples) {
        // The meter outputs describe one block only: they restart here and are rebuilt sample by
        // sample.
        vuIn = vuOut = 0.0;
        overIn = overOut = above = false;
        reductionDb = liftDb = 0.0;
        const Sample* inL = in[0];
        const Sample* inR = in[1];
        Sample* outL = out[0];
        Sample* outR = out[1];
        for (int32_t i = 0; i < numSamples; ++i) {
            // 1. parameter smoothing
            smoothedThreshold = smoothingCoef.gain * thresholdLinear + smoothingCoef.pole * smoothedThreshold;
            smoothedOutputGain = smoothingCoef.gain * outputGainLinear + smoothingCoef.pole * smoothedOutputGain;
            const double rec = 1.0 / smoothedThreshold;
            // 2. delay line
            const double l = static_cast<double>(inL[i]) + 1e-18;
            const double r = static_cast<double>(inR[i]) + 1e-18;
            const int32_t w = writeIndex;
            delayLeft[w] = l;
            delayRight[w] = r;
            // Because delayLength = delaySamples + 1, k is the slot after w, written delaySamples
            // samples ago: at 48000 Hz the sample stored at index 0 is read when w reaches 239.
            // With delaySamples 0, k equals w and the sample just written comes straight out.
            int32_t k = w - delaySamples;
            if (k < 0)
                k += delayLength;
            const double dl = delayLeft[k];
            const double dr = delayRight[k];
            // Look-ahead changes only what the detector hears; the output always uses the delayed
            // samples.
            const double srcL = lookAheadOn ? l : dl;
            const double srcR = lookAheadOn ? r : dr;
            writeIndex = w + 1 == delayLength ? 0 : w + 1;
            // 3. detector and envelope
            // Finite levels beyond +200 dBFS reach the detector as +200 dBFS.
            double d = std::max(srcL, srcR);
            if (std::isfinite(d) && std::fabs(d) > 1e10)
                d = 1e10;
            else if (!std::isfinite(d))
                d = std::numeric_limits<double>::quiet_NaN();
            // A NaN from the branch above stays in meanSquare for good; the added 1e-18 keeps the
            // mean square from reaching zero.
            meanSquare = rmsCoef.gain * (d * d) + rmsCoef.pole * meanSquare + 1e-18;
            previousDetectorLevel = detectorLevel;
            detectorLevel = std::sqrt(meanSquare);
            // Attack needs the detector rising and above the envelope, release needs it not rising
            // and not above; in any other case the previous coefficient is kept.
            if (detectorLevel > previousDetectorLevel && detectorLevel > envelope)
                envelopeCoef = attackCoef;
            else if (detectorLevel <= previousDetectorLevel && detectorLevel <= envelope)
                envelopeCoef = releaseCoef;
            envelope = envelopeCoef.gain * detectorLevel + envelopeCoef.pole * envelope;
            // 4. gain computer
            const double e = envelope;
            const double u = e * rec;
            double g;
            if (kneeMode == 1) {
                // The soft-knee boundaries come from the target threshold, while u uses the
                // smoothed one.
                if (e <= kneeLowLinear) {
                    g = 1.0;
                    aboveNow = false;
                } else if (e <= kneeHighLinear) {
                    const double x = 20.0 * std::log10(e);
                    const double E = (x * kneeMiddle[2] + kneeMiddle[1]) * x + kneeMiddle[0];
                    g = std::pow(u, E);
                    // The soft flag compares against the target threshold thresholdLinear.
                    aboveNow = e >= thresholdLinear;
                } else {
                    // Past the last knot (+30 dB) the exponent keeps its value there.
                    const double x = std::min(20.0 * std::log10(e), 30.0);
                    const double E = (x * kneeUpper[2] + kneeUpper[1]) * x + kneeUpper[0];
                    g = std::pow(u, E);
                    aboveNow = true;
                }
            } else if (e > smoothedThreshold) {
                g = std::pow(u, hardExponent);
                aboveNow = true;
            } else {
                g = 1.0;
                aboveNow = false;
            }
            // 5. output samples
            const double left = smoothedOutputGain * (dl * g);
            const double right = smoothedOutputGain * (dr * g);
            // 6. meters
            const double p = std::fabs(std::max(r, l));
            if (p > inputPeak)
                inputPeak = p;
            inputFast = meterFastCoef.pole * inputFast + meterFastCoef.gain * inputPeak;
            inputSlow = meterSlowCoef.pole * inputSlow + meterSlowCoef.gain * inputPeak;
            // A NaN or zero level fails the >= test and reads as -60 dB; vu then maps -60 dB to 0,
            // -30 dB to 0.5 and 0 dB to 1.
            double L = 20.0 * std::log10(std::max(inputSlow, inputFast));
            if (!(L >= -60.0))
                L = -60.0;
            if (L > 0.0) {
                overIn = true;
                L = 0.0;
            }
            above = aboveNow;
            vuIn = L * 0.016666666666666666 + 1.0;
            const double q = std::fabs(std::max(right, left));
            if (q > outputPeak)
                outputPeak = q;
            outputFast = meterFastCoef.pole * outputFast + meterFastCoef.gain * outputPeak;
            outputSlow = meterSlowCoef.pole * outputSlow + meterSlowCoef.gain * outputPeak;
            double Lout = 20.0 * std::log10(std::max(outputSlow, outputFast));
            if (!(Lout >= -60.0))
                Lout = -60.0;
            if (Lout > 0.0) {
                overOut = true;
                Lout = 0.0;
            }
            // The counter is incremented before the test, so the peaks clear every
            // holdWindowSamples + 1 samples, 1441 at 48000 Hz.
            holdCounter = holdCounter + 1;
            vuOut = Lout * 0.016666666666666666 + 1.0;
            if (holdCounter > holdWindowSamples) {
                holdCounter = 0;
                inputPeak = 0.0;
                outputPeak = 0.0;
            }
            // 6b. reduction meter: gain in dB; a reduction (below 0 dB) is held
            // and falls back, values under 1e-9 dB count as none; a lift is
            // taken as it is.
            const double G = 20.0 * std::log10(g);
            // The held value decays by the pole before the new reduction is compared with it.
            heldReduction = reductionFallCoef.pole * heldReduction;
            if (-G > heldReduction)
                heldReduction = -G;
            // NaN also lands here and reads as no reduction.
            if (!(heldReduction >= 1e-9))
                heldReduction = 0.0;
            if (heldReduction > reductionDb)
                reductionDb = heldReduction;
            if (G > liftDb)
                liftDb = G;
            // 7. write
            outL[i] = static_cast<Sample>(left);
            outR[i] = static_cast<Sample>(right);
        }
    }

    // The transcription has no key input: only null is accepted.
    void processBlock32(const float* const* in, float* const* out, int32_t n, const float* const* key = nullptr) {
        // A key would mean a detector input this loop does not read, so the process stops instead.
        if (key)
            std::abort();
        processBlock(in, out, n);
    }
    void processBlock64(const double* const* in, double* const* out, int32_t n, const double* const* key = nullptr) {
        if (key)
            std::abort();
        processBlock(in, out, n);
    }
};

} // namespace qz::test
