/*
 * Keeps a control's value within its limits and turns user changes into edit gestures for its
 * listeners. setValue only stores and repaints, and setUserValue adds the valueChanged notice.
 * beginEdit and endEdit nest by a counter, so only the outermost pair reaches the listeners. A run
 * of wheel notches shares one gesture, which the frame's timer keeps open. editTo and stepByKey
 * each wrap a change in its own begin and end.
 */
#include "ccontrol.h"

#include "../cframe.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag)
: CView(size), tag_(tag), listener_(listener) {}

CControl::~CControl() = default;

// Stops the frame's timer calls to this control while the frame can still be reached, and drops
// the listeners so that none is told anything after deletion.
void CControl::beforeDelete() {
    if (wheelTicksLeft_ > 0)
        if (CFrame* frame = getFrame())
            frame->removeTimerClient(this);
    wheelTicksLeft_ = 0;
    subListeners_.clear();
    listener_ = nullptr;
    CView::beforeDelete();
}

void CControl::setValue(float value) {
    if (std::isnan(value))
        return;
    // min_ may lie above max_, so the limits are put in order before clamping. NaN is dropped
    // above because the clamp would let it through.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    value = std::clamp(value, lo, hi);
    if (value == value_)
        return;
    const float old = value_;
    value_ = value;
    invalidValueChange(old);
}

float CControl::getValueNormalized() const {
    const float range = max_ - min_;
    // A zero range gives 0. With min 1 and max 0, a value of 0.25 gives (0.25-1)/(0-1) = 0.75.
    return range == 0.f ? 0.f : (value_ - min_) / range;
}

void CControl::setValueNormalized(float normalized) {
    if (std::isnan(normalized))
        return;
    setValue(min_ + std::clamp(normalized, 0.f, 1.f) * (max_ - min_));
}

void CControl::setTag(int32_t tag) {
    if (tag == tag_)
        return;
    if (listener_)
        listener_->controlTagWillChange(this);
    tag_ = tag;
    if (listener_)
        listener_->controlTagDidChange(this);
}

void CControl::registerControlListener(IControlListener* listener) {
    // Null listeners and listeners already registered are ignored.
    if (listener && std::find(subListeners_.begin(), subListeners_.end(), listener) == subListeners_.end())
        subListeners_.push_back(listener);
}

void CControl::unregisterControlListener(IControlListener* listener) {
    subListeners_.erase(std::remove(subListeners_.begin(), subListeners_.end(), listener), subListeners_.end());
}

template <typename F>
void CControl::forEachListener(F f) {
    if (listener_)
        f(listener_);
    // A listener may unregister itself while being told.
    auto subs = subListeners_;
    // Each copied listener is told only while it is still registered, so one removed by an earlier
    // listener in this round is skipped. The main listener always goes first.
    for (IControlListener* l : subs)
        if (std::find(subListeners_.begin(), subListeners_.end(), l) != subListeners_.end())
            f(l);
}

void CControl::valueChanged() {
    forEachListener([this](IControlListener* l) { l->valueChanged(this); });
    invalid();
}

void CControl::beginEdit() {
    // Only the first begin of a nest tells the listeners, and an endEdit without a matching begin
    // is ignored below.
    if (editing_++ == 0)
        forEachListener([this](IControlListener* l) { l->controlBeginEdit(this); });
}

void CControl::endEdit() {
    if (editing_ == 0)
        return;
    if (--editing_ == 0)
        forEachListener([this](IControlListener* l) { l->controlEndEdit(this); });
}

bool CControl::setUserValue(float value) {
    const float old = value_;
    setValue(value);
    // The comparison comes after setValue has clamped, so a value past a limit the control already
    // sits at notifies nobody and returns false.
    if (value_ == old)
        return false;
    valueChanged();
    return true;
}

bool CControl::checkDefaultValue(const CButtonState& buttons) {
    // Alt must be the only modifier: Alt together with Shift is not a default-value click.
    if (!buttons.isLeftButton() || buttons.getModifierState() != kAlt)
        return false;
    beginEdit();
    setUserValue(default_);
    endEdit();
    return true;
}

} // namespace VSTGUI

namespace VSTGUI {

void CControl::wheelEdit(float value) {
    // The first notch opens the edit and registers for timer ticks; each later notch only resets
    // the countdown to kWheelGestureEndTicks.
    if (wheelTicksLeft_ == 0) {
        beginEdit();
        if (CFrame* frame = getFrame())
            frame->addTimerClient(this);
    }
    wheelTicksLeft_ = kWheelGestureEndTicks;
    setUserValue(value);
    // Without a frame no timer would end the gesture: end it now.
    if (!getFrame())
        endWheelGesture();
}

void CControl::endWheelGesture() {
    if (wheelTicksLeft_ == 0)
        return;
    wheelTicksLeft_ = 0;
    if (CFrame* frame = getFrame())
        frame->removeTimerClient(this);
    endEdit();
}

void CControl::onTimer() {
    // After kWheelGestureEndTicks ticks without a notch (16 × 16 ms, about a quarter of a second),
    // the gesture closes.
    if (wheelTicksLeft_ > 0 && --wheelTicksLeft_ == 0) {
        if (CFrame* frame = getFrame())
            frame->removeTimerClient(this);
        endEdit();
    }
}

void CControl::endGestures() {
    endWheelGesture();
    // Drains the whole nest, so the listeners get their single controlEndEdit.
    while (editing_ > 0)
        endEdit();
}

void CControl::editTo(float value) {
    const float lo = std::min(getMin(), getMax());
    const float hi = std::max(getMin(), getMax());
    // Clamped before the comparison, so a key that pushes past a limit already reached sends no
    // empty begin/end pair.
    value = std::clamp(value, lo, hi);
    if (value == getValue())
        return;
    beginEdit();
    setUserValue(value);
    endEdit();
}

int32_t CControl::stepByKey(const VstKeyCode& key, bool horizontalKeys) {
    // Any modifier other than Shift leaves the key unused.
    if (key.modifier & ~MODIFIER_SHIFT)
        return kKeyNotUsed; // Ctrl and Alt combinations stay the host's
    const float fine = key.hasModifier(MODIFIER_SHIFT) ? 0.1f : 1.f;
    float step = 0;
    switch (key.virt) {
    case VKEY_UP: step = 0.01f * fine; break;
    case VKEY_DOWN: step = -0.01f * fine; break;
    case VKEY_RIGHT: if (!horizontalKeys) return kKeyNotUsed; step = 0.01f * fine; break;
    case VKEY_LEFT: if (!horizontalKeys) return kKeyNotUsed; step = -0.01f * fine; break;
    case VKEY_PAGEUP: step = 0.1f; break;
    case VKEY_PAGEDOWN:
    case VKEY_NEXT: step = -0.1f; break;
    case VKEY_HOME: editTo(getMin()); return kKeyUsed;
    case VKEY_END: editTo(getMax()); return kKeyUsed;
    case VKEY_DELETE:
    case VKEY_BACK: editTo(getDefaultValue()); return kKeyUsed;
    default: return kKeyNotUsed;
    }
    // Steps act on the normalized value. In 0..10 at 9.95, Page Up gives 0.995 + 0.1, clamped to
    // 1, so 10. Up with Shift from 0.5 in 0..1 gives 0.501.
    const float normalized = std::clamp(getValueNormalized() + step, 0.f, 1.f);
    editTo(getMin() + normalized * (getMax() - getMin()));
    return kKeyUsed;
}

} // namespace VSTGUI
