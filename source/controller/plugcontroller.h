#pragma once
// The module's edit controller: declares the parameter set and mirrors the
// processor's saved state. Everything else a host asks of a controller
// (descriptors, value texts, knob mode, handler) is the SDK's EditController.

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace qz {

class PlugController : public Steinberg::Vst::EditController {
public:
    // The factory's create function; the object is handed out as its
    // IEditController with one reference.
    static Steinberg::FUnknown* createInstance(void* context);

    PlugController() = default;
    ~PlugController() override;

    // Adds the parameter set once; a second call adds nothing and succeeds.
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;

    // Reads the processor's state record and sets ids 0-6 and 12 from it.
    // An absent or short stream gives kResultFalse and changes nothing.
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;

    // The SDK's, except that an index outside the set gives kResultFalse
    // (the SDK's container throws std::out_of_range for it).
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 index,
                                                   Steinberg::Vst::ParameterInfo& info) override;

    // The SDK's, except that not-a-number takes the parameter's default
    // (as the processor does), so no "nan" is handed back to a host.
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;

    // The SDK's, except that it never throws (the SDK's Linux text
    // conversion throws on malformed UTF-16), refuses a null text, and
    // refuses text that reads as not-a-number.
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::TChar* text,
                                                        Steinberg::Vst::ParamValue& normalized) override;

    // No editor yet: every name gives no view and the host's knob mode is
    // left alone. The editor will set the linear knob mode for "editor".
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
};

} // namespace qz
