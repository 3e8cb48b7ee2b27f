#pragma once
// A horizontal or vertical slider drawn from bitmaps (background and
// handle) or, without them, as a groove with a value bar and a handle. The
// bar fills from the minimum to the handle, or, for a bipolar parameter,
// from the middle of the range.

#include "csliderbase.h"

namespace VSTGUI {

class CSlider : public CSliderBase {
public:
    CSlider(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

    void setHandle(CBitmapRef bitmap);
    const CBitmapRef& getHandle() const { return handle_; }
    // The drawn handle's size, when there is no handle bitmap.
    void setHandleSize(CPoint size);

    void setBackColor(CColor c) { backColor_ = c; invalid(); }
    void setValueColor(CColor c) { valueColor_ = c; invalid(); }
    void setFrameColor(CColor c) { frameColor_ = c; invalid(); }
    void setHandleColor(CColor c) { handleColor_ = c; invalid(); }
    void setTickColor(CColor c) { tickColor_ = c; invalid(); }
    void setTickCount(int n) { tickCount_ = std::clamp(n, 0, 64); invalid(); }
    void setDrawValueFromCenter(bool fromCenter) { fromCenter_ = fromCenter; invalid(); }
    bool getDrawValueFromCenter() const { return fromCenter_; }
    void setViewSize(const CRect& size) override;
    // Recomputes the handle size after a change of style or size.
    void updateHandleSize();

    void draw(CDrawContext* context) override;

private:
    CBitmapRef handle_;
    CPoint drawnHandleSize_ {0, 0};
    CColor backColor_ {20, 22, 26};
    CColor valueColor_ {255, 170, 60};
    CColor frameColor_ {60, 64, 74};
    CColor handleColor_ {210, 214, 222};
    CColor tickColor_ {80, 86, 98};
    int tickCount_ {0};
    bool fromCenter_ {false};
};

} // namespace VSTGUI
