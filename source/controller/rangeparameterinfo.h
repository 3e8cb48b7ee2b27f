#pragma once
// The descriptor fields both range parameter classes set in their
// constructors: no short title, no steps, the root unit.

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace qz {

// title and units are cut at 127 code units; null units leave them empty.
// The default value is left to the caller's own mapping.
void fillRangeParameterInfo(Steinberg::Vst::ParameterInfo& info, const Steinberg::Vst::TChar* title,
                            Steinberg::Vst::ParamID id, const Steinberg::Vst::TChar* units,
                            Steinberg::int32 flags);

} // namespace qz
