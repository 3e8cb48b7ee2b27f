#pragma once
// The meters' smoothers over runs of samples. Within a hold window the peak
// only changes when a larger sample arrives, and while it stays the same
// both smoothers follow it geometrically:
//   v[m] = pole^m v[0] + gain peak (1 + pole + ... + pole^(m - 1)).
// So the block loops count samples while the peak holds and close the run in
// one step when it changes, when the hold window ends, and at the end of a
// piece. v moves monotonically within a run, so whether it went above full
// scale on any sample of the run shows at its first and last sample.

#include "onepole.h"

#include <cstdint>

namespace qz {

struct MeterTables {
    // power[m] = pole^m, sum[m] = 1 + pole + ... + pole^(m - 1), m <= maxRun.
    const double* fastPower = nullptr;
    const double* fastSum = nullptr;
    const double* slowPower = nullptr;
    const double* slowSum = nullptr;
    OnePole fast;
    OnePole slow;
    int32_t maxRun = 0;
};

// Fills the four tables (4 * (maxRun + 1) doubles at `memory`).
MeterTables makeMeterTables(double* memory, const OnePole& fast, const OnePole& slow, int32_t maxRun);

struct MeterRun {
    double peak = 0.0;
    double fast = 0.0; // the smoothers at the start of the run
    double slow = 0.0;

    // Advances the smoothers over a run of `length` samples under `peak`
    // (at most the tables' maxRun). Returns whether either went above 1 on
    // a sample of the run.
    bool close(const MeterTables& t, int32_t length) {
        if (length <= 0)
            return false;
        const double fast1 = t.fast.pole * fast + t.fast.gain * peak;
        const double slow1 = t.slow.pole * slow + t.slow.gain * peak;
        fast = t.fastPower[length] * fast + t.fast.gain * peak * t.fastSum[length];
        slow = t.slowPower[length] * slow + t.slow.gain * peak * t.slowSum[length];
        return fast1 > 1.0 || slow1 > 1.0 || fast > 1.0 || slow > 1.0;
    }
};

} // namespace qz
