/*
 * Renders a Chart description to a PNG. Data coordinates are mapped linearly into the plot area
 * inside fixed margins. Drawing goes in order: title, grid lines with tick labels, frame, axis
 * titles, dashed markers, the series clipped to the plot area, and finally the legend. The clip is
 * saved and restored around the series only, so the legend and labels drawn outside it are not
 * cut.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace figures {

namespace {

// Margins in pixels. The default 640×360 chart leaves a 562×280 plot area.
constexpr double kLeft = 62, kRight = 16, kTop = 34, kBottom = 46;

void colour(cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Uses one decimal when the tick step is below 1, otherwise none. For example, step 0.5 and value
// −1 give "-1.0".
std::string number(double v, double step) {
    char text[32];
    std::snprintf(text, sizeof text, step < 1.0 ? "%.1f" : "%.0f", v);
    return text;
}

// y is the text baseline. alignX moves the start left by that fraction of the advance: 0
// left-aligns, 0.5 centres, 1 right-aligns.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX = 0.0,
          bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

} // namespace

bool writeChart(const Chart& chart, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, chart.width, chart.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    const double w = chart.width - kLeft - kRight;
    const double h = chart.height - kTop - kBottom;
    // px maps x linearly into the plot. py flips the axis so that larger y goes up. On an x axis
    // from −60 to 0 with w = 562, x = −30 lands at 62 + 281 = 343.
    auto px = [&](double x) { return kLeft + (x - chart.x.min) / (chart.x.max - chart.x.min) * w; };
    auto py = [&](double y) { return kTop + (chart.y.max - y) / (chart.y.max - chart.y.min) * h; };

    colour(cr, {0.1, 0.1, 0.12});
    text(cr, kLeft, 20, chart.title, 14, 0.0, true);

    // Grid and tick labels.
    cairo_set_line_width(cr, 1.0);
    // The 1e-9 slack keeps the last tick despite rounding in repeated +=. Rounding and then adding
    // 0.5 centres the 1 px line on a pixel, so it stays sharp.
    for (double x = chart.x.min; x <= chart.x.max + 1e-9; x += chart.x.step) {
        colour(cr, {0.9, 0.9, 0.92});
        cairo_move_to(cr, std::round(px(x)) + 0.5, kTop);
        cairo_line_to(cr, std::round(px(x)) + 0.5, kTop + h);
        cairo_stroke(cr);
        colour(cr, {0.3, 0.3, 0.33});
        text(cr, px(x), kTop + h + 16, number(x, chart.x.step), 11, 0.5);
    }
    for (double y = chart.y.min; y <= chart.y.max + 1e-9; y += chart.y.step) {
        colour(cr, {0.9, 0.9, 0.92});
        cairo_move_to(cr, kLeft, std::round(py(y)) + 0.5);
        cairo_line_to(cr, kLeft + w, std::round(py(y)) + 0.5);
        cairo_stroke(cr);
        colour(cr, {0.3, 0.3, 0.33});
        text(cr, kLeft - 6, py(y) + 4, number(y, chart.y.step), 11, 1.0);
    }
    colour(cr, {0.3, 0.3, 0.33});
    cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
    text(cr, kLeft + w / 2, chart.height - 10, chart.x.title, 12, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 16, kTop + h / 2);
    // Rotates a quarter turn counter-clockwise around a point left of the plot, so the y title
    // reads bottom to top. save/restore then undoes the transform.
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, chart.y.title, 12, 0.5);
    cairo_restore(cr);

    // Markers, then the series clipped to the plot area.
    for (const auto& [x, label] : chart.markers) {
        colour(cr, kGrey);
        const double dash[] = {3.0, 3.0};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, std::round(px(x)) + 0.5, kTop);
        cairo_line_to(cr, std::round(px(x)) + 0.5, kTop + h);
        cairo_stroke(cr);
        // The dash is reset after each marker so that later strokes are solid.
        cairo_set_dash(cr, nullptr, 0, 0);
        text(cr, px(x) + 4, kTop + h - 6, label, 11);
    }
    cairo_save(cr);
    cairo_rectangle(cr, kLeft, kTop, w, h);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& s : chart.series) {
        if (s.points.empty())
            continue;
        for (size_t i = 0; i < s.points.size(); ++i) {
            const double x = px(s.points[i].first), y = py(s.points[i].second);
            // All points are built into a single path, which is then either filled or stroked.
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        if (s.filled) {
            // The fill closes down to y = 0 clamped into the axis range. If 0 lies outside the
            // range, the nearer edge becomes the base. A filled series is never stroked.
            const double base = py(std::clamp(0.0, chart.y.min, chart.y.max));
            cairo_line_to(cr, px(s.points.back().first), base);
            cairo_line_to(cr, px(s.points.front().first), base);
            cairo_close_path(cr);
            colour(cr, s.colour, 0.25);
            cairo_fill(cr);
            continue;
        }
        colour(cr, s.colour);
        cairo_set_line_width(cr, s.width);
        const double dash[] = {6.0, 4.0};
        cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_restore(cr);

    // Legend inside the plot, where the chart says.
    int entries = 0;
    for (const auto& s : chart.series)
        entries += s.label.empty() ? 0 : 1;
    const double lx = chart.legendBottomRight ? kLeft + w - 206 : kLeft;
    // At bottom right, the first entry is placed so that the last one, 16 px further down, sits 8
    // px above the plot bottom. With two entries, the first is at kTop + h − 24.
    double ly = chart.legendBottomRight ? kTop + h - 8 - 16 * (entries - 1) : kTop + 16;
    for (const auto& s : chart.series) {
        if (s.label.empty())
            continue;
        colour(cr, {1, 1, 1}, 0.85);
        cairo_rectangle(cr, lx + 8, ly - 11, 190, 16);
        cairo_fill(cr);
        // A filled series appears in the legend as a thick 8 px swatch at 0.4 alpha.
        colour(cr, s.colour, s.filled ? 0.4 : 1.0);
        cairo_set_line_width(cr, s.filled ? 8.0 : s.width);
        const double dash[] = {6.0, 4.0};
        cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
        cairo_move_to(cr, lx + 12, ly - 4);
        cairo_line_to(cr, lx + 40, ly - 4);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        colour(cr, {0.15, 0.15, 0.18});
        text(cr, lx + 46, ly, s.label, 11);
        ly += 16;
    }

    cairo_destroy(cr);
    // The context is destroyed before writing, and the surface is freed whether or not the write
    // succeeded.
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace figures
