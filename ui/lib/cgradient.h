#pragma once
// A colour gradient: colour stops at offsets between 0 and 1.

#include "cgeometry.h"

#include <memory>
#include <vector>

namespace VSTGUI {

struct CGradient {
    struct Stop {
        double offset {0};
        CColor color;
    };
    std::vector<Stop> stops;

    static CGradient twoColor(CColor start, CColor end) { return {{{0.0, start}, {1.0, end}}}; }
};
using CGradientRef = std::shared_ptr<const CGradient>;

} // namespace VSTGUI
