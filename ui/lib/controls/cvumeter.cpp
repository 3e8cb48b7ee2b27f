#include "cvumeter.h"

#include "../cdrawcontext.h"
#include "../cframe.h"

#include <cmath>
#include <utility>
#include <vector>

namespace VSTGUI {

namespace {
// The whole device pixels that a rectangle touches.
CRect pixelsTouched(const CRect& r) {
    return CRect(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
}
} // namespace

CVuMeter::CVuMeter(const CRect& size, int32_t numLed) : CControl(size), numLed_(std::clamp(numLed, 1, 256)) {
    setMouseEnabled(false);
}

void CVuMeter::lookChanged() {
    strips_ = Strips();
    invalid();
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
    if (!drawsInLayer(layer))
        return;
    if (layer == CDrawLayer::Dynamic && drawFromStrips(context, updateRect))
        return;
    drawSegments(context, updateRect);
}

CColor CVuMeter::segmentColor(int32_t i, double lit) const {
    if (!(lit > i))
        return off_;
    const double position = static_cast<double>(i) / numLed_;
    const CColor on = position >= highFrom_ ? high_ : position >= midFrom_ ? mid_ : low_;
    if (lit >= i + 1)
        return on;
    // Partly reached: a dimmer segment.
    return CColor(static_cast<uint8_t>(off_.red + (on.red - off_.red) * (lit - i)),
                  static_cast<uint8_t>(off_.green + (on.green - off_.green) * (lit - i)),
                  static_cast<uint8_t>(off_.blue + (on.blue - off_.blue) * (lit - i)));
}

void CVuMeter::fillSegments(CDrawContext* context, const CRect& updateRect, double lit) {
    for (int32_t i = 0; i < numLed_; ++i) {
        const CRect s = segmentRect(i);
        if (s.isEmpty())
            return;
        if (!s.rectOverlap(updateRect))
            continue;
        context->setFillColor(segmentColor(i, lit));
        context->drawRoundRect(s, 1, kDrawFilled);
    }
}

void CVuMeter::drawSegments(CDrawContext* context, const CRect& updateRect) {
    if (getDrawBackground())
        context->drawBitmap(*getDrawBackground(), getViewSize());
    fillSegments(context, updateRect, getValueNormalized() * numLed_);
}

bool CVuMeter::drawFromStrips(CDrawContext* context, const CRect& updateRect) {
    // The pictures hold the static layer beneath the meter: they stand for
    // a paint only where nothing else lies beneath it.
    CFrame* frame = getFrame();
    if (!frame || !frame->getStaticLayer() || !isOverStaticLayerOnly() || getAlphaValue() < 1 || getDrawBackground())
        return false;
    const CBitmap& layer = *frame->getStaticLayer();
    const double scale = frame->getScaleFactor();
    // The frame's children lie at its window's origin, whatever its own.
    const CPoint toWindow =
        getAbsoluteRect().getTopLeft() - getViewSize().getTopLeft() - frame->getViewSize().getTopLeft();
    CRect window = getViewSize();
    window.offset(toWindow.x, toWindow.y);
    CRect box = pixelsTouched(window.scaled(scale));
    box.bound(CRect(CPoint(), layer.getSize()));
    if (box.isEmpty())
        return true;
    if (!ensureStrips(*context, *frame, window, scale, box))
        return false;
    CRect update = updateRect;
    update.offset(toWindow.x, toWindow.y);
    update = pixelsTouched(update.scaled(scale));
    update.bound(box);
    if (update.isEmpty())
        return true;

    // Along the meter, in window pixels: from where on the pixels look as
    // in the lit picture, up to where they look as in the dark one; in
    // between (a partly lit segment) they are drawn.
    const double lit = getValueNormalized() * numLed_;
    const double reached = std::clamp(lit, 0.0, static_cast<double>(numLed_));
    const auto fullyLit = static_cast<int32_t>(std::floor(reached)); // segments below are lit
    const auto notDark = static_cast<int32_t>(std::ceil(reached));   // segments below are not dark
    const auto extent = [&](int32_t i) {
        CRect r = segmentRect(i);
        r.offset(toWindow.x, toWindow.y);
        r = pixelsTouched(r.scaled(scale));
        return horizontal_ ? std::pair(r.left, r.right) : std::pair(r.top, r.bottom);
    };
    const double start = horizontal_ ? box.left : box.top;
    const double end = horizontal_ ? box.right : box.bottom;
    const auto along = [&](double from, double to) {
        from = std::clamp(from, start, end);
        to = std::clamp(to, start, end);
        CRect r = horizontal_ ? CRect(from, box.top, to, box.bottom) : CRect(box.left, from, box.right, to);
        r.bound(update);
        return r;
    };
    CRect litPart, drawnPart, darkPart;
    if (segmentRect(0).isEmpty()) {
        darkPart = along(start, end); // no segments to show
    } else if (horizontal_) {
        // Lit from the left.
        const double litEnd = fullyLit >= numLed_ ? end : extent(fullyLit).first;
        const double darkStart = std::max(litEnd, notDark <= 0 ? start : extent(notDark - 1).second);
        litPart = along(start, litEnd);
        drawnPart = along(litEnd, darkStart);
        darkPart = along(darkStart, end);
    } else {
        // Lit from the bottom.
        const double litStart = fullyLit >= numLed_ ? start : extent(fullyLit).second;
        const double darkEnd = std::min(litStart, notDark <= 0 ? end : extent(notDark - 1).first);
        darkPart = along(start, darkEnd);
        drawnPart = along(darkEnd, litStart);
        litPart = along(litStart, end);
    }
    const CPoint origin = box.getTopLeft();
    for (const auto& [part, strip] : {std::pair(litPart, &strips_.lit), std::pair(darkPart, &strips_.dark)}) {
        if (part.isEmpty())
            continue;
        CRect source = part;
        source.offset(-origin.x, -origin.y);
        context->copyPixels(**strip, source, part.getTopLeft());
    }
    if (!drawnPart.isEmpty()) {
        // The frame has copied the layer there: drawn over it, as a paint
        // without the pictures would. Neighbours that share those pixels
        // are drawn there only; a segment alone in them is drawn whole (a
        // clip makes cairo's fill twice as dear).
        CRect drawn = drawnPart.scaled(1 / scale);
        drawn.offset(-toWindow.x, -toWindow.y);
        int32_t reaching = 0;
        for (int32_t i = 0; i < numLed_ && reaching < 2; ++i)
            reaching += segmentRect(i).rectOverlap(drawn);
        if (reaching > 1) {
            context->saveGlobalState();
            context->clipRect(drawn);
            fillSegments(context, drawn, lit);
            context->restoreGlobalState();
        } else {
            fillSegments(context, drawn, lit);
        }
    }
    return true;
}

bool CVuMeter::ensureStrips(CDrawContext& context, const CFrame& frame, const CRect& window, double scale,
                            const CRect& box) {
    if (strips_.lit && strips_.dark && strips_.box == box && strips_.window == window && strips_.scale == scale &&
        strips_.layerBuild == frame.getStaticLayerBuilds())
        return true;
    strips_ = Strips();
    const CBitmap& layer = *frame.getStaticLayer();
    CBitmapRef lit = drawStrip(context, frame, layer, box, scale, numLed_);
    CBitmapRef dark = drawStrip(context, frame, layer, box, scale, 0);
    if (!lit || !dark)
        return false;
    strips_ = {std::move(lit), std::move(dark), box, window, scale, frame.getStaticLayerBuilds()};
    ++stripBuilds_;
    return true;
}

CBitmapRef CVuMeter::drawStrip(CDrawContext& context, const CFrame& frame, const CBitmap& layer, const CRect& box,
                               double scale, double lit) {
    // Drawn where a paint draws it, in a surface reaching from the window's
    // origin to the meter, so that every edge falls on the same pixels;
    // then the meter's part is kept.
    auto canvas = context.createOffscreenContext(static_cast<int>(box.right), static_cast<int>(box.bottom));
    auto strip = context.createOffscreenContext(static_cast<int>(box.getWidth()), static_cast<int>(box.getHeight()));
    if (!canvas || !strip)
        return nullptr;
    CDrawContext& c = canvas->getDrawContext();
    c.copyPixels(layer, box, box.getTopLeft());
    c.saveGlobalState();
    c.scale(scale);
    // The containers' clips and offsets on the way down, as a paint applies them.
    std::vector<const CViewContainer*> containers;
    for (const CViewContainer* p = getParentView(); p && p != &frame; p = p->getParentView())
        containers.push_back(p);
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        c.clipRect((*it)->getViewSize());
        c.translate((*it)->getViewSize().getTopLeft());
    }
    fillSegments(&c, getViewSize(), lit);
    c.restoreGlobalState();
    const CBitmapRef drawn = canvas->getBitmap();
    if (!drawn)
        return nullptr;
    strip->getDrawContext().copyPixels(*drawn, box, CPoint());
    return strip->getBitmap();
}

} // namespace VSTGUI
