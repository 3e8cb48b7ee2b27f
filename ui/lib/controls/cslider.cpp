/*
 * Paints a slider on top of the geometry in CSliderBase. updateHandleSize picks the handle size
 * that the base uses for its travel range and handle rectangle. draw then paints the background,
 * ticks, groove, value bar and handle in that order. Both the bar and the cap come from the base's
 * handle rectangle, so they always agree. The automatic handle size depends on the view, which is
 * why setViewSize recomputes it.
 */
#include "cslider.h"

#include "../cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CSlider::CSlider(const CRect& size, IControlListener* listener, int32_t tag) : CSliderBase(size, listener, tag) {
    // The base's onWheel multiplies this by the wheel distance and the range, so one unit of
    // distance moves 2% of the range.
    setWheelInc(0.02f);
    // The base starts with a zero handle size, which would give a range of the full length until
    // this runs.
    updateHandleSize();
}

void CSlider::setHandle(CBitmapRef bitmap) {
    handle_ = std::move(bitmap);
    updateHandleSize();
    invalid();
}

void CSlider::setHandleSize(CPoint size) {
    // Each axis is clamped to 0..4096; a zero on either axis makes updateHandleSize fall back to
    // the automatic size.
    drawnHandleSize_ = CPoint(std::clamp(size.x, 0.0, 4096.0), std::clamp(size.y, 0.0, 4096.0));
    updateHandleSize();
    invalid();
}

void CSlider::setViewSize(const CRect& size) {
    CSliderBase::setViewSize(size);
    updateHandleSize();
}

// The bitmap's size comes first, then an explicit drawn size, then the automatic size. A
// horizontal 120x20 view with offset (0, 2) gets 16x16; a vertical 20x40 view gets 20x10.
void CSlider::updateHandleSize() {
    if (handle_) {
        setHandleSizePrivate(handle_->getSize());
        return;
    }
    if (drawnHandleSize_.x > 0 && drawnHandleSize_.y > 0) {
        setHandleSizePrivate(drawnHandleSize_);
        return;
    }
    const CRect& r = getViewSize();
    const CPoint off = getHandleOffset();
    if (isHorizontal())
        setHandleSizePrivate({std::min<CCoord>(16, r.getWidth() / 4), std::max<CCoord>(0, r.getHeight() - 2 * off.y)});
    else
        setHandleSizePrivate({std::max<CCoord>(0, r.getWidth() - 2 * off.x), std::min<CCoord>(16, r.getHeight() / 4)});
}

void CSlider::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    const CRect handle = getHandleRect();
    if (getDrawBackground()) {
        context->drawBitmap(*getDrawBackground(), r);
    } else {
        // Ticks beside a narrow groove that carries the value bar.
        const bool horizontal = isHorizontal();
        const CCoord grooveWidth = 6;
        const CPoint c = r.getCenter();
        // The groove runs between the handle centres at both ends of the travel, so the value bar
        // ends exactly at the handle's centre.
        CRect groove = horizontal ? CRect(r.left + getHandleOffset().x + getHandleSize().x / 2, c.y - grooveWidth / 2,
                                          r.right - getHandleOffset().x - getHandleSize().x / 2, c.y + grooveWidth / 2)
                                  : CRect(c.x - grooveWidth / 2, r.top + getHandleOffset().y + getHandleSize().y / 2,
                                          c.x + grooveWidth / 2, r.bottom - getHandleOffset().y - getHandleSize().y / 2);
        if (tickCount_ > 1) {
            context->setFrameColor(tickColor_);
            context->setLineWidth(1);
            for (int i = 0; i < tickCount_; ++i) {
                const double t = static_cast<double>(i) / (tickCount_ - 1);
                // Major ticks sit at both ends and at a middle tick, which exists only for odd
                // counts. With 5 ticks, i = 2 is major because 2 * 2 == 4.
                const bool major = i == 0 || i == tickCount_ - 1 || i * 2 == tickCount_ - 1;
                const CCoord len = major ? 7 : 4;
                if (horizontal) {
                    // The added half pixel centres the 1 px line on a whole pixel column.
                    const CCoord x = std::round(groove.left + t * groove.getWidth()) + 0.5;
                    context->drawLine({x, r.top + 1}, {x, r.top + 1 + len});
                    context->drawLine({x, r.bottom - 1 - len}, {x, r.bottom - 1});
                } else {
                    const CCoord y = std::round(groove.top + t * groove.getHeight()) + 0.5;
                    context->drawLine({r.left + 1, y}, {r.left + 1 + len, y});
                    context->drawLine({r.right - 1 - len, y}, {r.right - 1, y});
                }
            }
        }
        context->setFillColor(backColor_);
        context->drawRoundRect(groove, grooveWidth / 2, kDrawFilled);
        context->setFrameColor(frameColor_);
        context->setLineWidth(1);
        CRect grooveEdge = groove;
        // Grown by half a pixel so the 1 px stroke sits just outside the filled groove.
        grooveEdge.inset(-0.5, -0.5);
        context->drawRoundRect(grooveEdge, grooveWidth / 2 + 0.5, kDrawStroked);
        CRect bar = groove;
        if (fromCenter_) {
            // Between the middle of the range and the handle.
            const CCoord middle = handlePositionAt(0.5) + (horizontal ? getHandleSize().x : getHandleSize().y) / 2;
            // middle is the handle centre at value 0.5 and at is the centre now; min and max order
            // them, so the bar works on either side.
            const CCoord at = horizontal ? handle.getCenter().x : handle.getCenter().y;
            if (horizontal) {
                bar.left = std::min(middle, at);
                bar.right = std::max(middle, at);
            } else {
                bar.top = std::min(middle, at);
                bar.bottom = std::max(middle, at);
            }
        } else if (horizontal) {
            const CCoord x = handle.getCenter().x;
            // An inverse horizontal slider has its minimum at the right, so the bar runs from the
            // handle to the right end.
            if (isInverse()) bar.left = x; else bar.right = x;
        } else {
            const CCoord y = handle.getCenter().y;
            if (isInverse()) bar.top = y; else bar.bottom = y;
        }
        // At the minimum, or at the centre in bipolar drawing, the bar has no extent and is
        // skipped.
        if (!bar.isEmpty()) {
            context->fillLinearGradient(bar, grooveWidth / 2,
                                        CGradient::twoColor(valueColor_, valueColor_.withAlpha(170)),
                                        bar.getTopLeft(), horizontal ? CPoint(bar.right, bar.top) : CPoint(bar.left, bar.bottom));
        }
    }
    if (handle_) {
        // A handle bitmap replaces the drawn cap entirely.
        context->drawBitmap(*handle_, handle);
        return;
    }
    // A zero-sized handle gets no cap.
    if (handle.isEmpty())
        return;
    // A drawn cap: shadow, gradient body, an index line across the middle.
    CRect shadow = handle;
    shadow.offset(0, 1.5);
    context->setFillColor(CColor(0, 0, 0, 110));
    context->drawRoundRect(shadow, 3, kDrawFilled);
    CRect body = handle;
    body.inset(0.5, 0.5);
    // The top is 30 lighter, capped at 255, and the bottom is three fifths of the colour: a
    // channel of 210 gives 240 and 126.
    const CColor top(std::min(255, handleColor_.red + 30), std::min(255, handleColor_.green + 30),
                     std::min(255, handleColor_.blue + 30));
    const CColor bottom(handleColor_.red * 3 / 5, handleColor_.green * 3 / 5, handleColor_.blue * 3 / 5);
    context->fillLinearGradient(body, 3, CGradient::twoColor(top, bottom), {body.left, body.top}, {body.left, body.bottom});
    context->setFrameColor(CColor(20, 20, 24, 200));
    context->setLineWidth(1);
    context->drawRoundRect(body, 3, kDrawStroked);
    context->setFrameColor(CColor(30, 32, 36));
    context->setLineWidth(2);
    // The index line crosses the axis: it is vertical on a horizontal slider and horizontal on a
    // vertical one.
    const CPoint c = handle.getCenter();
    if (isHorizontal())
        context->drawLine({c.x, body.top + 3}, {c.x, body.bottom - 3});
    else
        context->drawLine({body.left + 3, c.y}, {body.right - 3, c.y});
}

} // namespace VSTGUI
