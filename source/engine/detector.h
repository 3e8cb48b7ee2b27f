#pragma once
// Linked RMS detector (30 ms) and the attack/release envelope follower.

#include "onepole.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

struct Detector {
    double meanSquare = 0.0;
    double detectorLevel = 0.0;
    double previousDetectorLevel = 0.0;
    double envelope = 0.0;
    OnePole envelopeCoef; // {0, 0} after a reset, so the first sample attacks

    void reset() { *this = Detector{}; }
    bool isFinite() const {
        return std::isfinite(meanSquare) && std::isfinite(detectorLevel) && std::isfinite(previousDetectorLevel) &&
               std::isfinite(envelope);
    }
};

struct DetectorCoefficients {
    OnePole rms;
    OnePole attack;
    OnePole release;
};

// One sample. srcL and srcR already carry the 1e-18 offset; the larger signed
// value feeds the detector (its sign drops out in the square). The 1e-18 added
// to the mean square keeps it off zero and out of the denormal range.
// Returns the envelope.
//
// Rising above the envelope attacks, falling to or below it releases,
// anything in between keeps the pair chosen before. The choice depends on
// the previous envelope, so a branch on it would sit in the loop's longest
// dependency chain and mispredict on noisy signals: the three candidate
// envelopes are computed (each exactly as written) and one is picked with
// bit masks.
inline double detectorStep(Detector& d, const DetectorCoefficients& c, double srcL, double srcR) {
    const double x = srcL < srcR ? srcR : srcL;
    d.meanSquare = c.rms.gain * (x * x) + c.rms.pole * d.meanSquare + 1e-18;
    d.previousDetectorLevel = d.detectorLevel;
    d.detectorLevel = std::sqrt(d.meanSquare);
    const double level = d.detectorLevel;
    const double env = d.envelope;
    const OnePole kept = d.envelopeCoef;
#if defined(__SSE2__)
    const __m128d lv = _mm_set_sd(level);
    const __m128d pv = _mm_set_sd(d.previousDetectorLevel);
    const __m128d ev = _mm_set_sd(env);
    const __m128d attack = _mm_and_pd(_mm_cmpgt_sd(lv, pv), _mm_cmpgt_sd(lv, ev));
    const __m128d release = _mm_and_pd(_mm_cmple_sd(lv, pv), _mm_cmple_sd(lv, ev));
    const auto pick = [&](double a, double r, double k) {
        const __m128d ar = _mm_or_pd(_mm_and_pd(attack, _mm_set_sd(a)), _mm_andnot_pd(attack, _mm_set_sd(r)));
        const __m128d choice = _mm_or_pd(attack, release);
        return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(choice, ar), _mm_andnot_pd(choice, _mm_set_sd(k))));
    };
    d.envelope = pick(c.attack.gain * level + c.attack.pole * env, c.release.gain * level + c.release.pole * env,
                      kept.gain * level + kept.pole * env);
    d.envelopeCoef.gain = pick(c.attack.gain, c.release.gain, kept.gain);
    d.envelopeCoef.pole = pick(c.attack.pole, c.release.pole, kept.pole);
#else
    const bool attack = level > d.previousDetectorLevel && level > env;
    const bool release = level <= d.previousDetectorLevel && level <= env;
    d.envelopeCoef = attack ? c.attack : (release ? c.release : kept);
    d.envelope = d.envelopeCoef.gain * level + d.envelopeCoef.pole * env;
#endif
    return d.envelope;
}

} // namespace qz
