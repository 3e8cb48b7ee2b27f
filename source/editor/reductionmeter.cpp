/*
 * Draws a bar that takes no mouse input. dbFor maps the control's normalized value onto [minDb,
 * maxDb]. yFor places a dB level on a scale that is linear on each side of 0 dB, with its own
 * slope above and below. draw fills the background, then the bar from the zero line to the value's
 * end, then the zero line on top. invalidValueChange limits repaints to the span the change
 * touches.
 */
#include "reductionmeter.h"

#include "ui/lib/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace qz {

using namespace VSTGUI;

namespace {
const CColor kBackground(17, 19, 22);
const CColor kZero(123, 129, 140);
const CColor kReduction(255, 171, 64);
const CColor kLift(79, 209, 139);
} // namespace

ReductionMeter::ReductionMeter(const CRect& size, double minDb, double maxDb)
: CControl(size), minDb_(minDb), maxDb_(maxDb) {
    setMouseEnabled(false);
    // The default value is where 0 dB falls in the plain range; for example, -30 to 6 gives 30 /
    // 36, about 0.833.
    setDefaultValue(static_cast<float>((0.0 - minDb) / (maxDb - minDb)));
    setValue(getDefaultValue());
}

double ReductionMeter::dbFor(float normalized) const {
    if (std::isnan(normalized))
        return 0.0;
    return minDb_ + std::clamp(static_cast<double>(normalized), 0.0, 1.0) * (maxDb_ - minDb_);
}

double ReductionMeter::reductionDb() const { return dbFor(getValueNormalized()); }

double ReductionMeter::yFor(double dB) const {
    const CRect& r = getViewSize();
    // With 6 and -30 as the ends, the zero line lies 6 / 36 of the height below the top, so 20
    // units down in a bar 120 tall.
    const double zero = r.top + r.getHeight() * kHighestDb / (kHighestDb - kDeepestDb);
    dB = std::clamp(dB, kDeepestDb, kHighestDb);
    // For example, -15 dB lands halfway between the zero line and the bottom, and 3 dB lands
    // halfway between the zero line and the top.
    return dB >= 0 ? zero - (zero - r.top) * dB / kHighestDb : zero + (r.bottom - zero) * dB / kDeepestDb;
}

void ReductionMeter::invalidValueChange(float oldValue) {
    const double before = yFor(dbFor(oldValue));
    const double after = yFor(reductionDb());
    const double zero = yFor(0);
    const CRect& r = getViewSize();
    // Because the bar always starts at the zero line, the dirty span covers the old end, the new
    // end and that line, with one unit of margin, rounded outward and kept inside the view.
    const double top = std::min({before, after, zero}) - 1, bottom = std::max({before, after, zero}) + 1;
    invalidRect(CRect(r.left, std::max(r.top, std::floor(top)), r.right, std::min(r.bottom, std::ceil(bottom))));
}

void ReductionMeter::drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) {
    // The paint's clip already holds it to the window pixels being repainted
    // (a clip of our own at fractional edges would blend with what is there).
    if (drawsInLayer(layer) && updateRect.rectOverlap(getViewSize()))
        draw(context);
}

void ReductionMeter::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    context->setFillColor(kBackground);
    context->drawRect(r, kDrawFilled);
    const double zero = yFor(0), end = yFor(reductionDb());
    // The color marks the direction: below the line the signal is turned down, above it turned up.
    // When the value is exactly 0 dB, no bar is drawn.
    if (end > zero) {
        context->setFillColor(kReduction);
        context->drawRect(CRect(r.left + 2, zero, r.right - 2, end), kDrawFilled);
    } else if (end < zero) {
        context->setFillColor(kLift);
        context->drawRect(CRect(r.left + 2, end, r.right - 2, zero), kDrawFilled);
    }
    context->setFillColor(kZero);
    // The zero line is one unit tall and centred on its rounded position.
    context->drawRect(CRect(r.left, std::round(zero) - 0.5, r.right, std::round(zero) + 0.5), kDrawFilled);
}

} // namespace qz
