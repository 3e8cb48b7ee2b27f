#pragma once
// The meters' per-sample measurement: peak hold over 30 ms, a fast (50 ms)
// and a slow (500 ms) smoother of each peak, levels in dB scaled to 0..1.
// The block loops only need the levels at the end of a block and whether the
// larger smoother went above full scale (20 log10 x > 0 is exactly x > 1),
// so no logarithm runs per sample.

#include "onepole.h"

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

struct PeakMeter {
    double peak = 0.0;
    double fast = 0.0;
    double slow = 0.0;

    // One sample of magnitude; returns the larger smoother.
    double step(double magnitude, const OnePole& fastCoef, const OnePole& slowCoef) {
        if (magnitude > peak)
            peak = magnitude;
        fast = fastCoef.pole * fast + fastCoef.gain * peak;
        slow = slowCoef.pole * slow + slowCoef.gain * peak;
        return slow < fast ? fast : slow;
    }
    double level() const { return slow < fast ? fast : slow; }
    bool isFinite() const { return std::isfinite(peak) && std::isfinite(fast) && std::isfinite(slow); }
};

// The larger signed value, r < l ? l : r: what maxsd computes (also for
// not-a-number), written so the compiler cannot turn it into a branch.
inline double largerOf(double l, double r) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(l), _mm_set_sd(r)));
#else
    return r < l ? l : r;
#endif
}

// The larger signed value's magnitude (left -0.9, right 0.1 gives 0.1).
inline double meterMagnitude(double left, double right) { return std::fabs(largerOf(left, right)); }

// 1 + L / 60 with L = 20 log10(level) clamped to -60 .. 0 dB (NaN gives 0).
inline double meterValue(double level) {
    double dB = 20.0 * std::log10(level);
    if (!(dB >= -60.0))
        dB = -60.0;
    if (dB > 0.0)
        dB = 0.0;
    return dB * 0.016666666666666666 + 1.0;
}

} // namespace qz
