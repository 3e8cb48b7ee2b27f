#pragma once
// A rotary control. How it follows the mouse is the frame's knob mode at
// the moment of the press: circular (the value under the mouse angle),
// relative circular (angle changes add up) or linear (straight drags).

#include "ccontrol.h"

namespace VSTGUI {

class CKnob : public CControl {
public:
    CKnob(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

    // Degrees, 0 at three o'clock, clockwise; the default sweep runs from
    // 135 (lower left) through 270 degrees to the lower right.
    void setStartAngle(double degrees) { startAngle_ = degrees; invalid(); }
    double getStartAngle() const { return startAngle_; }
    void setRangeAngle(double degrees) { if (degrees > 0 && degrees <= 360) rangeAngle_ = degrees; invalid(); }
    double getRangeAngle() const { return rangeAngle_; }
    void setZoomFactor(double f) { if (f >= 1.0) zoomFactor_ = f; }
    // Pixels of straight drag for the whole range in linear mode.
    static constexpr double kLinearRange = 200.0;

    void setCoronaColor(CColor c) { coronaColor_ = c; invalid(); }
    void setHandleColor(CColor c) { handleColor_ = c; invalid(); }
    void setShadowColor(CColor c) { shadowColor_ = c; invalid(); }
    void setBodyColor(CColor c) { bodyColor_ = c; invalid(); }
    void setCoronaInset(double inset) { coronaInset_ = inset; invalid(); }
    void setHandleLineWidth(double w) { handleLineWidth_ = w; invalid(); }
    void setDrawFromCenter(bool fromCenter) { fromCenter_ = fromCenter; invalid(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    // Up/Right raise the value, Down/Left lower it.
    int32_t onKeyDown(VstKeyCode& key) override { return stepByKey(key, true); }
    bool wantsFocus() const override { return true; }

    // The value (normalized) that the angle of where gives in circular mode.
    float valueFromPoint(const CPoint& where) const;
    int32_t getActiveMode() const { return activeMode_; }

private:
    double angleOf(const CPoint& where) const; // degrees from the start angle, [0, 360)

    double startAngle_ {135};
    double rangeAngle_ {270};
    double zoomFactor_ {10};
    double coronaInset_ {3};
    double handleLineWidth_ {2.5};
    bool fromCenter_ {false};
    CColor coronaColor_ {255, 170, 60};
    CColor handleColor_ {240, 242, 246};
    CColor shadowColor_ {22, 24, 28};
    CColor bodyColor_ {58, 62, 70};

    bool dragging_ {false};
    int32_t activeMode_ {0};
    CPoint firstPoint_;
    CPoint lastPoint_;
    float startValue_ {0};
    float entryValue_ {0};
    double lastAngle_ {0};
};

} // namespace VSTGUI
