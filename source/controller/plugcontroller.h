#pragma once
// The module's edit controller: declares the parameter set and mirrors the
// processor's saved state. Everything else a host asks of a controller
// (descriptors, value texts, knob mode, handler) is the SDK's EditController.

#include "public.sdk/source/vst/vsteditcontroller.h"

// Editor integration: the delegate base and the about panel's controller.
#include "editor/plugaboutcontroller.h"
#include "ui/plugin-bindings/vst3editordelegate.h"

#include <vector>

namespace qz {

class PlugController : public Steinberg::Vst::EditController, public VSTGUI::VST3EditorDelegate {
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
    // conversion throws on malformed UTF-16), refuses a null text, refuses
    // text that reads as not-a-number, and limits the value to [0, 1] (a
    // toggle takes the typed number itself).
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::TChar* text,
                                                        Steinberg::Vst::ParamValue& normalized) override;

    // --- Editor ---------------------------------------------------------
    // "editor" (exactly) sets the linear knob mode and gives a new editor
    // built from "plug.uidesc" with the template "view"; any other name
    // gives none and leaves the knob mode alone.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // The views named in the UI description's "custom-view-name" that show
    // what the compressor does (editor/compressionviews.h).
    VSTGUI::CView* createCustomView(VSTGUI::UTF8StringPtr name, const VSTGUI::UIAttributes& attributes,
                                    const VSTGUI::IUIDescription* description, VSTGUI::VST3Editor* editor) override;

    // "AboutController" (exactly) gives a new about controller, appended to
    // the about controller list; any other name gives none.
    VSTGUI::IController* createSubController(VSTGUI::UTF8StringPtr name, const VSTGUI::IUIDescription* description,
                                             VSTGUI::VST3Editor* editor) override;

    // The plug-in format the about panel names: "VST3" unless an edition
    // that reuses this controller for its editor says otherwise (LV2).
    void setFormatName(const char* formatName) { formatName_ = formatName; }

    using AboutController = PlugAboutController<PlugController>;
    // Called by an about controller that is going away: erases its first
    // entry, if any.
    void removeAboutController(AboutController* about);
    // The about controllers that this controller created and that still
    // exist, in creation order (not owned).
    const std::vector<AboutController*>& getAboutControllers() const { return aboutControllers; }

private:
    std::vector<AboutController*> aboutControllers;
    const char* formatName_ = kAboutFormatName;
};

} // namespace qz
