/*
 * Draws the display in two steps: the background and frame, then the text from getDisplayText.
 * getDisplayText is virtual, so a subclass can change the text without touching drawing.
 */
#include "cparamdisplay.h"

#include "../cdrawcontext.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size) : CControl(size), font_(kNormalFont()) {
    setMouseEnabled(false);
}

std::string CParamDisplay::getDisplayText() const {
    std::string text;
    // A set function that returns false falls back to the decimal format below.
    if (valueToString_ && valueToString_(getValue(), text))
        return text;
    char buffer[64];
    // The decimal count is clamped to 0..12, so a value of 0.5 at precision 2 gives "0.50" and a
    // negative precision gives no decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(precision_, 0, 12), static_cast<double>(getValue()));
    return buffer;
}

void CParamDisplay::drawBack(CDrawContext* context) {
    const CRect& r = getViewSize();
    // Transparency skips everything here, the frame included.
    if (getTransparency())
        return;
    // A background bitmap takes the place of the fill colour.
    if (getDrawBackground()) {
        context->drawBitmap(*getDrawBackground(), r);
    } else if (backColor_.alpha > 0) {
        context->setFillColor(backColor_);
        context->drawRoundRect(r, radius_, kDrawFilled);
    }
    if (frameColor_.alpha > 0 && frameWidth_ > 0) {
        CRect f = r;
        // Insetting by half the frame width keeps the whole stroke inside the view: a width of 2
        // insets by 1.
        f.inset(frameWidth_ / 2, frameWidth_ / 2);
        context->setFrameColor(frameColor_);
        context->setLineWidth(frameWidth_);
        context->drawRoundRect(f, radius_, kDrawStroked);
    }
}

void CParamDisplay::drawPlatformText(CDrawContext* context, const std::string& text) {
    CRect r = getViewSize();
    r.inset(textInset_.x, textInset_.y);
    context->setFont(font_);
    context->setFontColor(fontColor_);
    context->drawString(text, r, align_);
}

void CParamDisplay::draw(CDrawContext* context) {
    drawBack(context);
    drawPlatformText(context, getDisplayText());
}

} // namespace VSTGUI
