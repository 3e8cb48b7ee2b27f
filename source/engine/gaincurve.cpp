#include "gaincurve.h"

#include "spline.h"

#include <cmath>

namespace qz {

void prepareGainCurve(GainCurve& curve, double thresholdDb, double slope, int32_t kneeMode) {
    if (kneeMode != 1) {
        curve.hardExponent = slope - 1.0;
        return;
    }
    const double T = thresholdDb;
    const double s = slope;
    // Two knots on the unity line, two on the compressed line through (T, T);
    // the ends are clamped to the slopes of those lines.
    const double x[4] = {-70.0, T - 20.0, T + 20.0, 30.0};
    const double y[4] = {-70.0, T - 20.0, (T + 20.0) * s + (1.0 - s) * T, 30.0 * s + (1.0 - s) * T};
    double y2[4] = {};
    splineSecondDerivatives(x, y, 4, 1.0, s, y2);
    double c[3][3] = {};
    splineSlopeCoefficients(x, y, y2, 4, c);
    // Stored minus one: the polynomial gives the exponent directly.
    curve.kneeMiddle[0] = c[1][0] - 1.0;
    curve.kneeMiddle[1] = c[1][1];
    curve.kneeMiddle[2] = c[1][2];
    curve.kneeUpper[0] = c[2][0] - 1.0;
    curve.kneeUpper[1] = c[2][1];
    curve.kneeUpper[2] = c[2][2];
    // The upper region starts 3 dB above the threshold, not at the knot.
    curve.kneeLowLinear = std::pow(10.0, (T - 20.0) * 0.05);
    curve.kneeHighLinear = std::pow(10.0, (T + 3.0) * 0.05);
}

bool isAboveThreshold(double envelope, double smoothedThreshold, double thresholdLinear, const GainCurve& curve,
                      bool softKnee) {
    if (!softKnee)
        return envelope > smoothedThreshold;
    if (envelope <= curve.kneeLowLinear)
        return false;
    if (envelope <= curve.kneeHighLinear)
        return envelope >= thresholdLinear; // the target, not the gliding threshold
    return true;
}

double referenceGain(double envelope, double smoothedThreshold, double reciprocal, const GainCurve& curve,
                     bool softKnee) {
    const double e = envelope;
    const double u = e * reciprocal;
    if (softKnee) {
        if (e <= curve.kneeLowLinear)
            return 1.0;
        const double* k = e <= curve.kneeHighLinear ? curve.kneeMiddle : curve.kneeUpper;
        const double x = 20.0 * std::log10(e);
        return std::pow(u, (x * k[2] + k[1]) * x + k[0]);
    }
    return e > smoothedThreshold ? std::pow(u, curve.hardExponent) : 1.0;
}

} // namespace qz
