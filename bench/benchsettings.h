#pragma once
// Compressor settings the engine benchmarks run: their parameter values and,
// for the synthetic signal, its amplitude.
#include "engine/engine.h"
#include "parameters/parameterset.h"

namespace qzbench {

struct Setting {
    const char* name;
    double attackMs, releaseMs, thresholdDb, ratio;
    bool softKnee, lookAhead;
    double amplitude; // of the synthetic signal: a sine with a little noise

    qz::ParameterValues values() const {
        qz::ParameterValues v;
        v.attack = qz::toNormalized(qz::kParameterSet[qz::kAttack], attackMs);
        v.release = qz::toNormalized(qz::kParameterSet[qz::kRelease], releaseMs);
        v.threshold = qz::toNormalized(qz::kParameterSet[qz::kThreshold], thresholdDb);
        v.ratio = qz::toNormalized(qz::kParameterSet[qz::kRatio], ratio);
        v.softKnee = softKnee ? 1 : 0;
        v.lookAhead = lookAhead;
        return v;
    }
};

// The whole-bundle benchmark's settings (peerbench.cpp), on its test signal.
inline constexpr Setting kTestSignalSettings[] = {
    {"SoftKneeLookAhead10ms", 10.0, 100.0, -20.0, 4.0, true, true, 0.0},
    {"HardKnee10ms", 10.0, 100.0, -20.0, 4.0, false, false, 0.0},
    {"HardKneeLookAhead0.1ms", 0.1, 100.0, -20.0, 4.0, false, true, 0.0},
    {"SoftKnee0.1ms", 0.1, 100.0, -20.0, 4.0, true, false, 0.0},
    {"BelowThreshold", 10.0, 100.0, 0.0, 4.0, false, false, 0.0},
    {"Defaults", 100.0, 500.0, -20.0, 4.0, false, false, 0.0},
};

} // namespace qzbench
