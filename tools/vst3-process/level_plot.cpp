/*
 * Draws the summary picture into a 1600 by 940 ARGB image with cairo and saves it as PNG.
 * writeLevelPlot paints the background and the two title lines, then fills four fixed panels in
 * turn: the level traces, the gain reduction under them, the static curves, and the figures box.
 * Each panel draws its rounded background and heading through panel, scales data into pixels with
 * an Axes, and lays lines and labels with grid. Traces are clipped to the plotting rectangle
 * between save and restore, so one panel's clip does not leak into the next. The helpers take only
 * the cairo context and plain values and keep no state between calls.
 */
#include "level_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vst3process {

using vst3host::Error;

namespace {

// RGB components in cairo's 0 to 1 range; alpha is passed separately to setColour.
struct Colour {
    double r, g, b;
};

// A dark studio palette: the signal colours stay apart for colour-blind eyes
// (blue against amber, red only for gain reduction).
constexpr Colour kBackground {0.075, 0.082, 0.098};
constexpr Colour kPanel {0.110, 0.122, 0.145};
constexpr Colour kGrid {0.20, 0.22, 0.26};
constexpr Colour kAxisText {0.62, 0.66, 0.72};
constexpr Colour kTitle {0.93, 0.94, 0.96};
constexpr Colour kInput {0.33, 0.62, 0.95};
constexpr Colour kOutput {1.00, 0.72, 0.28};
constexpr Colour kReduction {0.98, 0.36, 0.45};
constexpr Colour kReductionMeter {0.96, 0.90, 0.55};
constexpr Colour kUnity {0.45, 0.48, 0.54};
constexpr Colour kHardKnee {0.30, 0.85, 0.80};
constexpr Colour kSoftKnee {0.78, 0.55, 0.98};
constexpr Colour kThreshold {0.98, 0.36, 0.45};

// A plotting area in pixels, origin top left as in cairo; panel draws its background outside it.
struct Rect {
    double x, y, w, h;
};

void setColour(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

enum class Align { Left, Centre, Right };

// Draws s with its baseline at y. Centre and right alignment shift the start by the text's advance
// width, so x becomes the middle or the right end of the string. Font and size are set on the
// context on each call and stay set afterwards.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, Colour c, Align align = Align::Left,
          bool bold = false)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    double left = x;
    if (align == Align::Centre)
        left = x - ext.x_advance / 2;
    else if (align == Align::Right)
        left = x - ext.x_advance;
    setColour(cr, c);
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, s.c_str());
}

// Adds a closed rounded rectangle as a new sub-path, with quarter arcs running clockwise from the
// top right corner, so no stray line joins it to the current point. The caller fills or strokes
// it.
void roundedRect(cairo_t* cr, Rect r, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.w - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.w - radius, r.y + r.h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void panel(cairo_t* cr, Rect r, const std::string& heading)
{
    // The background reaches 14 px past each side and 40 px above the area for the heading drawn
    // at y - 16. It reaches 36 px below for the x labels and unit drawn 18 and 34 px under the
    // area, hence h + 76.
    roundedRect(cr, {r.x - 14, r.y - 40, r.w + 28, r.h + 76}, 10);
    setColour(cr, kPanel);
    cairo_fill(cr);
    text(cr, heading, r.x - 2, r.y - 16, 15, kTitle, Align::Left, true);
}

// Rounds span / targetTicks up to 1, 2, 2.5, 5 or 10 times a power of ten. A span of 23 with 10
// ticks gives raw 2.3 and magnitude 1, and 2.5 is the first multiple not below 2.3, so ticks fall
// every 2.5. A span of 7.3 gives raw 0.73 and magnitude 0.1, and only 10 × 0.1 = 1 covers it.
double niceStep(double span, int targetTicks)
{
    const double raw = span / std::max(1, targetTicks);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * magnitude >= raw)
            return m * magnitude;
    }
    return 10 * magnitude;
}

std::string number(double v, int decimals = 0)
{
    char buf[32];
    // Values within 1e-9 of zero print as 0, so a tick reached through repeated additions never
    // reads -0.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::abs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

// Maps data to pixels linearly. py flips the direction, so y0 sits on the bottom edge of area and
// y1 on the top. Callers keep x1 above x0, for time through max(seconds, 1e-3), so the divisions
// are never by zero.
struct Axes {
    Rect area;
    double x0, x1, y0, y1; // data ranges, y0 at the bottom

    double px(double x) const { return area.x + (x - x0) / (x1 - x0) * area.w; }
    double py(double y) const { return area.y + area.h - (y - y0) / (y1 - y0) * area.h; }
};

void grid(cairo_t* cr, const Axes& a, double xStep, double yStep, const std::string& xUnit, const std::string& yUnit,
          bool xLabels = true)
{
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kGrid);
    // Ticks start at the first multiple of the step at or above the range start. The 1e-9 slack
    // keeps the last tick when accumulated steps land a hair past the end. Lines sit on pixel
    // centres (rounded, + 0.5) so 1 px lines stay sharp.
    for (double x = std::ceil(a.x0 / xStep) * xStep; x <= a.x1 + 1e-9; x += xStep) {
        cairo_move_to(cr, std::round(a.px(x)) + 0.5, a.area.y);
        cairo_line_to(cr, std::round(a.px(x)) + 0.5, a.area.y + a.area.h);
    }
    for (double y = std::ceil(a.y0 / yStep) * yStep; y <= a.y1 + 1e-9; y += yStep) {
        cairo_move_to(cr, a.area.x, std::round(a.py(y)) + 0.5);
        cairo_line_to(cr, a.area.x + a.area.w, std::round(a.py(y)) + 0.5);
    }
    cairo_stroke(cr);
    // Decimals follow the step: 0 for steps of 1 or more, 1 for steps from 0.1 up to 1, and 2
    // below 0.1. For example, 0.5 s ticks print as 0.5, 1.0, 1.5.
    const int xDecimals = xStep < 1 ? (xStep < 0.1 ? 2 : 1) : 0;
    if (xLabels) {
        for (double x = std::ceil(a.x0 / xStep) * xStep; x <= a.x1 + 1e-9; x += xStep)
            text(cr, number(x, xDecimals), a.px(x), a.area.y + a.area.h + 18, 11.5, kAxisText, Align::Centre);
        text(cr, xUnit, a.area.x + a.area.w, a.area.y + a.area.h + 34, 11.5, kAxisText, Align::Right);
    }
    // The unit goes with the topmost label, where the eye starts reading.
    double topLabel = a.y0;
    // This pass only finds the last tick value. With y running from -60 to 0 in steps of 6 that
    // value is 0, which is then labelled "0 dB".
    for (double y = std::ceil(a.y0 / yStep) * yStep; y <= a.y1 + 1e-9; y += yStep)
        topLabel = y;
    for (double y = std::ceil(a.y0 / yStep) * yStep; y <= a.y1 + 1e-9; y += yStep) {
        const std::string label = y == topLabel && !yUnit.empty() ? number(y) + " " + yUnit : number(y);
        // Y labels end 8 px left of the plot, lowered 4 px so their text sits roughly centred on
        // its grid line.
        text(cr, label, a.area.x - 8, a.py(y) + 4, 11.5, kAxisText, Align::Right);
    }
}

// Draws a 22 px sample line at y - 1 with the label 30 px to its right; filled adds a translucent
// bar behind it for series drawn as areas. The dash is cleared after the stroke so it does not
// carry into later drawing.
void legendEntry(cairo_t* cr, double x, double y, Colour c, const std::string& label, bool dashed = false,
                 bool filled = false)
{
    if (filled) {
        setColour(cr, c, 0.45);
        cairo_rectangle(cr, x, y - 6, 22, 10);
        cairo_fill(cr);
    }
    setColour(cr, c);
    cairo_set_line_width(cr, 2.5);
    if (dashed) {
        const double dash[] = {5, 4};
        cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_move_to(cr, x, y - 1);
    cairo_line_to(cr, x + 22, y - 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    text(cr, label, x + 30, y + 3, 12.5, kTitle);
}

// Draws the input as a filled area with an outline and the output as a line over it, on a time
// axis from 0 to the track length. The dB axis runs from -60 up to the loudest window rounded up
// to a multiple of 6, and never below 0. A loudest window of +2 dB raises the top to 6; one at -3
// dB leaves it at 0.
void levelPanel(cairo_t* cr, Rect area, const PlotContent& c, double seconds)
{
    const auto& in = c.input->windowsDb();
    const auto& out = c.output->windowsDb();
    double top = 0.0;
    for (double v : in)
        top = std::max(top, v);
    for (double v : out)
        top = std::max(top, v);
    Axes a {area, 0.0, std::max(seconds, 1e-3), -60.0, std::ceil(top / 6.0) * 6.0};
    panel(cr, area, "Level over time  ·  RMS, 10 ms windows");
    grid(cr, a, niceStep(a.x1, 10), 6.0, "s", "dB", false);

    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    // Builds, without stroking, a path through the window centres, with window i placed at (i +
    // 0.5) window lengths. Levels under the axis floor clamp to y0 - 1, so silent windows at -120
    // dB land just below the clip edge rather than far off the image.
    auto trace = [&](const std::vector<double>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            const double x = a.px((static_cast<double>(i) + 0.5) * c.windowSeconds);
            const double y = a.py(std::max(v[i], a.y0 - 1));
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
    };
    if (!in.empty()) {
        trace(in);
        // Closes the area along the floor line back to the first centre, so the fill is bounded by
        // the trace and the bottom.
        cairo_line_to(cr, a.px((static_cast<double>(in.size()) - 0.5) * c.windowSeconds), a.py(a.y0 - 1));
        cairo_line_to(cr, a.px(0.5 * c.windowSeconds), a.py(a.y0 - 1));
        cairo_close_path(cr);
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, area.y, 0, area.y + area.h);
        cairo_pattern_add_color_stop_rgba(fill, 0, kInput.r, kInput.g, kInput.b, 0.45);
        cairo_pattern_add_color_stop_rgba(fill, 1, kInput.r, kInput.g, kInput.b, 0.05);
        cairo_set_source(cr, fill);
        cairo_fill(cr);
        cairo_pattern_destroy(fill);
        // The fill consumed the path, so the trace is rebuilt for the outline.
        trace(in);
        setColour(cr, kInput, 0.9);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    if (!out.empty()) {
        trace(out);
        setColour(cr, kOutput);
        cairo_set_line_width(cr, 1.8);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    legendEntry(cr, area.x + area.w - 270, area.y - 16, kInput, "input", false, true);
    legendEntry(cr, area.x + area.w - 150, area.y - 16, kOutput, "output");
}

// Draws output minus input per window as negative dB only, plus the plug-in's meter as steps over
// it when it has readings. Only the first min(input, output) windows are compared. maxReduction
// returns the deepest measured drop in dB as a positive number.
void reductionPanel(cairo_t* cr, Rect area, const PlotContent& c, double seconds, double& maxReduction)
{
    const auto& in = c.input->windowsDb();
    const auto& out = c.output->windowsDb();
    const size_t n = std::min(in.size(), out.size());
    std::vector<double> change(n, 0.0);
    maxReduction = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // Windows near silence say nothing about the gain.
        if (in[i] > -70.0 && out[i] > LevelTrack::kFloorDb) {
            // A lift (output above input) counts as 0 here; only the meter trace can show lifts.
            change[i] = std::min(0.0, out[i] - in[i]);
            maxReduction = std::max(maxReduction, -change[i]);
        }
    }
    // The plug-in's meter may read deeper, and above 0 dB where it lifts.
    double meterLow = 0.0, meterHigh = 0.0;
    for (const auto& [t, dB] : c.reductionMeter) {
        meterLow = std::min(meterLow, dB);
        meterHigh = std::max(meterHigh, dB);
    }
    // Depth is the deeper of the measured drop and the meter's lowest reading, plus 0.5 dB,
    // rounded up to a multiple of 3 and at least 6. A 7.2 dB drop with a meter low of -4 gives
    // 7.7, rounded to 9. Lift works the same way: a meter high of 1.2 gives 1.45, rounded to 3,
    // and no positive reading keeps the top at 0.
    const double depth = std::max(6.0, std::ceil((std::max(maxReduction, -meterLow) + 0.5) / 3.0) * 3.0);
    const double lift = meterHigh > 0.0 ? std::ceil((meterHigh + 0.25) / 3.0) * 3.0 : 0.0;
    Axes a {area, 0.0, std::max(seconds, 1e-3), -depth, lift};
    panel(cr, area, c.reductionMeter.empty() ? "Gain reduction  ·  output minus input level"
                                             : "Gain reduction  ·  output minus input level, and the plug-in's meter");
    grid(cr, a, niceStep(a.x1, 10), niceStep(depth + lift, 4), "s", "dB");

    if (n > 0) {
        cairo_save(cr);
        cairo_rectangle(cr, area.x, area.y, area.w, area.h);
        cairo_clip(cr);
        // The area starts and ends on the 0 dB line at the first and last window centres, so the
        // fill lies between that line and the reduction.
        cairo_move_to(cr, a.px(0.5 * c.windowSeconds), a.py(0));
        for (size_t i = 0; i < n; ++i)
            cairo_line_to(cr, a.px((static_cast<double>(i) + 0.5) * c.windowSeconds), a.py(change[i]));
        cairo_line_to(cr, a.px((static_cast<double>(n) - 0.5) * c.windowSeconds), a.py(0));
        cairo_close_path(cr);
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, area.y, 0, area.y + area.h);
        cairo_pattern_add_color_stop_rgba(fill, 0, kReduction.r, kReduction.g, kReduction.b, 0.15);
        cairo_pattern_add_color_stop_rgba(fill, 1, kReduction.r, kReduction.g, kReduction.b, 0.6);
        cairo_set_source(cr, fill);
        // fill_preserve keeps the path, so the same outline, baseline edges included, is stroked
        // next.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(fill);
        setColour(cr, kReduction);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (!c.reductionMeter.empty()) {
        // As the meter reads: a step per block.
        cairo_save(cr);
        cairo_rectangle(cr, area.x, area.y, area.w, area.h);
        cairo_clip(cr);
        // The meter holds its previous reading, starting from 0 dB at time 0, until each reported
        // time, then jumps to the new value. Nothing is drawn after the last report.
        double previous = 0.0;
        cairo_move_to(cr, a.px(0.0), a.py(0.0));
        for (const auto& [t, dB] : c.reductionMeter) {
            cairo_line_to(cr, a.px(t), a.py(previous));
            cairo_line_to(cr, a.px(t), a.py(dB));
            previous = dB;
        }
        setColour(cr, kReductionMeter);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_restore(cr);
        // Placed left of the reduction legend entry, which is always drawn.
        legendEntry(cr, area.x + area.w - 310, area.y - 16, kReductionMeter, "Reduction meter");
    }
    legendEntry(cr, area.x + area.w - 150, area.y - 16, kReduction, "reduction", false, true);
}

// Plots each measured curve's output dB against input dB over an input range of -60 to 0, with the
// unity diagonal and, when known, a dotted threshold line. The top of the y range rises to the
// highest output point rounded up to a multiple of 6.
void curvePanel(cairo_t* cr, Rect area, const PlotContent& c)
{
    Axes a {area, -60.0, 0.0, -60.0, 0.0};
    for (const auto& curve : c.curves)
        for (const auto& p : curve.points)
            a.y1 = std::max(a.y1, std::ceil(p.outputDb / 6.0) * 6.0);
    panel(cr, area, "Static curve  ·  measured with steady sines");
    grid(cr, a, 10.0, 10.0, "input dB RMS", "dB");

    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    // Unity line: no gain change.
    const double dash[] = {6, 5};
    cairo_set_dash(cr, dash, 2, 0);
    setColour(cr, kUnity);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, a.px(-60), a.py(-60));
    cairo_line_to(cr, a.px(0), a.py(0));
    cairo_stroke(cr);
    if (c.thresholdDb) {
        const double dots[] = {2, 4};
        cairo_set_dash(cr, dots, 2, 0);
        setColour(cr, kThreshold, 0.8);
        cairo_move_to(cr, a.px(*c.thresholdDb), area.y);
        cairo_line_to(cr, a.px(*c.thresholdDb), area.y + area.h);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    for (const auto& curve : c.curves) {
        // A curve labelled exactly "soft knee" takes the soft knee colour; every other label takes
        // the hard knee one.
        const Colour colour = curve.label == "soft knee" ? kSoftKnee : kHardKnee;
        for (size_t i = 0; i < curve.points.size(); ++i) {
            const double x = a.px(curve.points[i].inputDb);
            // Outputs below -80 dB are drawn at -80, which is below the -60 bottom and so cut off
            // by the clip.
            const double y = a.py(std::max(curve.points[i].outputDb, -80.0));
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        // The curve in use stands out: opaque and 3 px wide, against 70 % alpha and 1.8 px for the
        // others.
        setColour(cr, colour, curve.inUse ? 1.0 : 0.7);
        cairo_set_line_width(cr, curve.inUse ? 3.0 : 1.8);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    if (c.thresholdDb)
        text(cr, "threshold " + number(*c.thresholdDb, 1) + " dB", a.px(*c.thresholdDb) + 6, area.y + 16, 11.5,
             kThreshold);

    // Legend rows stack from near the panel bottom, 18 px apart, with unity first. With two curves
    // the rows sit 48, 30 and 12 px above the area's bottom edge.
    double y = area.y + area.h - 18.0 * static_cast<double>(c.curves.size() + 1) + 6;
    legendEntry(cr, area.x + area.w - 170, y, kUnity, "unity", true);
    for (const auto& curve : c.curves) {
        y += 18;
        legendEntry(cr, area.x + area.w - 170, y, curve.label == "soft knee" ? kSoftKnee : kHardKnee,
                    curve.label + (curve.inUse && c.curves.size() > 1 ? " (in use)" : ""));
    }
}

// Splits each line at its first colon: the part before it goes left in the axis colour, and the
// rest is right-aligned at the area's right edge. Lines without a colon print whole at the left.
// Rows are 24 px apart.
void summaryPanel(cairo_t* cr, Rect area, const std::vector<std::string>& lines)
{
    panel(cr, area, "Figures");
    double y = area.y + 10;
    for (const auto& line : lines) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            text(cr, line, area.x, y, 13, kTitle);
        } else {
            text(cr, line.substr(0, colon), area.x, y, 13, kAxisText);
            text(cr, line.substr(colon + 1), area.x + area.w, y, 13, kTitle, Align::Right);
        }
        y += 24;
    }
}

} // namespace

// Both tracks are required, because the level and reduction panels read them without checking.
vst3host::Status writeLevelPlot(const std::string& path, const PlotContent& content)
{
    if (!content.input || !content.output)
        return Error {"nothing to plot"};
    constexpr int kWidth = 1600;
    constexpr int kHeight = 940;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kBackground);
    cairo_paint(cr);

    text(cr, content.title, 40, 46, 24, kTitle, Align::Left, true);
    text(cr, content.settingsLine, 40, 74, 14, kAxisText);

    // samples / (windowSamples / windowSeconds) is the sample count over the sample rate. For
    // example, 96000 samples with 480-sample, 0.01 s windows give 96000 / 48000 = 2 s. Without a
    // positive window length the divisor is 1, and the time axis spans the sample count.
    const double seconds = static_cast<double>(content.input->samples())
                         / (content.windowSeconds > 0 ? content.input->windowSamples() / content.windowSeconds : 1);
    const Rect levels {80, 150, 960, 420};
    const Rect reduction {80, 660, 960, 200};
    const Rect curve {1150, 150, 410, 420};
    const Rect figures {1150, 660, 410, 200};
    levelPanel(cr, levels, content, seconds);
    double maxReduction = 0.0;
    reductionPanel(cr, reduction, content, seconds, maxReduction);
    curvePanel(cr, curve, content);
    summaryPanel(cr, figures, content.summary);

    // The context is released before the surface is written; the surface is destroyed whether or
    // not writing succeeded.
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return Error {"cannot write " + path + ": " + cairo_status_to_string(status)};
    return {};
}

} // namespace vst3process
