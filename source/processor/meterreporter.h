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
    // Forgets what was reported: the next non-zero value is always sent.
    void reset();
    // One point at offset 0 per changed value (ids VuIn, VuOut, OverIn,
    // OverOut, Above). changes may be null: then nothing is sent, but the
    // values still count as handled.
    void report(Steinberg::Vst::IParameterChanges* changes, const MeterValues& meters);

private:
    MeterValues last;
};

} // namespace qz
