#pragma once
// Linked RMS detector (30 ms) and the attack/release envelope follower.

#include "onepole.h"

#include <cmath>
#include <cstdint>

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

// The loudest level the detector hears, +200 dBFS: a finite sample beyond it
// counts as this level. Far above any real signal (the curve is exact well
// past +160 dBFS), it bounds the envelope, so one absurd sample can neither
// overflow the expanding ratios' gain nor push the gain into the denormal
// range for the seconds the release would take from there. Non-finite
// samples stay non-finite: the block's end restarts the detector.
inline constexpr double kDetectorCeiling = 1e10;

// The detector's input limited to the ceiling: x itself within it, the
// ceiling beyond it, not a number for infinities and not-a-number.
inline double limitedDetectorInput(double x) {
    return std::fabs(x) <= kDetectorCeiling ? x : (x - x) + kDetectorCeiling;
}

// One sample. srcL and srcR already carry the 1e-18 offset; the larger signed
// value, limited to the ceiling, feeds the detector (its sign drops out in
// the square). The 1e-18 added
// to the mean square keeps it off zero and out of the denormal range.
// Returns the envelope.
//
// Rising above the envelope attacks, falling to or below it releases,
// anything in between keeps the pair chosen before. (Branch-free selections
// were measured slower: with branches the CPU runs ahead of the square root.)
inline double detectorStep(Detector& d, const DetectorCoefficients& c, double srcL, double srcR) {
    const double x = limitedDetectorInput(srcL < srcR ? srcR : srcL);
    d.meanSquare = c.rms.gain * (x * x) + c.rms.pole * d.meanSquare + 1e-18;
    d.previousDetectorLevel = d.detectorLevel;
    d.detectorLevel = std::sqrt(d.meanSquare);
    const double level = d.detectorLevel;
    if (level > d.previousDetectorLevel && level > d.envelope)
        d.envelopeCoef = c.attack;
    else if (level <= d.previousDetectorLevel && level <= d.envelope)
        d.envelopeCoef = c.release;
    d.envelope = d.envelopeCoef.gain * level + d.envelopeCoef.pole * d.envelope;
    return d.envelope;
}

// n samples (1 to 8) of the same detector input x, one at a time exactly as
// detectorStep computes them, with the mean square, level and envelope of
// each sample written out. A constant input drives the recurrences to a
// point where a step changes nothing; from there on every further sample is
// the same and is not computed again. Returns true when the detector is at
// that point for input x. Compiled without fused multiply-add, so the
// values are those of the plain loop bit for bit.
bool constantInputSteps(Detector& d, const DetectorCoefficients& c, double x, int32_t n, double* meanSquares,
                        double* levels, double* envelopes);

} // namespace qz
