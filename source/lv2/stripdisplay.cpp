/*
 * Carries a compressor's readings from the audio thread to a picture drawn on the host's thread.
 * update() publishes each block's readings through a seqlock and asks the host to redraw when
 * enough samples have passed and something visible differs from what it last asked for. render()
 * reads the newest readings with published() and keeps one cairo ARGB32 surface sized by
 * stripLayout. It redraws that surface only when the readings differ from what it last drew.
 * draw() paints the background, the static curve from StaticCurve with the input dot, and the
 * reduction bar.
 */
#include "stripdisplay.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace qz::lv2 {

void StaticCurve::prepare(const StripSettings& settings) {
    softKnee = settings.softKnee;
    // Threshold as a linear level, 10^(dB/20): -20 dB gives 0.1, the field's default.
    thresholdLinear = std::pow(10.0, settings.thresholdDb * 0.05);
    // The slope is passed as 1/ratio, so ratio 4 gives 0.25; the knee flag goes as 1 or 0.
    prepareGainCurve(curve, settings.thresholdDb, 1.0 / settings.ratio, softKnee ? 1 : 0);
}

double StaticCurve::gainDb(double inputDb) const {
    // A steady signal: the envelope sits at the input level and the
    // threshold has settled on its target.
    const double level = std::pow(10.0, inputDb * 0.05);
    // The linear gain is turned back into dB, so a gain of 0.5 reads about -6.02 dB.
    return 20.0 * std::log10(referenceGain(level, thresholdLinear, 1.0 / thresholdLinear, curve, softKnee));
}

StripDisplay::~StripDisplay() {
    if (surface)
        cairo_surface_destroy(surface);
}

void StripDisplay::setSampleRate(double sampleRate) {
    // Samples between redraw requests: 48000 Hz / 30 gives 1600, and at least 1 at very low rates.
    redrawInterval = static_cast<uint64_t>(std::max(1.0, std::round(sampleRate / kRedrawRateHz)));
}

bool StripDisplay::differsOnScreen(const StripReadings& a, const StripReadings& b) {
    // Levels compare in tenths of a dB, so -12.34 and -12.31 (both -123) count as the same
    // picture.
    const auto tenths = [](double dB) { return std::lround(dB * 10.0); };
    return tenths(a.inputDb) != tenths(b.inputDb) || tenths(a.reductionDb) != tenths(b.reductionDb) ||
           !(a.settings == b.settings);
}

void StripDisplay::publish(const StripReadings& now) {
    // Only the audio thread writes the sequence, so a relaxed load sees its own last value.
    const uint32_t sequence = shared.sequence.load(std::memory_order_relaxed);
    // An odd sequence marks a write under way; the release fence keeps the field stores from being
    // seen before it.
    shared.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    shared.inputDb.store(now.inputDb, std::memory_order_relaxed);
    shared.reductionDb.store(now.reductionDb, std::memory_order_relaxed);
    shared.thresholdDb.store(now.settings.thresholdDb, std::memory_order_relaxed);
    shared.ratio.store(now.settings.ratio, std::memory_order_relaxed);
    shared.softKnee.store(now.settings.softKnee, std::memory_order_relaxed);
    shared.bypassed.store(now.settings.bypassed, std::memory_order_relaxed);
    // Even again, with release, so a reader that acquires this value sees every field stored
    // above.
    shared.sequence.store(sequence + 2, std::memory_order_release);
}

StripReadings StripDisplay::published() const {
    for (;;) {
        const uint32_t before = shared.sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            // A write is under way: a few stores, unless the audio thread
            // was preempted in the middle of them.
            std::this_thread::yield();
            continue;
        }
        StripReadings r;
        r.inputDb = shared.inputDb.load(std::memory_order_relaxed);
        r.reductionDb = shared.reductionDb.load(std::memory_order_relaxed);
        r.settings.thresholdDb = shared.thresholdDb.load(std::memory_order_relaxed);
        r.settings.ratio = shared.ratio.load(std::memory_order_relaxed);
        r.settings.softKnee = shared.softKnee.load(std::memory_order_relaxed);
        r.settings.bypassed = shared.bypassed.load(std::memory_order_relaxed);
        // Orders the field loads before the second read of the sequence.
        std::atomic_thread_fence(std::memory_order_acquire);
        // An unchanged even sequence means no write overlapped the copy; otherwise the loop reads
        // again.
        if (shared.sequence.load(std::memory_order_relaxed) == before)
            return r;
    }
}

void StripDisplay::start(const StripReadings& now) {
    publish(now);
    // The first update compares against these readings, so it asks only when something changed
    // after set-up.
    requested = now;
}

void StripDisplay::update(const StripReadings& now, uint32_t numSamples) {
    publish(now);
    // Saturating: a display left alone for days still asks at once.
    const uint64_t limit = ~uint64_t{0} / 2;
    // The cap leaves room for any uint32_t block, so the sum never wraps.
    sinceRequest = std::min(limit, sinceRequest + numSamples);
    // sinceRequest keeps growing while nothing changes, so the first visible change after a quiet
    // spell asks at once.
    if (!host || !host->queueDraw || sinceRequest < redrawInterval || !differsOnScreen(now, requested))
        return;
    requested = now;
    sinceRequest = 0;
    host->queueDraw(host->handle);
}

InlineDisplayImage* StripDisplay::render(uint32_t maxWidth, uint32_t maxHeight) {
    const StripLayout layout = stripLayout(maxWidth, maxHeight);
    if (layout.width == 0)
        return nullptr;
    // The surface is kept while the size stays; a new size replaces it and forces a redraw.
    if (!surface || cairo_image_surface_get_width(surface) != layout.width ||
        cairo_image_surface_get_height(surface) != layout.height) {
        if (surface)
            cairo_surface_destroy(surface);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width, layout.height);
        drawnValid = false;
        // A failed create still returns a surface object that must be destroyed; the next render
        // tries again.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return nullptr;
        }
    }
    // The host may ask again with nothing new (a strip resized elsewhere,
    // an expose): the picture it has is still right.
    const StripReadings now = published();
    if (!drawnValid || differsOnScreen(now, drawn)) {
        draw(now, layout);
        drawn = now;
        drawnValid = true;
    }
    // The image points into the surface's own pixels, valid until the surface is replaced or
    // destroyed.
    image = {cairo_image_surface_get_data(surface), layout.width, layout.height,
             cairo_image_surface_get_stride(surface)};
    return &image;
}

namespace {

void setColour(cairo_t* cr, uint32_t rgb) {
    // Each byte of 0xRRGGBB is scaled to 0..1: 0x804000 gives about 0.502, 0.251 and 0.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

void fillRect(cairo_t* cr, const StripRect& r, uint32_t rgb) {
    setColour(cr, rgb);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
}

// Input level against output level, -60 to 0 dB each way.
void drawGraph(cairo_t* cr, const StripRect& g, const StripReadings& r) {
    const double span = -kStripFloorDb;
    // -60 dB maps to the left edge and 0 dB to the right: with width 120, -30 dB lands at g.x +
    // 60. yOf is flipped because cairo's y grows downward.
    const auto xOf = [&](double dB) { return g.x + (dB - kStripFloorDb) / span * g.width; };
    const auto yOf = [&](double dB) { return g.y + g.height - (dB - kStripFloorDb) / span * g.height; };
    cairo_save(cr);
    cairo_rectangle(cr, g.x, g.y, g.width, g.height);
    // The clip keeps the wide curve, the dot and outputs lifted above 0 dB inside the graph.
    cairo_clip(cr);

    // Grid lines every 10 dB, on pixel centres so they stay one pixel wide.
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kStripGrid);
    // Lines at -50 to -10 dB; the floor and 0 dB lie on the graph's edges.
    for (double dB = kStripFloorDb + 10.0; dB < 0.0; dB += 10.0) {
        const double x = std::floor(xOf(dB)) + 0.5;
        const double y = std::floor(yOf(dB)) + 0.5;
        cairo_move_to(cr, x, g.y);
        cairo_line_to(cr, x, g.y + g.height);
        cairo_move_to(cr, g.x, y);
        cairo_line_to(cr, g.x + g.width, y);
    }
    cairo_stroke(cr);
    setColour(cr, kStripUnity);
    // The unity diagonal, where output equals input, for judging the curve against it.
    cairo_move_to(cr, xOf(kStripFloorDb), yOf(kStripFloorDb));
    cairo_line_to(cr, xOf(0.0), yOf(0.0));
    cairo_stroke(cr);

    // The curve, one point per pixel column.
    StaticCurve curve;
    curve.prepare(r.settings);
    for (int i = 0; i <= g.width; ++i) {
        // i runs to g.width inclusive, so both ends are drawn: with width 120, i = 60 is -30 dB.
        const double inDb = kStripFloorDb + span * i / g.width;
        const double y = yOf(inDb + curve.gainDb(inDb));
        if (i == 0)
            cairo_move_to(cr, g.x + i, y);
        else
            cairo_line_to(cr, g.x + i, y);
    }
    // At least two pixels: some pixel of every column lies wholly on it.
    cairo_set_line_width(cr, std::max(2.0, g.width / 60.0));
    setColour(cr, r.settings.bypassed ? kStripCurveBypassed : kStripCurve);
    cairo_stroke(cr);

    // Where the input stands on it, while there is any.
    if (!r.settings.bypassed && r.inputDb > kStripFloorDb) {
        // An input above 0 dB is pinned to 0 so the dot stays on the graph's right edge.
        const double inDb = std::min(r.inputDb, 0.0);
        const double radius = std::max(2.0, g.width / 40.0);
        cairo_arc(cr, xOf(inDb), yOf(inDb + curve.gainDb(inDb)), radius, 0.0, 2.0 * std::numbers::pi);
        setColour(cr, kStripDot);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// The reduction bar: ticks every 10 dB under the lit part, which covers
// whole pixels only, so its length reads exactly.
void drawBar(cairo_t* cr, const StripLayout& l, const StripReadings& r) {
    const StripRect& b = l.bar;
    fillRect(cr, b, kBarBackground);
    for (double dB = 10.0; dB < kBarRangeDb; dB += 10.0) {
        // Tick positions are cut to whole pixels: with width 90, the 10 and 20 dB ticks sit at b.x
        // + 30 and b.x + 60.
        const int x = b.x + static_cast<int>(dB / kBarRangeDb * b.width);
        fillRect(cr, {x, b.y, 1, b.height}, kBarTick);
    }
    // A bypassed strip shows an empty bar whatever the reduction.
    const int lit = r.settings.bypassed ? 0 : barLitWidth(l, r.reductionDb);
    if (lit > 0)
        fillRect(cr, {b.x, b.y, lit, b.height}, kBarLit);
}

} // namespace

void StripDisplay::draw(const StripReadings& readings, const StripLayout& layout) {
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kStripBackground);
    cairo_paint(cr);
    // A small image has an empty graph rectangle, and only the bar is drawn.
    if (layout.graph.width > 0)
        drawGraph(cr, layout.graph, readings);
    if (layout.bar.width > 0 && layout.bar.height > 0)
        drawBar(cr, layout, readings);
    cairo_destroy(cr);
    // Flushing makes cairo's drawing visible in the pixel data the host reads directly.
    cairo_surface_flush(surface);
}

} // namespace qz::lv2
