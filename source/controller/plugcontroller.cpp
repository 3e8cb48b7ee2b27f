/*
 * Builds the plug-in's edit controller, which holds the parameter set and sets parameter values
 * from the processor's saved record. Its overrides of the SDK's parameter calls stop an index
 * outside the set, a not-a-number value and text that reads as no number before the SDK's own code
 * sees them. The editor side is reached through createView, which builds a VST3Editor from the UI
 * description. That editor then calls back as delegate into createCustomView for the compressor's
 * views and into createSubController for about panels. Each about controller is listed here until
 * it calls removeAboutController.
 */
#include "plugcontroller.h"

#include "editor/compressionviews.h"
#include "parameters/parameterset.h"
#include "parameters/parametervalues.h"
#include "parametersetobjects.h"
#include "typednumber.h"

#include "pluginterfaces/gui/iplugview.h"

#include "ui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

FUnknown* PlugController::createInstance(void* /*context*/) {
    // The cast picks the FUnknown reached through IEditController; a direct conversion to FUnknown
    // would be ambiguous, as the SDK's EditController reaches it through more than one base.
    return static_cast<IEditController*>(new PlugController);
}

PlugController::~PlugController() = default;

tresult PLUGIN_API PlugController::initialize(FUnknown* context) {
    // The SDK refuses a second initialize; a null context slips past its
    // check, so the filled container is checked as well.
    if (EditController::initialize(context) != kResultOk || parameters.getParameterCount() > 0)
        return kResultOk;
    try {
        // Fills the SDK's parameter container from the parameter table; the count check above
        // relies on this being the only place that adds to it.
        addParameterSet(parameters);
    } catch (...) {
        // Out of memory: leave the controller empty and uninitialized.
        EditController::terminate();
        // terminate undoes the base initialize, so a failed controller does not hold on to the
        // host context.
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API PlugController::setComponentState(IBStream* state) {
    ParameterValues record;
    // A failed read returns before any parameter is touched, so a short record never leaves the
    // parameters half updated.
    if (record.readState(state) != kResultOk)
        return kResultFalse;
    // The processor's own derivation: limited to [0, 1], not-a-number to the
    // default. The parameters limit Soft Knee (2 shows On, -1 Off).
    const ParameterValues values = record.limited();
    // Each call goes through the interface and so reaches this class's setParamNormalized
    // override, not only the base one.
    IEditController* self = this;
    self->setParamNormalized(kAttack, values.attack);
    self->setParamNormalized(kRelease, values.release);
    self->setParamNormalized(kThreshold, values.threshold);
    self->setParamNormalized(kRatio, values.ratio);
    self->setParamNormalized(kOutputGain, values.outputGain);
    self->setParamNormalized(kSoftKnee, static_cast<ParamValue>(values.softKnee));
    // The toggles take 1 for true and 0 for false.
    self->setParamNormalized(kLookAhead, values.lookAhead ? 1.0 : 0.0);
    self->setParamNormalized(kBypass, values.bypass ? 1.0 : 0.0);
    self->setParamNormalized(kSidechain, values.sidechain ? 1.0 : 0.0);
    self->setParamNormalized(kMix, values.mix);
    return kResultOk;
}

tresult PLUGIN_API PlugController::getParameterInfo(int32 index, ParameterInfo& info) {
    // A negative index, or one equal to the count or past it, is refused before the SDK's
    // container is indexed.
    if (index < 0 || index >= parameters.getParameterCount())
        return kResultFalse;
    return EditController::getParameterInfo(index, info);
}

tresult PLUGIN_API PlugController::setParamNormalized(ParamID id, ParamValue value) {
    // Only not-a-number is replaced: for example, a NaN sent for kRatio becomes kRatio's default
    // normalized value, while an unknown id gives kResultFalse as the base call would.
    if (std::isnan(value)) {
        Parameter* parameter = getParameterObject(id);
        if (!parameter)
            return kResultFalse;
        value = parameter->getInfo().defaultNormalizedValue;
    }
    return EditController::setParamNormalized(id, value);
}

tresult PLUGIN_API PlugController::getParamValueByString(ParamID id, TChar* text, ParamValue& normalized) {
    // Numbers, or a list's own texts ("External").
    const ParameterDefinition* definition = qz::findParameter(id);
    // Text without a leading number is refused unless the parameter has its own labels. For
    // example, "abc" on a range parameter gives kResultFalse here, where the SDK's Windows reading
    // would take it as 0.
    if (!startsWithNumber(text) && !(definition && definition->labels))
        return kResultFalse;
    try {
        ParamValue value = 0.0;
        // A reading that fails, or that gives not-a-number, leaves the caller's normalized value
        // unchanged.
        if (EditController::getParamValueByString(id, text, value) != kResultTrue || std::isnan(value))
            return kResultFalse;
        // Toggles read the typed number as the normalized value itself, so
        // "5" or "-3" would leave [0, 1]; limit it as the ranges limit theirs.
        normalized = std::clamp(value, 0.0, 1.0);
        return kResultTrue;
    } catch (...) {
        return kResultFalse;
    }
}

// --- Editor -------------------------------------------------------------

VSTGUI::CView* PlugController::createCustomView(VSTGUI::UTF8StringPtr name, const VSTGUI::UIAttributes& /*attributes*/,
                                                const VSTGUI::IUIDescription* /*description*/,
                                                VSTGUI::VST3Editor* /*editor*/) {
    // Names the compressor views do not know give null.
    return createCompressionView(name, *this);
}

IPlugView* PLUGIN_API PlugController::createView(FIDString name) {
    if (!name || std::strcmp(name, ViewType::kEditor) != 0)
        return nullptr;
    IEditController2* self = this;
    // The knob mode is set before the editor is built, and only for the editor name.
    self->setKnobMode(kLinearMode);
    try {
        // Construction failure, such as an allocation throwing, gives the host no view instead of
        // an exception.
        return new VSTGUI::VST3Editor(this, "view", "plug.uidesc");
    } catch (...) {
        return nullptr;
    }
}

VSTGUI::IController* PlugController::createSubController(VSTGUI::UTF8StringPtr name,
                                                         const VSTGUI::IUIDescription* /*description*/,
                                                         VSTGUI::VST3Editor* /*editor*/) {
    if (!name || std::strcmp(name, "AboutController") != 0)
        return nullptr;
    AboutController* about = nullptr;
    try {
        about = new AboutController(this, formatName_);
        // If push_back throws, the controller has already been built and is deleted below; it was
        // never listed.
        aboutControllers.push_back(about);
    } catch (...) {
        delete about; // its destructor finds nothing to erase
        return nullptr;
    }
    return about;
}

void PlugController::removeAboutController(AboutController* about) {
    // Removes only the first match; a pointer that is not listed changes nothing.
    auto it = std::find(aboutControllers.begin(), aboutControllers.end(), about);
    if (it != aboutControllers.end())
        aboutControllers.erase(it);
}

} // namespace qz
