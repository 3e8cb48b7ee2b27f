/*
 * Shows a transfer curve and a moving level dot. computeCurve samples the engine's gain function
 * into curve_ whenever setSettings changes something. outputDb interpolates that table, and
 * pointFor maps level pairs into the view. drawRect caches the background, grid and curve as a
 * bitmap in window pixels. It rebuilds the bitmap only when the curve count, the pixel box or the
 * scale changes, and draws the dot over each copy. setInputLevel invalidates only the dot's old
 * and new boxes.
 */
#include "transfercurveview.h"

#include "engine/gaincurve.h"
#include "ui/lib/cdrawcontext.h"
#include "ui/lib/cframe.h"

#include <algorithm>
#include <cmath>

namespace qz {

using namespace VSTGUI;

namespace {
const CColor kBackground(17, 19, 22);
const CColor kGrid(42, 45, 52);
const CColor kUnity(70, 75, 86);
const CColor kThreshold(255, 171, 64, 90);
const CColor kCurve(255, 171, 64);
const CColor kDot(245, 247, 250);
constexpr double kDotRadius = 3.5;
} // namespace

TransferCurveView::TransferCurveView(const CRect& size) : CView(size) {
    setMouseEnabled(false);
    computeCurve();
}

void TransferCurveView::setSettings(double thresholdDb, double ratio, bool softKnee) {
    // Exact repeats change nothing, so computations_ stays put and the cached picture is kept.
    if (thresholdDb == thresholdDb_ && ratio == ratio_ && softKnee == softKnee_)
        return;
    thresholdDb_ = thresholdDb;
    ratio_ = ratio;
    softKnee_ = softKnee;
    computeCurve();
    invalid();
}

void TransferCurveView::setInputLevel(double levelDb) {
    // NaN and levels at or below the floor both become the floor, which hides the dot; levels
    // above 0 dB are capped.
    if (!(levelDb > kFloorDb))
        levelDb = kFloorDb;
    levelDb = std::min(levelDb, 0.0);
    if (levelDb == inputDb_)
        return;
    // The boxes are taken before and after the store, so both the old and the new places get
    // repainted.
    const CRect before = dotRect();
    inputDb_ = levelDb;
    const CRect after = dotRect();
    if (!before.isEmpty())
        invalidRect(before);
    if (!after.isEmpty())
        invalidRect(after);
}

void TransferCurveView::computeCurve() {
    // The gain the engine settles to for a steady level at the envelope's
    // value, through the same function the reference loop applies.
    GainCurve curve;
    // The curve takes the slope 1 / ratio and knee mode 1 for soft or 0 for hard, as the engine's
    // settings do.
    prepareGainCurve(curve, thresholdDb_, 1.0 / ratio_, softKnee_ ? 1 : 0);
    const double theta = std::pow(10.0, thresholdDb_ / 20.0);
    for (int i = 0; i < kPoints; ++i) {
        // The step is 60 / 120 = 0.5 dB, so i = 40 is -40 dB and i = 120 is 0 dB.
        const double in = kFloorDb + i * (-kFloorDb / (kPoints - 1));
        const double gain = referenceGain(std::pow(10.0, in / 20.0), theta, 1.0 / theta, curve, softKnee_);
        curve_[static_cast<size_t>(i)] = in + 20.0 * std::log10(gain);
    }
    // The counter tells drawRect that the cached picture is out of date.
    ++computations_;
}

double TransferCurveView::outputDb(double inputDb) const {
    // For example, -20.25 dB gives x = 79.5, so i = 79 and f = 0.5, the mean of the two
    // neighbours. The cap on i keeps 0 dB (x = 120) at i = 119 with f = 1.
    const double x = std::clamp((inputDb - kFloorDb) / (-kFloorDb) * (kPoints - 1), 0.0, kPoints - 1.0);
    const auto i = std::min(static_cast<int>(x), kPoints - 2);
    const double f = x - i;
    return curve_[static_cast<size_t>(i)] * (1 - f) + curve_[static_cast<size_t>(i) + 1] * f;
}

CPoint TransferCurveView::pointFor(double inputDb, double outputDb) const {
    const CRect& r = getViewSize();
    const double fx = (std::clamp(inputDb, kFloorDb, 0.0) - kFloorDb) / -kFloorDb;
    // Output levels beyond the axis are pinned to the view's edges; -30 in and -30 out lands at
    // the centre.
    const double fy = (std::clamp(outputDb, kFloorDb, 0.0) - kFloorDb) / -kFloorDb;
    return CPoint(r.left + fx * r.getWidth(), r.bottom - fy * r.getHeight());
}

CRect TransferCurveView::dotRect() const {
    if (!(inputDb_ > kFloorDb))
        return CRect();
    const CPoint c = pointFor(inputDb_, outputDb(inputDb_));
    // The box extends 1.5 units beyond the dot's radius and is cut to the view, so a dot off the
    // view gives an empty box.
    const double reach = kDotRadius + 1.5;
    CRect box(c.x - reach, c.y - reach, c.x + reach, c.y + reach);
    box.bound(getViewSize());
    return box;
}

void TransferCurveView::setViewSize(const CRect& size) {
    CView::setViewSize(size);
    invalid();
}

void TransferCurveView::drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) {
    if (!drawsInLayer(layer) || !updateRect.rectOverlap(getViewSize()))
        return;
    // The curve and its grid from their picture, the dot drawn over it.
    CFrame* frame = getFrame();
    // Without a frame, or when drawn translucent, the view paints directly each time and does not
    // use the picture.
    if (!frame || getAlphaValue() < 1) {
        draw(context);
        return;
    }
    const double scale = frame->getScaleFactor();
    CRect window = getAbsoluteRect();
    window.offset(-frame->getViewSize().left, -frame->getViewSize().top);
    // The picture's box is the view's rect relative to the frame, scaled and rounded to whole
    // window pixels.
    const CRect box(std::round(window.left * scale), std::round(window.top * scale), std::round(window.right * scale),
                    std::round(window.bottom * scale));
    if (!picture_ || pictureBox_ != box || pictureScale_ != scale || pictureOf_ != computations_) {
        picture_ = nullptr;
        auto canvas = context->createOffscreenContext(static_cast<int>(box.getWidth()), static_cast<int>(box.getHeight()));
        if (canvas) {
            CDrawContext& c = canvas->getDrawContext();
            // The scale and shift map the view's own coordinates onto the bitmap's pixel origin.
            c.scale(box.getWidth() / getViewSize().getWidth());
            c.translate(CPoint(-getViewSize().left, -getViewSize().top));
            drawCurve(&c);
            picture_ = canvas->getBitmap();
        }
        // If no offscreen bitmap can be made, this paint is drawn directly and the cache fields
        // stay unchanged, so the next paint tries again.
        if (!picture_) {
            draw(context);
            return;
        }
        pictureBox_ = box;
        pictureScale_ = scale;
        pictureOf_ = computations_;
        ++pictureBuilds_;
    }
    // The picture is copied at its pixel box, and the dot is then drawn in view coordinates over
    // it.
    context->copyPixels(*picture_, CRect(0, 0, box.getWidth(), box.getHeight()), box.getTopLeft());
    drawDot(context);
}

void TransferCurveView::draw(CDrawContext* context) {
    drawCurve(context);
    drawDot(context);
}

void TransferCurveView::drawCurve(CDrawContext* context) const {
    const CRect& r = getViewSize();
    context->setFillColor(kBackground);
    context->drawRect(r, kDrawFilled);
    // Every 12 dB on both axes.
    context->setLineWidth(1);
    context->setFrameColor(kGrid);
    // Grid lines at -48, -36, -24 and -12 dB, four on each axis; the added 0.5 centres each
    // one-unit line on a pixel.
    for (double dB = -48; dB < 0; dB += 12) {
        const CPoint p = pointFor(dB, dB);
        context->drawLine(CPoint(std::round(p.x) + 0.5, r.top), CPoint(std::round(p.x) + 0.5, r.bottom));
        context->drawLine(CPoint(r.left, std::round(p.y) + 0.5), CPoint(r.right, std::round(p.y) + 0.5));
    }
    context->setFrameColor(kUnity);
    context->drawLine(pointFor(kFloorDb, kFloorDb), pointFor(0, 0));
    // The threshold's place on the input axis.
    const double tx = std::round(pointFor(thresholdDb_, 0).x) + 0.5;
    context->setFrameColor(kThreshold);
    context->drawLine(CPoint(tx, r.top), CPoint(tx, r.bottom));

    context->setLineWidth(2);
    context->setFrameColor(kCurve);
    // The curve is drawn as 120 straight segments through the table's points.
    CPoint previous = pointFor(kFloorDb, curve_[0]);
    for (int i = 1; i < kPoints; ++i) {
        const CPoint next = pointFor(kFloorDb + i * (-kFloorDb / (kPoints - 1)), curve_[static_cast<size_t>(i)]);
        context->drawLine(previous, next);
        previous = next;
    }
}

void TransferCurveView::drawDot(CDrawContext* context) const {
    if (!(inputDb_ > kFloorDb))
        return;
    const CPoint c = pointFor(inputDb_, outputDb(inputDb_));
    // At the edges the dot is cut by the view, which its repaints cover.
    context->saveGlobalState();
    context->clipRect(getViewSize());
    context->setFillColor(kDot);
    context->drawEllipse(CRect(c.x - kDotRadius, c.y - kDotRadius, c.x + kDotRadius, c.y + kDotRadius), kDrawFilled);
    context->restoreGlobalState();
}

} // namespace qz
