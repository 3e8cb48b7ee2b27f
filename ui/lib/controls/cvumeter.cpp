#include "cvumeter.h"

#include "../cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& size, int32_t numLed) : CControl(size), numLed_(std::clamp(numLed, 1, 256)) {
    setMouseEnabled(false);
}

CRect CVuMeter::segmentRect(int32_t i) const {
    const CRect& r = getViewSize();
    const double length = horizontal_ ? r.getWidth() : r.getHeight();
    const double gap = numLed_ > 1 ? std::min(2.0, length / numLed_ / 3) : 0.0;
    const double segment = (length - gap * (numLed_ - 1)) / numLed_;
    if (segment <= 0 || i < 0 || i >= numLed_)
        return CRect();
    const double a = i * (segment + gap);
    return horizontal_ ? CRect(r.left + a, r.top, r.left + a + segment, r.bottom)
                       : CRect(r.left, r.bottom - a - segment, r.right, r.bottom - a);
}

void CVuMeter::invalidValueChange(float oldValue) {
    const float range = getMax() - getMin();
    if (range == 0.f) {
        invalid();
        return;
    }
    // Segment i shows how far the lit length reaches into it, so only the
    // segments between the old and the new length change.
    const double before = std::clamp((oldValue - getMin()) / range, 0.f, 1.f) * numLed_;
    const double now = getValueNormalized() * numLed_;
    const auto first = static_cast<int32_t>(std::floor(std::min(before, now)));
    const auto last = static_cast<int32_t>(std::ceil(std::max(before, now))) - 1;
    CRect changed;
    for (int32_t i = std::max(first, 0); i <= std::min(last, numLed_ - 1); ++i)
        changed.unite(segmentRect(i));
    if (!changed.isEmpty())
        invalidRect(changed);
}

void CVuMeter::draw(CDrawContext* context) { drawSegments(context, getViewSize()); }

void CVuMeter::drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) {
    if (drawsInLayer(layer))
        drawSegments(context, updateRect);
}

void CVuMeter::drawSegments(CDrawContext* context, const CRect& updateRect) {
    const CRect& r = getViewSize();
    if (getDrawBackground())
        context->drawBitmap(*getDrawBackground(), r);
    const double lit = getValueNormalized() * numLed_;
    for (int32_t i = 0; i < numLed_; ++i) {
        const CRect s = segmentRect(i);
        if (s.isEmpty())
            return;
        if (!s.rectOverlap(updateRect))
            continue;
        const double position = static_cast<double>(i) / numLed_;
        const CColor on = position >= highFrom_ ? high_ : position >= midFrom_ ? mid_ : low_;
        CColor color = off_;
        if (lit >= i + 1)
            color = on;
        else if (lit > i) // partly reached: a dimmer segment
            color = CColor(static_cast<uint8_t>(off_.red + (on.red - off_.red) * (lit - i)),
                           static_cast<uint8_t>(off_.green + (on.green - off_.green) * (lit - i)),
                           static_cast<uint8_t>(off_.blue + (on.blue - off_.blue) * (lit - i)));
        context->setFillColor(color);
        context->drawRoundRect(s, 1, kDrawFilled);
    }
}

} // namespace VSTGUI
