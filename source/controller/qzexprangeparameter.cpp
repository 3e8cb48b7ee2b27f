/*
 * Gives a range parameter whose plain value grows exponentially with the normalized one. The
 * constructor stores min and max first, fills the descriptor, then maps the plain default through
 * this class's own toNormalized. toString shows the default for not-a-number, then prints the
 * mapped plain value.
 */
#include "qzexprangeparameter.h"

#include "plainvaluetext.h"
#include "rangeparameterinfo.h"

#include <cmath>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

QZExpRangeParameter::QZExpRangeParameter(const TChar* title, ParamID id, const TChar* units,
                                         ParamValue minPlain, ParamValue maxPlain, ParamValue defaultPlain,
                                         int32 flags) {
    // min and max must be set before toNormalized below, which reads them through getMin and
    // getMax.
    this->minPlain = minPlain;
    this->maxPlain = maxPlain;
    fillRangeParameterInfo(info, title, id, units, flags);
    // The default is not limited: a plain default below min gives a negative normalized value.
    info.defaultNormalizedValue = valueNormalized = toNormalized(defaultPlain);
}

QZExpRangeParameter::~QZExpRangeParameter() = default;

void QZExpRangeParameter::toString(ParamValue normalized, String128 text) const {
    // Not-a-number has no place on an exponential scale; like the processor,
    // show the default instead of "nan".
    if (std::isnan(normalized))
        normalized = info.defaultNormalizedValue;
    printPlainValue(toPlain(normalized), precision, text);
}

ParamValue QZExpRangeParameter::toPlain(ParamValue normalized) const {
    // With min 1 and max 100, a normalized 0.5 gives 1 · e^(ln 100 · 0.5) = 10; 0 gives min and 1
    // gives max.
    return getMin() * std::exp(std::log(getMax() / getMin()) * normalized);
}

ParamValue QZExpRangeParameter::toNormalized(ParamValue plain) const {
    // The inverse of toPlain: plain 10 with min 1 and max 100 gives ln 10 / ln 100 = 0.5. A plain
    // value of 0 gives minus infinity, and a negative one gives not-a-number.
    return std::log(plain / getMin()) / std::log(getMax() / getMin());
}

} // namespace qz
