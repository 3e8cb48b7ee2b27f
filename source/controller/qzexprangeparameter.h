#pragma once
// A range parameter with an exponential mapping, p = min e^(n ln(max/min)):
// equal steps of the normalized value give equal ratios of the plain value
// (Release, Ratio). min must be greater than 0.

#include "public.sdk/source/vst/vstparameters.h"

namespace qz {

class QZExpRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    // Same arguments as QZRangeParameter; the plain default is mapped
    // exponentially, unlimited, to the initial value.
    QZExpRangeParameter(const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID id,
                        const Steinberg::Vst::TChar* units, Steinberg::Vst::ParamValue minPlain,
                        Steinberg::Vst::ParamValue maxPlain, Steinberg::Vst::ParamValue defaultPlain,
                        Steinberg::int32 flags);
    ~QZExpRangeParameter() override;

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const override;
    // Unlimited both ways: setNormalized and fromString limit their values.
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;
};

} // namespace qz
