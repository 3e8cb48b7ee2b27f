#pragma once
// Sends the meter values to the host as output parameter changes, each only
// when it differs from the value handled at the previous report.

#include "engine/engine.h"

namespace Steinberg::Vst {
class IParameterChanges;
}

namespace qz {

class MeterReporter {
public:
    // Forgets what was reported: the next non-zero value (for Reduction: not
    // 0 dB) is always sent.
    void reset();
    // One point at offset 0 per changed value (ids VuIn, VuOut, OverIn,
    // OverOut, Above, Reduction). changes may be null: then nothing is sent,
    // but the values still count as handled.
    void report(Steinberg::Vst::IParameterChanges* changes, const MeterValues& meters);

private:
    MeterValues last;
    double lastReduction = restingReduction(); // normalized
    static double restingReduction();
};

} // namespace qz
