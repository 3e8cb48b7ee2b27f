/*
 * Turns each block's meter values into output parameter changes. It remembers the last value
 * handled for each meter, so an unchanged meter sends nothing. Reduction is converted to its
 * normalized value before the comparison and is tracked apart in lastReduction, starting at the
 * parameter's default. reset returns every remembered value to its resting one.
 */
#include "meterreporter.h"

#include "parameters/parameterset.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Reduction reads 0 dB when cleared: the parameter's default.
double MeterReporter::restingReduction() { return defaultNormalized(kParameterSet[kReduction]); }

void MeterReporter::reset() {
    last = MeterValues{};
    lastReduction = restingReduction();
}

namespace {
template <typename T>
void sendIfChanged(IParameterChanges* changes, ParamId id, T value, T& lastValue) {
    // The value is recorded as handled even when nothing was sent (changes null, value unchanged
    // or no queue granted). A value first seen with null changes is therefore not sent later.
    if (changes && value != lastValue) {
        int32 queueIndex = 0;
        if (IParamValueQueue* queue = changes->addParameterData(id, queueIndex)) {
            int32 pointIndex = 0;
            // Offset 0: the reading applies from the block's first sample.
            queue->addPoint(0, static_cast<ParamValue>(value), pointIndex);
        }
    }
    lastValue = value;
}
} // namespace

void MeterReporter::report(IParameterChanges* changes, const MeterValues& meters) {
    sendIfChanged(changes, kVuIn, meters.vuIn, last.vuIn);
    sendIfChanged(changes, kVuOut, meters.vuOut, last.vuOut);
    sendIfChanged(changes, kOverIn, meters.overIn, last.overIn);
    sendIfChanged(changes, kOverOut, meters.overOut, last.overOut);
    sendIfChanged(changes, kAbove, meters.above, last.above);
    // Compared in normalized form, so lastReduction and the reset default use the same scale.
    sendIfChanged(changes, kReduction, toNormalized(kParameterSet[kReduction], reductionReading(meters)), lastReduction);
}

} // namespace qz
