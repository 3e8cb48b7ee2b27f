#pragma once
// The mouse handling shared by sliders: press modes, dragging, the zoom
// modifier (Shift), the wheel and the reset to the default (Alt-click).

#include "ccontrol.h"

#include <array>
#include <optional>
#include <string>

namespace VSTGUI {

enum class CSliderMode : int32_t {
    Touch = 0,        // only a press on the handle is taken; no jump
    RelativeTouch,    // a press anywhere is taken; no jump
    FreeClick,        // a press anywhere is taken; the handle's centre jumps to it
    QZFreeClick,      // on the handle like Touch, elsewhere like FreeClick
    Ramp,             // a press beside the handle moves it towards the mouse step by step
    UseGlobal,        // follow the global slider mode
};

// The names the UI description uses, in the order of the values.
inline constexpr std::array<const char*, 6> kSliderModeNames {
    "touch", "relative touch", "free click", "QZ free click", "ramp", "use global"};
std::optional<CSliderMode> sliderModeFromName(const std::string& name);
const char* sliderModeName(CSliderMode mode);

class CSliderBase : public CControl {
public:
    // Style bits.
    enum Style : int32_t { kHorizontal = 1 << 0, kVertical = 1 << 1, kLeft = 1 << 2, kRight = 1 << 3, kTop = 1 << 4, kBottom = 1 << 5 };

    CSliderBase(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

    // The process-wide mode of sliders that use the global mode; starts as
    // QZFreeClick. UseGlobal is refused.
    static void setGlobalMode(CSliderMode mode);
    static CSliderMode getGlobalMode();

    void setSliderMode(CSliderMode mode) { mode_ = mode; }
    CSliderMode getSliderMode() const { return mode_; }
    CSliderMode getEffectiveSliderMode() const;

    void setStyle(int32_t style) { style_ = style; invalid(); }
    int32_t getStyle() const { return style_; }
    bool isHorizontal() const { return (style_ & kHorizontal) != 0; }
    // Runs from the right (horizontal) or from the bottom (vertical).
    bool isInverse() const { return isHorizontal() ? (style_ & kRight) != 0 : (style_ & kBottom) != 0; }

    void setHandleOffset(CPoint offset) { handleOffset_ = offset; invalid(); }
    CPoint getHandleOffset() const { return handleOffset_; }
    void setHandleSizePrivate(CPoint size) { handleSize_ = size; }
    CPoint getHandleSize() const { return handleSize_; }
    void setZoomFactor(double f) { if (f >= 1.0) zoomFactor_ = f; }
    double getZoomFactor() const { return zoomFactor_; }

    // How far the handle travels between value 0 and value 1.
    CCoord getHandleRange() const;
    // The handle's rectangle at the current value (view coordinates).
    CRect getHandleRect() const;
    // What the drag subtracts from the mouse position along the axis.
    CCoord getGrabOffset() const { return grabOffset_; }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    void onTimer() override; // the ramp, and the end of a wheel gesture
    // Up/Down, and Left/Right on a horizontal slider, step the value.
    int32_t onKeyDown(VstKeyCode& key) override { return stepByKey(key, isHorizontal()); }
    bool wantsFocus() const override { return true; }

protected:
    void beforeDelete() override;
    // The grab offset for a press at where; fills handleRect when asked.
    CCoord calculateGrabOffset(const CPoint& where, CRect* handleRect) const;
    CCoord axis(const CPoint& p) const { return isHorizontal() ? p.x : p.y; }
    CCoord handlePosition() const { return handlePositionAt(getValueNormalized()); }
    // Where the handle's leading edge sits at a normalized value.
    CCoord handlePositionAt(double normalized) const;
    // The value for a mouse coordinate along the axis, with the grab offset.
    float valueForCoordinate(CCoord coordinate) const;

private:
    void stopRamp();

    int32_t style_ {kVertical | kBottom};
    CSliderMode mode_ {CSliderMode::UseGlobal};
    CPoint handleOffset_ {0, 0};
    CPoint handleSize_ {0, 0};
    double zoomFactor_ {10.0};
    CCoord grabOffset_ {0};
    CCoord lastCoordinate_ {0};
    float startValue_ {0};
    bool dragging_ {false};
    bool ramping_ {false};
    CPoint rampTarget_;
};

} // namespace VSTGUI
