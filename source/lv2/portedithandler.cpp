/*
 * Turns the controller's edit calls into LV2 port writes and touch notifications. beginEdit,
 * performEdit and endEdit each check through editable that the id is a known input control.
 * performEdit converts the normalized value to a port value, writes it and records it. beginEdit
 * and endEdit count nested gestures per parameter. takesPortEvent uses that count and the recorded
 * value to decide which host port events reach the controller.
 */
#include "portedithandler.h"

#include "portlayout.h"

namespace qz::lv2 {

using namespace Steinberg;
using namespace Steinberg::Vst;

PortEditHandler::PortEditHandler(const PortLayout& ports, LV2UI_Write_Function write, LV2UI_Controller controller,
                                 const LV2UI_Touch* touch)
: ports_(ports), write_(write), controller_(controller), touch_(touch) {}

// Null for ids findParameter does not know and for read-only meters.
const ParameterDefinition* PortEditHandler::editable(ParamID id) const {
    const ParameterDefinition* d = findParameter(id);
    return d && isInputControl(*d) ? d : nullptr;
}

// The count rises even without ui:touch, so takesPortEvent still holds back port events during the
// gesture.
tresult PLUGIN_API PortEditHandler::beginEdit(ParamID id) {
    if (!editable(id))
        return kInvalidArgument;
    // Only the outermost of nested gestures reaches the host.
    if (openGestures_[id]++ == 0 && touch_ && touch_->touch)
        touch_->touch(touch_->handle, ports_.parameterPort(id), true);
    return kResultOk;
}

tresult PLUGIN_API PortEditHandler::performEdit(ParamID id, ParamValue normalized) {
    const ParameterDefinition* d = editable(id);
    if (!d)
        return kInvalidArgument;
    const float value = portFromNormalized(*d, normalized);
    // The value is recorded before the write so the host's echo of it can be recognised.
    written_[id] = true;
    lastWritten_[id] = value;
    if (write_)
        write_(controller_, ports_.parameterPort(id), sizeof(float), 0, &value);
    return kResultOk;
}

tresult PLUGIN_API PortEditHandler::endEdit(ParamID id) {
    // An endEdit without a matching begin is refused, so the count never drops below zero.
    if (!editable(id) || openGestures_[id] == 0)
        return kInvalidArgument;
    if (--openGestures_[id] == 0 && touch_ && touch_->touch)
        touch_->touch(touch_->handle, ports_.parameterPort(id), false);
    return kResultOk;
}

tresult PLUGIN_API PortEditHandler::restartComponent(int32 /*flags*/) {
    // Nothing the LV2 host could be asked to redo: the ports never change.
    return kNotImplemented;
}

// Worked case: the handler writes 0.5. The echo 0.5 is dropped and further 0.5 events stay dropped
// while the flag is set. A 0.7 from the host is taken and clears the flag, so a later 0.5 is taken
// too.
bool PortEditHandler::takesPortEvent(uint32_t id, float portValue) {
    if (id >= kParameterCount)
        return false;
    if (openGestures_[id] > 0)
        return false;
    if (written_[id] && portValue == lastWritten_[id])
        return false;
    written_[id] = false;
    return true;
}

tresult PLUGIN_API PortEditHandler::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IComponentHandler::iid)) {
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace qz::lv2
