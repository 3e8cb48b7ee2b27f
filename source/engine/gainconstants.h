#pragma once
// What the vector loops' gain computer (vectorloop.inc) reads of the curve.

#include "gaincurve.h"

namespace qz {

// The curve as the vector loops read it.
struct GainConstants {
    double hardExponent = 0.0;
    double kneeLow = 0.0;
    double kneeHigh = 0.0;
    double middle[3] = {};
    double upper[3] = {};

    static GainConstants of(const GainCurve& c) {
        GainConstants g;
        g.hardExponent = c.hardExponent;
        g.kneeLow = c.kneeLowLinear;
        g.kneeHigh = c.kneeHighLinear;
        for (int i = 0; i < 3; ++i) {
            g.middle[i] = c.kneeMiddle[i];
            g.upper[i] = c.kneeUpper[i];
        }
        return g;
    }
};

inline constexpr double kDbPerNeper = 8.6858896380650365530; // 20 / ln 10: 20 log10(e) = ln(e) * this

} // namespace qz
