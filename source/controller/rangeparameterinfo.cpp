/*
 * Fills the descriptor fields shared by both range parameter classes: the title and units texts,
 * flags, id, no steps and the root unit.
 */
#include "rangeparameterinfo.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

void fillRangeParameterInfo(ParameterInfo& info, const TChar* title, ParamID id, const TChar* units,
                            int32 flags) {
    // UString::assign keeps the last unit of the 128 for the terminator.
    if (title)
        UString(info.title, str16BufferSize(String128)).assign(title);
    if (units)
        UString(info.units, str16BufferSize(String128)).assign(units);
    info.flags = flags;
    info.id = id;
    // A step count of 0 marks the parameter as continuous.
    info.stepCount = 0;
    info.unitId = kRootUnitId;
}

} // namespace qz
