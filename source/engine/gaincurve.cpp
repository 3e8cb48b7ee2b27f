#include "gaincurve.h"

#include <algorithm>
#include <cmath>

namespace qz {

void prepareGainCurve(GainCurve& curve, double thresholdDb, double slope, int32_t kneeMode) {
    if (kneeMode != 1) {
        curve.hardExponent = slope - 1.0;
        return;
    }
    prepareSoftKneePolynomials(curve, thresholdDb, slope);
    prepareSoftKneeBounds(curve, std::pow(10.0, thresholdDb * 0.05));
}

void prepareSoftKneePolynomials(GainCurve& curve, double thresholdDb, double slope) {
    // The clamped cubic spline through the knots (-70, -70), (T - 20, T - 20)
    // on the unity line and (T + 20, T + 20 s), (30, T + (30 - T) s) on the
    // compressed line through (T, T), with slope 1 at the first knot and s at
    // the last. Its second derivatives M0..M3 solve the tridiagonal system
    //   2 h0 M0 + h0 M1                 = 6 (d0 - 1)
    //   h0 M0 + 2 (h0 + h1) M1 + h1 M2  = 6 (d1 - d0)
    //   h1 M1 + 2 (h1 + h2) M2 + h2 M3  = 6 (d2 - d1)
    //   h2 M2 + 2 h2 M3                 = 6 (s - d2)
    // with the knot spacings h0 = T + 50, h1 = 40, h2 = 10 - T and the chord
    // slopes d0 = 1, d1 = (1 + s) / 2, d2 = s. So M0 = -M1 / 2, M3 = -M2 / 2,
    // and M1, M2 solve a two-by-two system with both right sides 3 (s - 1),
    // in closed form (the general solver needs a division per knot, and the
    // curve is prepared at every parameter change).
    const double T = thresholdDb;
    const double s = slope;
    const double h0 = T + 50.0;
    const double h2 = 10.0 - T;
    const double a = 1.5 * h0 + 80.0; // (2 (h0 + h1) - h0 / 2), h1 = 40
    const double b = 80.0 + 1.5 * h2;
    const double rhs = 3.0 * (s - 1.0) / (a * b - 1600.0);
    const double m1 = rhs * (b - 40.0);
    const double m2 = rhs * (a - 40.0);
    const double m3 = -0.5 * m2;

    // The slope of the spline on a segment [x0, x1] with end values y0, y1 and
    // second derivatives p, q, expanded in powers of x: c0 + c1 x + c2 x^2.
    // Stored with c0 - 1: the polynomial gives the exponent E directly.
    const auto slopeOf = [](double x0, double x1, double y0, double y1, double p, double q, double* e) {
        const double inverse = 1.0 / (x1 - x0);
        e[2] = (q - p) * 0.5 * inverse;
        e[1] = (x1 * p - x0 * q) * inverse;
        e[0] = ((2.0 * x1 * x1 - x0 * x0 + 2.0 * x0 * x1) * p + (x1 * x1 - 2.0 * x0 * x0 - 2.0 * x0 * x1) * q +
                6.0 * (y0 - y1)) *
                   (-1.0 / 6.0) * inverse -
               1.0;
    };
    slopeOf(T - 20.0, T + 20.0, T - 20.0, (T + 20.0) * s + (1.0 - s) * T, m1, m2, curve.kneeMiddle);
    slopeOf(T + 20.0, 30.0, (T + 20.0) * s + (1.0 - s) * T, 30.0 * s + (1.0 - s) * T, m2, m3, curve.kneeUpper);
}

namespace {
// 3 dB as a factor, once: the bounds are prepared per block under automation.
const double kThreeDb = std::pow(10.0, 3.0 * 0.05);
} // namespace

void prepareSoftKneeBounds(GainCurve& curve, double thresholdLinear) {
    // The middle region starts 20 dB below the threshold; the upper one 3 dB
    // above it, not at the knot. As factors of the threshold's linear value,
    // not two more pow calls per change (within a unit or two in the last
    // place of them: an envelope that close to a boundary is a matter of
    // rounding either way).
    curve.kneeLowLinear = thresholdLinear * 0.1;
    curve.kneeHighLinear = thresholdLinear * kThreeDb;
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
        const double x = std::min(20.0 * std::log10(e), kSoftKneeTopDb);
        return std::pow(u, (x * k[2] + k[1]) * x + k[0]);
    }
    return e > smoothedThreshold ? std::pow(u, curve.hardExponent) : 1.0;
}

} // namespace qz
