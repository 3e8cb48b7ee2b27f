/*
 * Declares a text display with the mouse turned off. Its look comes from a font, colours, a frame,
 * a corner radius, a text inset, an alignment and a decimal count. Every setter here repaints.
 */
#pragma once
// Shows a control's value as text, through a value-to-string function when
// one is set (the editor sets the parameter's own text), else with a fixed
// number of decimals.

#include "../cfont.h"
#include "ccontrol.h"

#include <functional>
#include <string>

namespace VSTGUI {

class CParamDisplay : public CControl {
public:
    explicit CParamDisplay(const CRect& size);

    using ValueToStringFunction = std::function<bool(float value, std::string& text)>;
    // The function receives the raw value and fills the text; returning false keeps the decimal
    // format.
    void setValueToStringFunction(ValueToStringFunction f) { valueToString_ = std::move(f); invalid(); }
    // The text the display shows now.
    virtual std::string getDisplayText() const;

    void setFont(CFontRef font) { font_ = std::move(font); invalid(); }
    const CFontRef& getFont() const { return font_; }
    void setFontColor(CColor c) { fontColor_ = c; invalid(); }
    CColor getFontColor() const { return fontColor_; }
    void setBackColor(CColor c) { backColor_ = c; invalid(); }
    CColor getBackColor() const { return backColor_; }
    void setFrameColor(CColor c) { frameColor_ = c; invalid(); }
    void setFrameWidth(double w) { frameWidth_ = w; invalid(); }
    void setHoriAlign(CHoriTxtAlign a) { align_ = a; invalid(); }
    CHoriTxtAlign getHoriAlign() const { return align_; }
    void setRoundRectRadius(double r) { radius_ = r; invalid(); }
    double getRoundRectRadius() const { return radius_; }
    void setTextInset(CPoint inset) { textInset_ = inset; invalid(); }
    // Not range-checked here; getDisplayText clamps the count to 0..12 when formatting.
    void setPrecision(int decimals) { precision_ = decimals; invalid(); }

    void draw(CDrawContext* context) override;

protected:
    // Draws into the view rectangle inset on every side by the text inset, using the display's
    // font, colour and alignment.
    void drawPlatformText(CDrawContext* context, const std::string& text);
    // Draws nothing when transparency is set; otherwise it draws the bitmap or the filled back
    // colour, then the frame.
    void drawBack(CDrawContext* context);

private:
    ValueToStringFunction valueToString_;
    CFontRef font_;
    CColor fontColor_ {kWhiteCColor};
    // With the transparent defaults neither fill nor frame is drawn until a colour with nonzero
    // alpha is set, because drawBack tests alpha.
    CColor backColor_ {kTransparentCColor};
    CColor frameColor_ {kTransparentCColor};
    // Only takes effect when the frame colour has nonzero alpha.
    double frameWidth_ {1.0};
    double radius_ {0.0};
    CPoint textInset_ {0, 0};
    CHoriTxtAlign align_ {kCenterText};
    int precision_ {2};
};

} // namespace VSTGUI
