#pragma once
// The Reduction meter's measurement, from the gain g the compressor applies
// (before the output gain), in dB. Per sample:
//   held <- max(reduction, pole * held)     reduction = -20 log10 g when g < 1
// so a new reduction shows at once and falls back geometrically (the pole of
// a one-pole smoother of kReductionFallMs: to a ninth in that time); the
// block reports the largest held value, and the largest lift (20 log10 g
// when g > 1: the soft knee below the threshold, ratios below 1) as it is.
//
// max(x, pole * y) is linear in the max-times sense, so a run of samples
// closes in one step:
//   held after m samples = max(pole^m held, max_k reduction[k] pole^(m - 1 - k))
// and the vector loops only keep lane-wise minima of ln g, weighted by the
// powers of the pole from a table, over a piece. A held value
// below kReductionFloorDb counts as none, so the meter comes to rest at
// exactly 0 (about 4 s after a 40 dB reduction ends): dropping it per sample
// or at the end of a run gives the same, since max and the cut commute.

#include <cstdint>

namespace qz {

inline constexpr double kReductionFallMs = 400.0;
inline constexpr double kReductionFloorDb = 1e-9;

struct ReductionFall {
    double pole = 0.0;
    int32_t maxRun = 0;
    // descending[i] = pole^(maxRun - i) for i <= maxRun, then 8 zeros: the
    // weights pole^(m - 1 - k) of a run of m samples start at
    // descending + maxRun - (m - 1) and ascend with k, W lanes to a load.
    const double* descending = nullptr;

    double power(int32_t m) const { return descending[maxRun - m]; } // pole^m, m <= maxRun
};

inline constexpr int32_t reductionTableSize(int32_t maxRun) { return maxRun + 1 + 8; }

// Fills the table (reductionTableSize(maxRun) doubles at `memory`).
ReductionFall makeReductionFall(double* memory, double pole, int32_t maxRun);

// A held reduction below the floor (or -0, or not a number) is none.
inline double heldOrNone(double held) { return held >= kReductionFloorDb ? held : 0.0; }

} // namespace qz
