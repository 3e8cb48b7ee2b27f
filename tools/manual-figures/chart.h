// A small line chart drawn with cairo for the manual's figures: axes with a
// grid and labels, lines and a legend. Sized for a page, kept to a few flat
// colours so the PNG stays small.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace figures {

struct Colour {
    double r, g, b;
};

inline constexpr Colour kGrey {0.55, 0.55, 0.58};
inline constexpr Colour kPalette[] = {
    {0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.00, 0.62, 0.45}, {0.80, 0.47, 0.65}, {0.35, 0.35, 0.35}};

struct Series {
    std::string label;
    Colour colour;
    std::vector<std::pair<double, double>> points;
    bool dashed = false;
    double width = 2.0;
    bool filled = false; // filled down to the x axis, lightly
};

struct Axis {
    std::string title;
    double min, max, step;
};

struct Chart {
    std::string title;
    Axis x, y;
    std::vector<Series> series;
    std::vector<std::pair<double, std::string>> markers; // vertical lines with a label at x
    bool legendBottomRight = false; // else top left
    int width = 640;
    int height = 360;
};

// Draws the chart into a PNG file; false when it could not be written.
bool writeChart(const Chart& chart, const std::string& path);

} // namespace figures
