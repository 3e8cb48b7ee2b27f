/*
 * Grows each added rectangle by absorbing every held rectangle within the merge distance,
 * repeating until none is reached, then stores it. Past the limit the list collapses to one
 * bounding rectangle. take hands the list out by swapping, which leaves the region empty.
 */
#include "cdirtyregion.h"

namespace VSTGUI {

namespace {
bool nearOrOverlapping(const CRect& a, const CRect& b) {
    constexpr CCoord d = CDirtyRegion::kMergeDistance;
    // An overlap test widened by the distance: a right edge at 10 and a left edge at 12 still
    // merge.
    return a.left <= b.right + d && b.left <= a.right + d && a.top <= b.bottom + d && b.top <= a.bottom + d;
}
} // namespace

void CDirtyRegion::add(const CRect& rect) {
    if (rect.isEmpty())
        return;
    CRect merged = rect;
    // Whatever the growing rectangle reaches joins it, until nothing does.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = rects_.begin(); it != rects_.end();) {
            if (nearOrOverlapping(merged, *it)) {
                merged.unite(*it);
                it = rects_.erase(it);
                grew = true;
            } else {
                ++it;
            }
        }
    }
    rects_.push_back(merged);
    if (rects_.size() > kMaxRects) {
        const CRect all = bounds();
        rects_.assign(1, all);
    }
}

CRect CDirtyRegion::bounds() const {
    CRect all;
    for (const CRect& r : rects_)
        all.unite(r);
    return all;
}

std::vector<CRect> CDirtyRegion::take() {
    std::vector<CRect> taken;
    taken.swap(rects_);
    return taken;
}

} // namespace VSTGUI
