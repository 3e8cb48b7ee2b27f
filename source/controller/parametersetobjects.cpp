#include "parametersetobjects.h"

#include "parameters/parameterset.h"
#include "qzexprangeparameter.h"
#include "qzrangeparameter.h"
#include "sdktext.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The table is plain C++ and spells the flag values itself.
static_assert(ParamFlags::kCanAutomate == ParameterInfo::kCanAutomate);
static_assert(ParamFlags::kIsReadOnly == ParameterInfo::kIsReadOnly);
static_assert(ParamFlags::kIsBypass == ParameterInfo::kIsBypass);

namespace {

// Empty units in the table mean "no units" to the SDK.
const TChar* unitsOf(const ParameterSpec& spec) { return spec.units[0] ? sdkText(spec.units) : nullptr; }

Parameter* makeRangeParameter(const ParameterSpec& spec) {
    if (spec.kind == ParamKind::Exponential)
        return new QZExpRangeParameter(sdkText(spec.title), spec.id, unitsOf(spec), spec.min, spec.max,
                                       spec.defaultPlain, spec.flags);
    return new QZRangeParameter(sdkText(spec.title), spec.id, unitsOf(spec), spec.min, spec.max,
                                spec.defaultPlain, spec.flags);
}

} // namespace

void addParameterSet(ParameterContainer& parameters) {
    for (const ParameterSpec& spec : kParameterSet) {
        if (spec.kind == ParamKind::Toggle) {
            parameters.addParameter(sdkText(spec.title), nullptr, spec.stepCount, 0.0, spec.flags,
                                    static_cast<int32>(spec.id), kRootUnitId);
            continue;
        }
        Parameter* parameter = makeRangeParameter(spec);
        parameter->setPrecision(spec.precision);
        parameters.addParameter(parameter);
    }
}

} // namespace qz
