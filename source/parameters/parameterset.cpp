#include "parameterset.h"

#include <cmath>

namespace qz {

double toPlain(const ParameterSpec& spec, double normalized) {
    if (spec.kind == ParamKind::Exponential)
        return spec.min * std::exp(normalized * std::log(spec.max / spec.min));
    return spec.min + normalized * (spec.max - spec.min);
}

double toNormalized(const ParameterSpec& spec, double plain) {
    if (spec.kind == ParamKind::Exponential)
        return std::log(plain / spec.min) / std::log(spec.max / spec.min);
    return (plain - spec.min) / (spec.max - spec.min);
}

double defaultNormalized(const ParameterSpec& spec) { return toNormalized(spec, spec.defaultPlain); }

} // namespace qz
