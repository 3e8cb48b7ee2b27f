#include "qzrangeparameter.h"

#include "plainvaluetext.h"
#include "rangeparameterinfo.h"

#include <cmath>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

QZRangeParameter::QZRangeParameter(const TChar* title, ParamID id, const TChar* units, ParamValue minPlain,
                                   ParamValue maxPlain, ParamValue defaultPlain, int32 flags) {
    // The base is built empty and filled here: its own filling constructor
    // maps the default before this class's mapping exists.
    this->minPlain = minPlain;
    this->maxPlain = maxPlain;
    fillRangeParameterInfo(info, title, id, units, flags);
    info.defaultNormalizedValue = valueNormalized = toNormalized(defaultPlain);
}

QZRangeParameter::~QZRangeParameter() = default;

void QZRangeParameter::toString(ParamValue normalized, String128 text) const {
    ParamValue plain = toPlain(normalized);
    // Rounding noise around zero would print "-0.0"; written as a negated
    // comparison so that not-a-number shows as zero too.
    if (!(std::fabs(plain) >= 0.00005))
        plain = 0.0;
    printPlainValue(plain, precision, text);
}

} // namespace qz
