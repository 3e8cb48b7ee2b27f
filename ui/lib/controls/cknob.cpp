/*
 * Turns mouse drags, wheel notches and the Alt-click default into knob values, and draws the knob
 * as arcs, a shaded body and a pointer. A press takes the knob mode from the frame, opens one edit
 * and remembers where and at what value it began. Moves then change the value according to the
 * mode until a release closes the edit, while a cancel restores the value from the press. Angles
 * are degrees clockwise on screen, measured from startAngle_ by angleOf, and drawing uses them the
 * same way.
 */
#include "cknob.h"

#include "../cdrawcontext.h"
#include "../cframe.h"

#include <cmath>

namespace VSTGUI {

CKnob::CKnob(const CRect& size, IControlListener* listener, int32_t tag) : CControl(size, listener, tag) {
    setWheelInc(0.02f);
}

double CKnob::angleOf(const CPoint& where) const {
    const CPoint c = getViewSize().getCenter();
    double a = std::atan2(where.y - c.y, where.x - c.x) * 180.0 / M_PI; // clockwise on screen
    // Measured from startAngle_ and wrapped into 0..360. fmod keeps the sign, so a negative result
    // gets 360 added: with startAngle_ 135, a point straight below the centre gives 90 - 135 =
    // -45, then 315.
    a -= startAngle_;
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360.0;
    return a;
}

float CKnob::valueFromPoint(const CPoint& where) const {
    double a = angleOf(where);
    // In the gap past rangeAngle_, the middle of the gap decides. With rangeAngle_ 270 the gap is
    // 90 wide, so 300 (30 into it) maps to 1, and 315 (45 into it, not less than half) maps to 0.
    if (a > rangeAngle_) {
        // In the gap below the knob: the nearer end.
        a = (a - rangeAngle_ < (360.0 - rangeAngle_) / 2) ? rangeAngle_ : 0.0;
    }
    return static_cast<float>(a / rangeAngle_);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    endWheelGesture(); // a press is a gesture of its own
    // The default-value click is its own complete edit, so no drag follows it.
    if (checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    CFrame* frame = getFrame();
    activeMode_ = frame ? frame->getKnobMode() : kCircularMode;
    // Any mode the provider returns other than the relative and linear ones is treated as
    // circular.
    if (activeMode_ != kRelativCircularMode && activeMode_ != kLinearMode)
        activeMode_ = kCircularMode;
    firstPoint_ = lastPoint_ = where;
    // entryValue_ is the normalized value that a cancel returns to.
    startValue_ = entryValue_ = getValueNormalized();
    lastAngle_ = angleOf(where);
    dragging_ = true;
    beginEdit();
    // Circular mode jumps to the pressed angle at once; the other two modes change nothing until
    // the mouse moves.
    if (activeMode_ == kCircularMode)
        setUserValue(getMin() + valueFromPoint(where) * (getMax() - getMin()));
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!dragging_)
        return kMouseEventNotHandled;
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    // Shift divides each mode's change by zoomFactor_ for fine control.
    const double zoom = (buttons & kShift) ? zoomFactor_ : 1.0;
    double v = getValueNormalized();
    switch (activeMode_) {
    case kLinearMode: {
        // Right and up raise the value.
        const double delta = (where.x - lastPoint_.x) - (where.y - lastPoint_.y);
        // Screen y grows downward, so moving right 3 and up 2 gives a delta of 5 and adds 5 /
        // kLinearRange.
        v += delta / kLinearRange / zoom;
        break;
    }
    case kRelativCircularMode: {
        const double a = angleOf(where);
        double d = a - lastAngle_;
        // The change in angle is wrapped to ±180, so crossing the 0/360 seam counts as a small
        // turn: going from 350 to 5 gives -345, then 15.
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        v += d / rangeAngle_ / zoom;
        lastAngle_ = a;
        break;
    }
    default:
        // Without Shift, circular mode follows the pointer's angle directly. With Shift, it adds
        // the change in angle value since the last point, divided by the zoom.
        v = (buttons & kShift) ? v + (valueFromPoint(where) - valueFromPoint(lastPoint_)) / zoom : valueFromPoint(where);
        break;
    }
    lastPoint_ = where;
    v = std::clamp(v, 0.0, 1.0);
    setUserValue(getMin() + static_cast<float>(v) * (getMax() - getMin()));
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const CButtonState&) {
    if (!dragging_)
        return kMouseEventNotHandled;
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseCancel() {
    if (!dragging_)
        return kMouseEventNotHandled;
    dragging_ = false;
    // Restores the value from the press before closing, so the host sees the edit end where it
    // began.
    setUserValue(getMin() + entryValue_ * (getMax() - getMin()));
    endEdit();
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint&, float distance, const CButtonState& buttons) {
    // Disabled knobs are ignored, and so are zero and non-finite distances.
    if (!getMouseEnabled() || distance == 0.f || !std::isfinite(distance))
        return false;
    // The step is a fraction of the range: with a wheel increment of 0.02 on 0..10, one notch adds
    // 0.2, and Shift divides that by zoomFactor_. setValue clamps the result.
    float step = getWheelInc() * distance;
    if (buttons & kShift)
        step /= static_cast<float>(zoomFactor_);
    wheelEdit(getValue() + step * (getMax() - getMin()));
    return true;
}

void CKnob::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    if (getDrawBackground()) {
        context->drawBitmap(*getDrawBackground(), r);
    }
    const CCoord side = std::min(r.getWidth(), r.getHeight());
    const CPoint c = r.getCenter();
    // The largest square centred in the view, inset by coronaInset_, carries the arcs; the body
    // sits 7 inside it.
    CRect ring(c.x - side / 2, c.y - side / 2, c.x + side / 2, c.y + side / 2);
    ring.inset(coronaInset_, coronaInset_);
    const double v = getValueNormalized();
    const double valueAngle = startAngle_ + v * rangeAngle_;

    // Track and value arc.
    context->setLineWidth(4);
    context->setFrameColor(shadowColor_);
    context->drawArc(ring, startAngle_, startAngle_ + rangeAngle_, kDrawStroked);
    const double from = fromCenter_ ? startAngle_ + rangeAngle_ / 2 : startAngle_;
    // An arc shorter than half a degree is not drawn. With fromCenter_ set, the arc grows both
    // ways from the middle of the range.
    if (std::abs(valueAngle - from) > 0.5) {
        context->setFrameColor(coronaColor_);
        context->drawArc(ring, std::min(from, valueAngle), std::max(from, valueAngle), kDrawStroked);
    }

    // Body: a soft shadow, a lit dome and a rim.
    CRect body = ring;
    body.inset(7, 7);
    // The shaded body is drawn only when there is no background bitmap.
    if (!getDrawBackground() && !body.isEmpty()) {
        CRect shadow = body;
        shadow.inset(-3, -3);
        shadow.offset(0, 2);
        context->fillRadialGradient(shadow, CGradient{{{0.7, CColor(0, 0, 0, 120)}, {1.0, CColor(0, 0, 0, 0)}}});
        // Each channel of the lit colour stops at 255: a red of 230 gives 255, not 270.
        const CColor light(std::min(255, bodyColor_.red + 40), std::min(255, bodyColor_.green + 40),
                           std::min(255, bodyColor_.blue + 40));
        const CColor dark(bodyColor_.red / 2, bodyColor_.green / 2, bodyColor_.blue / 2);
        context->fillLinearGradient(body, body.getWidth() / 2, CGradient::twoColor(light, dark),
                                    body.getTopLeft(), CPoint(body.left, body.bottom));
        CRect cap = body;
        cap.inset(3, 3);
        context->fillLinearGradient(cap, cap.getWidth() / 2, CGradient::twoColor(bodyColor_, CColor(bodyColor_.red * 3 / 4, bodyColor_.green * 3 / 4, bodyColor_.blue * 3 / 4)),
                                    cap.getTopLeft(), CPoint(cap.left, cap.bottom));
    }

    // Pointer from near the centre to the body's edge.
    const double rad = valueAngle * M_PI / 180.0;
    // The pointer runs from 35 % of the radius out to 3 inside the body's edge, along the value
    // angle.
    const double outer = body.getWidth() / 2 - 3;
    const double inner = outer * 0.35;
    context->setFrameColor(handleColor_);
    context->setLineWidth(handleLineWidth_);
    context->drawLine({c.x + std::cos(rad) * inner, c.y + std::sin(rad) * inner},
                      {c.x + std::cos(rad) * outer, c.y + std::sin(rad) * outer});
}

} // namespace VSTGUI
