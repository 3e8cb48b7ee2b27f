/*
 * Builds the controller's parameter objects from the kParameterSet table in table order, choosing
 * the SDK parameter type by the table's kind. Toggles with labels become a two-entry
 * StringListParameter flagged as a list, other toggles a plain parameter with the table's step
 * count and default 0, and everything else a range parameter, exponential or linear by kind, given
 * the table's precision.
 */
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
// These checks run at compile time, so a table flag that drifts from the SDK value stops the
// build.
static_assert(ParamFlags::kIsReadOnly == ParameterInfo::kIsReadOnly);
static_assert(ParamFlags::kIsBypass == ParameterInfo::kIsBypass);

namespace {

// Empty units in the table mean "no units" to the SDK.
const TChar* unitsOf(const ParameterDefinition& definition) { return definition.units[0] ? sdkText(definition.units) : nullptr; }

// Only the Exponential kind gets the exponential type; every other kind the caller passes here
// gets the linear one.
Parameter* makeRangeParameter(const ParameterDefinition& definition) {
    if (definition.kind == ParamKind::Exponential)
        return new QZExpRangeParameter(sdkText(definition.title), definition.id, unitsOf(definition), definition.min, definition.max,
                                       definition.defaultPlain, definition.flags);
    return new QZRangeParameter(sdkText(definition.title), definition.id, unitsOf(definition), definition.min, definition.max,
                                definition.defaultPlain, definition.flags);
}

} // namespace

void addParameterSet(ParameterContainer& parameters) {
    for (const ParameterDefinition& definition : kParameterSet) {
        if (definition.kind == ParamKind::Toggle && definition.labels) {
            auto* list = new StringListParameter(sdkText(definition.title), definition.id, nullptr,
                                                 definition.flags | ParameterInfo::kIsList);
            // labels[0] is the entry at normalised 0 and labels[1] the entry at 1.
            list->appendString(sdkText(definition.labels[0]));
            list->appendString(sdkText(definition.labels[1]));
            parameters.addParameter(list);
            continue;
        }
        if (definition.kind == ParamKind::Toggle) {
            // The default is normalised 0.0, and the parameter goes in the root unit with the
            // table id as int32.
            parameters.addParameter(sdkText(definition.title), nullptr, definition.stepCount, 0.0, definition.flags,
                                    static_cast<int32>(definition.id), kRootUnitId);
            continue;
        }
        Parameter* parameter = makeRangeParameter(definition);
        // Precision is set before the container takes the parameter.
        parameter->setPrecision(definition.precision);
        parameters.addParameter(parameter);
    }
}

} // namespace qz
