#pragma once
// Fills a controller's parameter container from the shared parameter table.

#include "public.sdk/source/vst/vstparameters.h"

namespace qz {

// Adds the thirteen parameters in table order, so index i holds id i: range
// parameters as QZRangeParameter / QZExpRangeParameter with the table's
// decimals, toggles as the SDK's plain Parameter with one step.
void addParameterSet(Steinberg::Vst::ParameterContainer& parameters);

} // namespace qz
