#pragma once
// Where the LV2 UI's edits go. The editor hands its edits to the controller,
// and the controller to its component handler, exactly as in a VST 3 host;
// this handler turns them into the LV2 host's port writes (plain port
// values, the enable port inverted) and a gesture's begin and end into
// touch notifications, when the host offers ui:touch.
//
// It also tells the UI which port events to leave alone: those of a control
// the user holds, and the host's echo of the value just written.
//
// The ports are those of the plug-in the UI is shown for (stereo or mono).

#include "parameters/parameterset.h"
#include "portlayout.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>

namespace qz::lv2 {

class PortEditHandler final : public Steinberg::Vst::IComponentHandler {
public:
    // touch may be null (the host offers no ui:touch).
    PortEditHandler(const PortLayout& ports, LV2UI_Write_Function write, LV2UI_Controller controller,
                    const LV2UI_Touch* touch);

    // Edits of ids outside the table or of meters are refused.
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue normalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    // Whether a port event for parameter id should move the editor: not
    // while a gesture on it is open, and not when it repeats the value this
    // handler wrote last (a value in between makes the next repeat count).
    bool takesPortEvent(uint32_t id, float portValue);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by the UI, which outlives the controller holding it; the count
    // is kept for callers that look at it.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
    const ParameterDefinition* editable(Steinberg::Vst::ParamID id) const;

    const PortLayout ports_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch* touch_;
    std::array<int, kParameterCount> openGestures_ {};
    std::array<bool, kParameterCount> written_ {};
    std::array<float, kParameterCount> lastWritten_ {};
    Steinberg::uint32 refCount_ = 1;
};

} // namespace qz::lv2
