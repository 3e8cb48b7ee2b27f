/*
 * Shows input and output levels and gain reduction over time, as columns in a ring buffer. Each
 * setter stores the newest reading and folds it into a pending column, keeping the peak level and
 * the deepest reduction. onTimer commits that pending column every kTicksPerColumn ticks. wake and
 * stop add the view to the frame's timer and remove it, so an idle view takes no ticks. When the
 * view is in a window, drawRect keeps a bitmap strip of the drawn columns, copies it shifted left
 * and draws only the newest columns as fills. Without a window, draw fills every column.
 */
#include "levelhistoryview.h"

#include "ui/lib/cdrawcontext.h"
#include "ui/lib/cframe.h"

#include <algorithm>
#include <cmath>

namespace qz {

using namespace VSTGUI;

namespace {
const CColor kBackground(17, 19, 22);
const CColor kGrid(44, 48, 56);
// The input behind the output: where the output lies lower, the band of
// input above it is what the compressor took off.
const CColor kInput(88, 98, 120);
const CColor kOutput(36, 104, 74);
const CColor kOutputEdge(79, 209, 139);
const CColor kReduction(255, 171, 64, 70);
const CColor kReductionEdge(255, 171, 64);

// Limits a level to [kFloorDb, 0]: -75 gives -60 and +3 gives 0. Not-a-number fails the first
// comparison and so gives the floor.
float limitedLevel(double dB) { return static_cast<float>(dB > LevelHistoryView::kFloorDb ? std::min(dB, 0.0) : LevelHistoryView::kFloorDb); }
} // namespace

namespace {
// Columns across a width of logical units (and room for scales that fit
// more of them).
int columnsAcross(double width) { return static_cast<int>(std::ceil(width / LevelHistoryView::kColumnWidth)); }
} // namespace

LevelHistoryView::LevelHistoryView(const CRect& size) : CView(size) {
    setMouseEnabled(false);
    // Twice the columns across, plus 8: for example, 300 units across is 50 columns, so the ring
    // holds 108.
    ring_.resize(static_cast<size_t>(2 * columnsAcross(size.getWidth())) + 8);
    shownColumns_ = columnsAcross(size.getWidth());
}

// A new size drops the whole history and the strip, as the old columns' pixels no longer fit.
void LevelHistoryView::setViewSize(const CRect& size) {
    CView::setViewSize(size);
    ring_.assign(static_cast<size_t>(2 * columnsAcross(size.getWidth())) + 8, Column());
    shownColumns_ = columnsAcross(size.getWidth());
    head_ = 0;
    strip_ = nullptr;
    invalid();
}

// The frame must stop ticking a view that is about to go.
void LevelHistoryView::beforeDelete() {
    if (CFrame* frame = getFrame())
        frame->removeTimerClient(this);
    scrolling_ = false;
    CView::beforeDelete();
}

void LevelHistoryView::setInputLevel(double levelDb) {
    latest_.inputDb = limitedLevel(levelDb);
    // The pending column keeps the loudest input since the last column, so a short peak is not
    // lost between ticks.
    pending_.inputDb = std::max(pending_.inputDb, latest_.inputDb);
    wake();
}

void LevelHistoryView::setOutputLevel(double levelDb) {
    latest_.outputDb = limitedLevel(levelDb);
    pending_.outputDb = std::max(pending_.outputDb, latest_.outputDb);
    wake();
}

void LevelHistoryView::setReduction(double reductionDb) {
    // Not-a-number counts as no reduction. The value is limited to [-30, 0], so +2 gives 0 and -45
    // gives -30.
    latest_.reductionDb =
        static_cast<float>(std::clamp(std::isnan(reductionDb) ? 0.0 : reductionDb, -kReductionRangeDb, 0.0));
    // The minimum keeps the deepest reduction since the last column.
    pending_.reductionDb = std::min(pending_.reductionDb, latest_.reductionDb);
    wake();
}

void LevelHistoryView::wake() {
    ticksWithoutReading_ = 0;
    // Stays idle when the reading is silence and the screen already shows only silence; it also
    // stays idle when already scrolling.
    if (scrolling_ || (latest_.quiet() && quietColumns_ >= shownColumns_))
        return;
    // Without a frame there is no timer, so the view stays idle until the next reading after it is
    // attached.
    if (CFrame* frame = getFrame()) {
        frame->addTimerClient(this);
        scrolling_ = true;
    }
}

void LevelHistoryView::stop() {
    if (CFrame* frame = getFrame())
        frame->removeTimerClient(this);
    scrolling_ = false;
}

void LevelHistoryView::onTimer() {
    // Only every kTicksPerColumn-th call records a column; the calls between only count.
    if (++tickInColumn_ < kTicksPerColumn)
        return;
    tickInColumn_ = 0;
    // The loudest readings (and the deepest reduction) since the last column.
    ring_[static_cast<size_t>(head_ % static_cast<int64_t>(ring_.size()))] = pending_;
    ++head_;
    quietColumns_ = pending_.quiet() ? quietColumns_ + 1 : 0;
    // Starting from the latest readings carries a held level into the next column, even if no new
    // reading comes.
    pending_ = latest_;
    invalid();
    // Silence all across: nothing left to scroll. A host that stopped
    // sending readings in the middle of a sound (playback stopped) leaves
    // the picture as it is; after a silent reading it scrolls on to silence.
    ticksWithoutReading_ += kTicksPerColumn;
    if (scrolling_ && (quietColumns_ >= shownColumns_ ||
                       (ticksWithoutReading_ > kTicksWithoutReading && !latest_.quiet())))
        stop();
}

LevelHistoryView::Column LevelHistoryView::column(int ago) const {
    // Anything older than what was recorded, or what the ring holds, reads as a silent column.
    if (ago < 0 || ago >= head_ || ago >= static_cast<int64_t>(ring_.size()))
        return Column();
    // ago 0 is the newest column: with head_ 5 it reads slot 4.
    return ring_[static_cast<size_t>((head_ - 1 - ago) % static_cast<int64_t>(ring_.size()))];
}

bool LevelHistoryView::geometry(Geometry& g) const {
    CFrame* frame = getFrame();
    // With no frame, or when not fully opaque, the caller falls back to the base drawRect, which
    // ends in draw.
    if (!frame || getAlphaValue() < 1)
        return false;
    g.scale = frame->getScaleFactor();
    CRect window = getAbsoluteRect();
    // Makes the view's rectangle relative to the frame, so that times the scale it gives window
    // pixels.
    window.offset(-frame->getViewSize().left, -frame->getViewSize().top);
    g.box = CRect(std::round(window.left * g.scale), std::round(window.top * g.scale),
                  std::round(window.right * g.scale), std::round(window.bottom * g.scale));
    // At scale 1.5 a column is 9 pixels; at least 1 pixel at any scale.
    g.columnWidth = std::max(1, static_cast<int>(std::lround(kColumnWidth * g.scale)));
    // The oldest column may show in part at the left edge.
    const int width = static_cast<int>(g.box.getWidth());
    // Rounded up, so the oldest column may be cut at the left: 300 pixels at 9 each gives 34,
    // never more than the ring holds.
    g.columns = std::min((width + g.columnWidth - 1) / g.columnWidth, static_cast<int>(ring_.size()));
    return !g.box.isEmpty();
}

void LevelHistoryView::fillColumn(CDrawContext& context, const Column& c, double left, double top, double width,
                                  double height, double pixel) const {
    const double right = left + width, bottom = top + height;
    // Maps dB to a height below the top: -15 dB is a quarter of the way down, and -60 dB is at the
    // bottom.
    const auto levelTop = [&](float dB) { return top + height * (static_cast<double>(dB) / kFloorDb); };
    context.setFillColor(kBackground);
    context.drawRect(CRect(left, top, right, bottom), kDrawFilled);
    if (c.inputDb > kFloorDb) {
        context.setFillColor(kInput);
        context.drawRect(CRect(left, levelTop(c.inputDb), right, bottom), kDrawFilled);
    }
    if (c.outputDb > kFloorDb) {
        const double y = levelTop(c.outputDb);
        context.setFillColor(kOutput);
        context.drawRect(CRect(left, y, right, bottom), kDrawFilled);
        context.setFillColor(kOutputEdge);
        context.drawRect(CRect(left, y, right, std::min(bottom, y + pixel)), kDrawFilled);
    }
    if (c.reductionDb < 0.f) {
        // The reduction hangs from the top: -6 dB reaches a fifth of the height down.
        const double depth = top + height * (-c.reductionDb / kReductionRangeDb);
        context.setFillColor(kReduction);
        context.drawRect(CRect(left, top, right, depth), kDrawFilled);
        context.setFillColor(kReductionEdge);
        context.drawRect(CRect(left, std::max(top, depth - pixel), right, depth), kDrawFilled);
    }
    // A dot of the -12, -24, -36 and -48 dB lines.
    context.setFillColor(kGrid);
    for (int i = 1; i < 5; ++i) {
        // The lines lie at fifths of the height, -12 dB apart since the floor is -60. Each is
        // snapped to a whole pixel so it stays one pixel thin.
        const double y = top + std::floor(height * i / 5.0 / pixel) * pixel;
        context.drawRect(CRect(left, y, right, y + pixel), kDrawFilled);
    }
}

void LevelHistoryView::drawColumns(CDrawContext& context, const Geometry& g, int64_t from, int64_t to, double offsetX,
                                   double offsetY, double unit) const {
    // Columns from before the first tick are silence.
    from = std::max(from, to - g.columns);
    for (int64_t j = from; j < to; ++j) {
        // The newest column, j = to - 1, ends at the right edge; each older one lies one column
        // width further left.
        const double left = g.box.right - static_cast<double>(to - j) * g.columnWidth;
        // The view counts columns back from the newest, so column j is head_ - 1 - j ago.
        fillColumn(context, column(static_cast<int>(head_ - 1 - j)), (left + offsetX) * unit, (g.box.top + offsetY) * unit,
                   g.columnWidth * unit, g.box.getHeight() * unit, unit);
    }
}

// Remakes the strip at window-pixel size, with the newest column at its right edge.
bool LevelHistoryView::rebuildStrip(CDrawContext& context, const Geometry& g) {
    const int w = static_cast<int>(g.box.getWidth()), h = static_cast<int>(g.box.getHeight());
    auto canvas = context.createOffscreenContext(w, h);
    if (!canvas)
        return false;
    CDrawContext& c = canvas->getDrawContext();
    int64_t from = head_ - g.columns;
    const int64_t shift = head_ - stripHead_;
    // The old strip can be reused only at the same box and scale, and only while the shift is
    // smaller than the width; otherwise none of its pixels would remain.
    if (strip_ && stripBox_ == g.box && stripScale_ == g.scale && shift * g.columnWidth < w) {
        // What is drawn already, moved left by the columns added since.
        c.copyPixels(*strip_, CRect(static_cast<double>(shift * g.columnWidth), 0, w, h), CPoint());
        from = stripHead_;
    } else {
        c.setFillColor(kBackground);
        c.drawRect(CRect(0, 0, w, h), kDrawFilled);
    }
    // These offsets turn window pixels into the strip's own coordinates, with its top-left at 0,
    // 0.
    drawColumns(c, g, from, head_, -g.box.left, -g.box.top, 1.0);
    strip_ = canvas->getBitmap();
    // A failed bitmap leaves the old strip fields unchanged, and the caller draws the plain
    // background.
    if (!strip_)
        return false;
    stripBox_ = g.box;
    stripScale_ = g.scale;
    stripHead_ = head_;
    ++stripBuilds_;
    return true;
}

void LevelHistoryView::drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) {
    if (!drawsInLayer(layer))
        return;
    Geometry g;
    if (!geometry(g)) {
        CView::drawRect(context, updateRect, layer);
        return;
    }
    // A moved, resized or rescaled view makes the old strip useless.
    const bool stale = !strip_ || stripBox_ != g.box || stripScale_ != g.scale;
    // Remaking the strip after kStripEvery columns keeps the fills drawn per paint to at most
    // kStripEvery - 1 columns.
    if ((stale || head_ - stripHead_ >= kStripEvery) && !rebuildStrip(*context, g)) {
        CView::drawRect(context, updateRect, layer);
        return;
    }
    // wake and onTimer compare the run of quiet columns against this count.
    shownColumns_ = g.columns;
    const int64_t shift = head_ - stripHead_;
    const double w = g.box.getWidth(), h = g.box.getHeight();
    // Copies the strip from shift columns in, so it lands moved left by the new columns; they fill
    // the space left on the right.
    context->copyPixels(*strip_, CRect(static_cast<double>(shift * g.columnWidth), 0, w, h), g.box.getTopLeft());
    // The newest columns, drawn where the paint's coordinates put them.
    CFrame* frame = getFrame();
    const CPoint toWindow =
        getAbsoluteRect().getTopLeft() - getViewSize().getTopLeft() - frame->getViewSize().getTopLeft();
    // Turns window pixels back into the paint's coordinates, with 1/scale as one pixel, so the
    // fills meet the copied pixels.
    drawColumns(*context, g, stripHead_, head_, -toWindow.x * g.scale, -toWindow.y * g.scale, 1.0 / g.scale);
}

void LevelHistoryView::draw(CDrawContext* context) {
    // Without a window: every column as fills, one unit wide each.
    const CRect& r = getViewSize();
    context->setFillColor(kBackground);
    context->drawRect(r, kDrawFilled);
    const int shown = columnsAcross(r.getWidth());
    context->saveGlobalState();
    context->clipRect(r); // the oldest column may reach past the left edge
    for (int ago = 0; ago < shown; ++ago)
        fillColumn(*context, column(ago), r.right - (ago + 1) * kColumnWidth, r.top, kColumnWidth, r.getHeight(), 1);
    context->restoreGlobalState();
}

} // namespace qz
