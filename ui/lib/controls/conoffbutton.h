#pragma once
// A switch: each click toggles between min and max. Drawn from a bitmap
// holding the off image above the on image, or, without a bitmap, as a
// rounded button with an optional lamp and a title.

#include "../cfont.h"
#include "ccontrol.h"

#include <string>

namespace VSTGUI {

class COnOffButton : public CControl {
public:
    explicit COnOffButton(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

    bool isOn() const { return getValue() == getMax(); }

    void setTitle(const std::string& title) { title_ = title; invalid(); }
    const std::string& getTitle() const { return title_; }
    void setFont(CFontRef font) { font_ = std::move(font); invalid(); }
    void setFontColor(CColor c) { fontColor_ = c; invalid(); }
    void setOnColor(CColor c) { onColor_ = c; invalid(); }
    void setBackColor(CColor c) { backColor_ = c; invalid(); }
    void setFrameColor(CColor c) { frameColor_ = c; invalid(); }
    void setRoundRectRadius(double r) { radius_ = r; invalid(); }
    void setDrawLamp(bool lamp) { lamp_ = lamp; invalid(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint&, float, const CButtonState&) override { return false; }
    // Space toggles; Delete and Backspace go back to the default.
    int32_t onKeyDown(VstKeyCode& key) override;
    bool wantsFocus() const override { return true; }

private:
    std::string title_;
    CFontRef font_;
    CColor fontColor_ {200, 204, 212};
    CColor onColor_ {255, 170, 60};
    CColor backColor_ {44, 48, 56};
    CColor frameColor_ {70, 76, 88};
    double radius_ {4.0};
    bool lamp_ {true};
};

} // namespace VSTGUI
