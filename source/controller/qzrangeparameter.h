#pragma once
// A linear range parameter as the host sees it: the SDK's RangeParameter
// mapping, shown with a fixed number of decimals and never as "-0.0" for a
// value that is zero to within 0.00005.

#include "public.sdk/source/vst/vstparameters.h"

namespace qz {

class QZRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    // title and units are cut at 127 code units; units may be null. The
    // default is plain and is mapped, unlimited, to the initial value.
    QZRangeParameter(const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID id,
                     const Steinberg::Vst::TChar* units, Steinberg::Vst::ParamValue minPlain,
                     Steinberg::Vst::ParamValue maxPlain, Steinberg::Vst::ParamValue defaultPlain,
                     Steinberg::int32 flags);
    ~QZRangeParameter() override;

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const override;
};

} // namespace qz
