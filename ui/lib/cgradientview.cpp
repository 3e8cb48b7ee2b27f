/*
 * Draws a gradient panel. When a frame shows, the gradient fills a rounded rectangle shrunk by
 * half the frame width, and the frame is stroked along that same outline.
 */
#include "cgradientview.h"

#include "cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

CGradientView::CGradientView(const CRect& size) : CView(size) { setMouseEnabled(false); }

void CGradientView::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    CRect body = r;
    if (frameColor_.alpha > 0 && frameWidth_ > 0)
        body.inset(frameWidth_ / 2, frameWidth_ / 2);
    if (gradient_) {
        // The angle turns the gradient's direction around the centre; 90
        // runs from top to bottom.
        const double a = angle_ * M_PI / 180.0;
        const CPoint c = r.getCenter();
        // half is half the view's extent along the gradient direction, so the gradient spans the
        // whole view: at 90 degrees it is height/2 and runs from top centre to bottom centre.
        const double half = (std::abs(std::cos(a)) * r.getWidth() + std::abs(std::sin(a)) * r.getHeight()) / 2;
        const CPoint d(std::cos(a) * half, std::sin(a) * half);
        context->fillLinearGradient(body, radius_, *gradient_, c - d, c + d);
    }
    if (frameColor_.alpha > 0 && frameWidth_ > 0) {
        context->setFrameColor(frameColor_);
        context->setLineWidth(frameWidth_);
        context->drawRoundRect(body, radius_, kDrawStroked);
    }
}

} // namespace VSTGUI
