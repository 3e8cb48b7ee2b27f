/*
 * Value types shared by the views: a point, a rectangle given by its four edges rather than by
 * origin and size, and an RGBA colour with named constants. Rectangles change in place through
 * methods that return *this, so calls can be chained, while the constexpr queries leave them
 * unchanged.
 */
#pragma once
// Points, rectangles and colours of the view system. Coordinates are logical
// pixels (doubles); a view's rectangle lies in its parent's coordinates.

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using CCoord = double;

struct CPoint {
    CCoord x {0};
    CCoord y {0};

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
    constexpr bool operator==(const CPoint&) const = default;
};

struct CRect {
    CCoord left {0};
    CCoord top {0};
    CCoord right {0};
    CCoord bottom {0};

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint origin, CPoint size)
    : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

    constexpr CCoord getWidth() const { return right - left; }
    constexpr CCoord getHeight() const { return bottom - top; }
    constexpr CPoint getTopLeft() const { return {left, top}; }
    constexpr CPoint getSize() const { return {getWidth(), getHeight()}; }
    constexpr CPoint getCenter() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // A rectangle with zero or negative width or height counts as empty, and unite uses this to
    // treat it as nothing.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    // Half-open: the left and top edges are inside, the right and bottom
    // edges are not.
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    CRect& offset(CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
    CRect& inset(CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
    CRect& setWidth(CCoord w) { right = left + w; return *this; }
    CRect& setHeight(CCoord h) { bottom = top + h; return *this; }
    CRect& moveTo(CPoint p) { return offset(p.x - left, p.y - top); }
    // Clips to o, keeping right and bottom at least left and top, so a rectangle wholly outside o
    // ends up empty rather than inverted: {0,0,100,50} bound to {120,10,200,40} gives
    // {120,10,120,40}.
    CRect& bound(const CRect& o) {
        left = std::max(left, o.left); top = std::max(top, o.top);
        right = std::max(left, std::min(right, o.right)); bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    // Grows to the bounds of both, with an empty side counting as nothing: a default CRect united
    // with {10,10,20,20} gives exactly {10,10,20,20}, not a rectangle that reaches back to the
    // origin.
    CRect& unite(const CRect& o) {
        if (isEmpty()) return *this = o;
        if (o.isEmpty()) return *this;
        left = std::min(left, o.left); top = std::min(top, o.top);
        right = std::max(right, o.right); bottom = std::max(bottom, o.bottom);
        return *this;
    }
    // The comparisons are strict, so rectangles that only share an edge, such as {0,0,10,10} and
    // {10,0,20,10}, do not overlap.
    constexpr bool rectOverlap(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // Multiplies all four edges, so it scales about the origin: {10,10,20,20} scaled by 2 gives
    // {20,20,40,40}.
    constexpr CRect scaled(double f) const { return {left * f, top * f, right * f, bottom * f}; }
    constexpr bool operator==(const CRect&) const = default;
};

struct CColor {
    uint8_t red {0};
    uint8_t green {0};
    uint8_t blue {0};
    // Alpha defaults to opaque; 0 is fully transparent, as in kTransparentCColor.
    uint8_t alpha {255};

    constexpr CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const CColor&) const = default;
    constexpr CColor withAlpha(uint8_t a) const { return {red, green, blue, a}; }
};

inline constexpr CColor kBlackCColor {0, 0, 0};
inline constexpr CColor kWhiteCColor {255, 255, 255};
inline constexpr CColor kTransparentCColor {0, 0, 0, 0};
inline constexpr CColor kRedCColor {255, 0, 0};
inline constexpr CColor kGreenCColor {0, 255, 0};
inline constexpr CColor kBlueCColor {0, 0, 255};
inline constexpr CColor kGreyCColor {127, 127, 127};

} // namespace VSTGUI
