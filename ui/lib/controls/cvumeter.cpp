#include "cvumeter.h"

#include "../cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& size, int32_t numLed) : CControl(size), numLed_(std::clamp(numLed, 1, 256)) {
    setMouseEnabled(false);
}

void CVuMeter::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    if (getDrawBackground())
        context->drawBitmap(*getDrawBackground(), r);
    const double length = horizontal_ ? r.getWidth() : r.getHeight();
    const double gap = numLed_ > 1 ? std::min(2.0, length / numLed_ / 3) : 0.0;
    const double segment = (length - gap * (numLed_ - 1)) / numLed_;
    if (segment <= 0)
        return;
    const double lit = getValueNormalized() * numLed_;
    for (int32_t i = 0; i < numLed_; ++i) {
        const double position = static_cast<double>(i) / numLed_;
        CColor on = position >= highFrom_ ? high_ : position >= midFrom_ ? mid_ : low_;
        CColor color = off_;
        if (lit >= i + 1)
            color = on;
        else if (lit > i) // partly reached: a dimmer segment
            color = CColor(static_cast<uint8_t>(off_.red + (on.red - off_.red) * (lit - i)),
                           static_cast<uint8_t>(off_.green + (on.green - off_.green) * (lit - i)),
                           static_cast<uint8_t>(off_.blue + (on.blue - off_.blue) * (lit - i)));
        const double a = i * (segment + gap);
        CRect s = horizontal_ ? CRect(r.left + a, r.top, r.left + a + segment, r.bottom)
                              : CRect(r.left, r.bottom - a - segment, r.right, r.bottom - a);
        context->setFillColor(color);
        context->drawRoundRect(s, 1, kDrawFilled);
    }
}

} // namespace VSTGUI
