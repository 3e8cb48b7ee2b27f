/*
 * Maps between normalized 0..1 values and plain values: exponential parameters interpolate in log
 * space, all others linearly.
 */
#include "parameterset.h"

#include <cmath>

namespace qz {

double toPlain(const ParameterDefinition& definition, double normalized) {
    if (definition.kind == ParamKind::Exponential)
        return definition.min * std::exp(normalized * std::log(definition.max / definition.min));
    return definition.min + normalized * (definition.max - definition.min);
}

double toNormalized(const ParameterDefinition& definition, double plain) {
    if (definition.kind == ParamKind::Exponential)
        return std::log(plain / definition.min) / std::log(definition.max / definition.min);
    return (plain - definition.min) / (definition.max - definition.min);
}

double defaultNormalized(const ParameterDefinition& definition) { return toNormalized(definition, definition.defaultPlain); }

} // namespace qz
