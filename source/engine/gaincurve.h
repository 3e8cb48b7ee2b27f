#pragma once
// The static curve of the gain computer. The gain is always (e / theta)^E:
// E = slope - 1 above the threshold for the hard knee; for the soft knee E is
// the local slope of a clamped cubic spline minus one, a quadratic in the
// envelope's level in dB, from 20 dB below the threshold up. Above the
// spline's last knot the exponent keeps its value there: the spline ends on
// the compressed line with the ratio's slope, so hotter levels follow the
// hard knee's law (the quadratic carried on would turn upward and amplify).

#include <cstdint>

namespace qz {

// The level of the soft knee's last spline knot, in dB: the polynomial's
// argument is limited to it.
inline constexpr double kSoftKneeTopDb = 30.0;

struct GainCurve {
    double hardExponent = 0.0;
    double kneeLowLinear = 0.0;  // at or below: unity gain
    double kneeHighLinear = 0.0; // above: the upper polynomial
    double kneeMiddle[3] = {};   // e0, e1, e2 of E = (x e2 + e1) x + e0
    double kneeUpper[3] = {};
};

// Updates the fields of the knee in force (kneeMode 1: soft, else hard) for
// the threshold thresholdDb (-40 to 0 dB) and slope = 1 / ratio.
void prepareGainCurve(GainCurve& curve, double thresholdDb, double slope, int32_t kneeMode);
// The soft knee's parts on their own, for a change of one of the two: the
// exponent polynomials depend on both, the region boundaries on the
// threshold only (given as its linear value, 10^(thresholdDb / 20)).
void prepareSoftKneePolynomials(GainCurve& curve, double thresholdDb, double slope);
void prepareSoftKneeBounds(GainCurve& curve, double thresholdLinear);

// The gain computer's above-threshold indication for one sample: the hard
// knee compares with the gliding threshold, the soft knee's middle region
// with the target.
bool isAboveThreshold(double envelope, double smoothedThreshold, double thresholdLinear, const GainCurve& curve,
                      bool softKnee);

// The gain for one sample as the rules write it, (e / theta)^E with
// std::pow, for the plain reference loop. reciprocal = 1 / theta.
double referenceGain(double envelope, double smoothedThreshold, double reciprocal, const GainCurve& curve,
                     bool softKnee);

} // namespace qz
