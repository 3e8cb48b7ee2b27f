#pragma once
// The parts of a window that need repainting, as a short list of
// rectangles. A rectangle that overlaps or nearly touches one already held
// merges with it (and the merged one with its new neighbours); distant ones
// stay apart, so that two meters at opposite ends of a panel repaint two
// small areas, not everything between them.

#include "cgeometry.h"

#include <vector>

namespace VSTGUI {

class CDirtyRegion {
public:
    // Rectangles closer than this (in their own units) are merged.
    static constexpr CCoord kMergeDistance = 2;
    // Beyond this many, every rectangle is merged into their bounds: past a
    // handful of areas one larger paint costs less than many small ones.
    static constexpr size_t kMaxRects = 16;

    void add(const CRect& rect);
    bool isEmpty() const { return rects_.empty(); }
    const std::vector<CRect>& rects() const { return rects_; }
    CRect bounds() const;
    // The rectangles, leaving the region empty.
    std::vector<CRect> take();
    void clear() { rects_.clear(); }

private:
    std::vector<CRect> rects_;
};

} // namespace VSTGUI
