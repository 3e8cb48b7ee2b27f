/*
 * Maps mouse, wheel and timer input along one axis to the control's value. A press sets a grab
 * offset according to the effective mode. Moves then turn the coordinate minus that offset,
 * divided by the handle range, into a normalized value; in Shift zoom they add scaled deltas
 * instead and move the offset along with them. Ramp mode registers with the frame's timer and
 * steps toward the mouse until it arrives, then hands over to the plain drag. Each press that
 * starts a drag opens an edit that mouse up or cancel closes.
 */
#include "csliderbase.h"

#include "../cframe.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {
// Shared by every slider in the process whose own mode is UseGlobal.
CSliderMode globalSliderMode = CSliderMode::QZFreeClick;
// At this step a ramp across the full range takes 20 ticks.
constexpr float kRampStep = 0.05f; // of the range, per timer tick
} // namespace

// Each enum value is its index in kSliderModeNames. The match is exact, so an unknown or
// differently cased name gives nullopt.
std::optional<CSliderMode> sliderModeFromName(const std::string& name) {
    for (size_t i = 0; i < kSliderModeNames.size(); ++i)
        if (name == kSliderModeNames[i])
            return static_cast<CSliderMode>(i);
    return std::nullopt;
}

const char* sliderModeName(CSliderMode mode) {
    const auto i = static_cast<size_t>(mode);
    // Values outside the name table give an empty string.
    return i < kSliderModeNames.size() ? kSliderModeNames[i] : "";
}

CSliderBase::CSliderBase(const CRect& size, IControlListener* listener, int32_t tag)
: CControl(size, listener, tag) {}

void CSliderBase::beforeDelete() {
    stopRamp();
    CControl::beforeDelete();
}

void CSliderBase::setGlobalMode(CSliderMode mode) {
    // UseGlobal as the global mode would leave getEffectiveSliderMode with no real mode to return.
    if (mode != CSliderMode::UseGlobal)
        globalSliderMode = mode;
}

CSliderMode CSliderBase::getGlobalMode() { return globalSliderMode; }

CSliderMode CSliderBase::getEffectiveSliderMode() const {
    return mode_ == CSliderMode::UseGlobal ? globalSliderMode : mode_;
}

CCoord CSliderBase::getHandleRange() const {
    const CRect& r = getViewSize();
    const CCoord range = isHorizontal() ? r.getWidth() - handleSize_.x - 2 * handleOffset_.x
                                        : r.getHeight() - handleSize_.y - 2 * handleOffset_.y;
    // The range is at least 1, so the divisions by it stay finite. A 100 px vertical view with a
    // 10 px handle and offset 2 gives 86.
    return std::max<CCoord>(range, 1);
}

CCoord CSliderBase::handlePositionAt(double v) const {
    const CRect& r = getViewSize();
    const CCoord origin = isHorizontal() ? r.left + handleOffset_.x : r.top + handleOffset_.y;
    // The position is truncated to whole pixels; the inverse flip puts value 0 at the far end.
    return origin + std::trunc(getHandleRange() * (isInverse() ? 1.0 - v : v));
}

CRect CSliderBase::getHandleRect() const {
    const CRect& r = getViewSize();
    const CCoord pos = handlePosition();
    if (isHorizontal())
        return CRect(pos, r.top + handleOffset_.y, pos + handleSize_.x, r.top + handleOffset_.y + handleSize_.y);
    return CRect(r.left + handleOffset_.x, pos, r.left + handleOffset_.x + handleSize_.x, pos + handleSize_.y);
}

CCoord CSliderBase::calculateGrabOffset(const CPoint& where, CRect* handleRect) const {
    const CRect& r = getViewSize();
    const CCoord origin = isHorizontal() ? r.left + handleOffset_.x : r.top + handleOffset_.y;
    const CCoord handleLength = isHorizontal() ? handleSize_.x : handleSize_.y;
    // In FreeClick this offset puts the handle's centre under the mouse. With origin 0 and a 10 px
    // handle it is 4, and a press at 47 over a range of 86 gives (47 - 4) / 86 = 0.5.
    const CCoord centred = origin + handleLength / 2 - 1;
    const CSliderMode mode = getEffectiveSliderMode();
    // Returns before handleRect is filled; onMouseDown counts every FreeClick press as on the
    // handle anyway.
    if (mode == CSliderMode::FreeClick)
        return centred;

    const CRect handle = getHandleRect();
    if (handleRect)
        *handleRect = handle;
    // Keeps the grabbed point of the handle under the mouse, so the first move reproduces the
    // current value and the handle does not jump.
    const CCoord grabbed = origin + (axis(where) - handlePosition());
    if (mode == CSliderMode::QZFreeClick)
        return handle.pointInside(where) ? grabbed : centred;
    return grabbed;
}

float CSliderBase::valueForCoordinate(CCoord coordinate) const {
    double v = (coordinate - grabOffset_) / getHandleRange();
    if (isInverse())
        v = 1.0 - v;
    // Clamped before scaling to min..max, so a drag past either end stays at the limit.
    return getMin() + static_cast<float>(std::clamp(v, 0.0, 1.0)) * (getMax() - getMin());
}

CMouseEventResult CSliderBase::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    endWheelGesture(); // a press is a gesture of its own
    const CSliderMode mode = getEffectiveSliderMode();
    CRect handle;
    grabOffset_ = calculateGrabOffset(where, &handle);
    const bool onHandle = mode == CSliderMode::FreeClick || handle.pointInside(where);

    if (mode == CSliderMode::Touch && !onHandle)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // A RelativeTouch press beside the handle never resets to the default; a Touch press beside it
    // has already returned.
    if (!(mode == CSliderMode::RelativeTouch && !onHandle) && checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;

    startValue_ = getValue();
    lastCoordinate_ = axis(where);
    dragging_ = true;
    beginEdit();
    // A ramp makes no move at the press; onTimer moves the value while the button is held.
    if (mode == CSliderMode::Ramp && !onHandle) {
        ramping_ = true;
        rampTarget_ = where;
        if (CFrame* frame = getFrame())
            frame->addTimerClient(this);
        return kMouseEventHandled;
    }
    // With Shift the press applies no position, so zoom starts from the current value; without it
    // a FreeClick press jumps at once.
    if (!(buttons & kShift))
        onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!dragging_)
        return kMouseEventNotHandled;
    // Moves without the left button are consumed but change nothing.
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    if (ramping_) {
        // While ramping the mouse only moves the target that onTimer steps toward.
        rampTarget_ = where;
        return kMouseEventHandled;
    }
    const CCoord coordinate = axis(where);
    float value;
    if (buttons & kShift) {
        // Zoom: the movement since the last event, divided by the zoom
        // factor; the grab offset follows so that releasing Shift does not
        // jump.
        double delta = (coordinate - lastCoordinate_) / getHandleRange() / zoomFactor_;
        if (isInverse())
            delta = -delta;
        // With a range of 86 and zoom 10, a 43 px move adds 0.05 normalized.
        value = std::clamp(getValueNormalized() + static_cast<float>(delta), 0.f, 1.f);
        const double pos = isInverse() ? 1.0 - value : value;
        grabOffset_ = coordinate - pos * getHandleRange();
        value = getMin() + value * (getMax() - getMin());
    } else {
        value = valueForCoordinate(coordinate);
    }
    // Stored on every move so that zoom deltas always measure from the previous event.
    lastCoordinate_ = coordinate;
    setUserValue(value);
    return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseUp(CPoint& /*where*/, const CButtonState& /*buttons*/) {
    if (!dragging_)
        return kMouseEventNotHandled;
    // Stops any ramp, leaving the value wherever it has got to.
    stopRamp();
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseCancel() {
    if (!dragging_)
        return kMouseEventNotHandled;
    stopRamp();
    // Cancel restores the value from the press before closing the edit.
    setUserValue(startValue_);
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

void CSliderBase::stopRamp() {
    if (!ramping_)
        return;
    ramping_ = false;
    if (CFrame* frame = getFrame())
        frame->removeTimerClient(this);
}

void CSliderBase::onTimer() {
    // The base handling runs first; the ramp part returns unless a ramp is running.
    CControl::onTimer();
    if (!ramping_)
        return;
    // Where the handle's centre would be under the mouse.
    const CRect& r = getViewSize();
    const CCoord origin = isHorizontal() ? r.left + handleOffset_.x : r.top + handleOffset_.y;
    // The mouse position as a normalized value with the handle's centre under it.
    double target = (axis(rampTarget_) - (origin + (isHorizontal() ? handleSize_.x : handleSize_.y) / 2)) / getHandleRange();
    target = std::clamp(isInverse() ? 1.0 - target : target, 0.0, 1.0);
    const float now = getValueNormalized();
    float next;
    if (std::abs(target - now) <= kRampStep) {
        next = static_cast<float>(target);
        // Arrived: from here the drag holds the handle where it is.
        stopRamp();
    } else {
        // From 0.2 toward 0.6 the value goes 0.25, 0.3, … 0.55, and then the last gap, within
        // 0.05, snaps to 0.6.
        next = now + (target > now ? kRampStep : -kRampStep);
    }
    setUserValue(getMin() + next * (getMax() - getMin()));
    if (!ramping_) {
        const double pos = isInverse() ? 1.0 - next : next;
        // The same rule as a Touch grab, so a continued drag keeps the handle where the ramp
        // stopped instead of jumping.
        grabOffset_ = axis(rampTarget_) - pos * getHandleRange();
        lastCoordinate_ = axis(rampTarget_);
    }
}

bool CSliderBase::onWheel(const CPoint& /*where*/, float distance, const CButtonState& buttons) {
    // Returning false leaves ignored events (mouse disabled, zero, NaN or infinite distance) to
    // others.
    if (!getMouseEnabled() || distance == 0.f || !std::isfinite(distance))
        return false;
    // The step is in normalized units: 0.02 per unit of distance is 2% of the range, or 0.2% with
    // Shift and a zoom of 10.
    float step = getWheelInc() * distance;
    if (buttons & kShift)
        step /= static_cast<float>(zoomFactor_);
    wheelEdit(getValue() + step * (getMax() - getMin()));
    return true;
}

} // namespace VSTGUI
