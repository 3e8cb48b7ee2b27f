#pragma once
// Where the mixer-strip display puts things, and in which colours: the
// drawing code and the tests that read its pixels both take them from here.
//
// The image is as wide as the host offers and 0.6 times as tall, within the
// height it grants. Most of it is a graph of output level against input
// level, -60 to 0 dB on both axes; beneath it lies the gain-reduction bar,
// lit from the left, 0 to kBarRangeDb.

#include <algorithm>
#include <cstdint>

namespace qz::lv2 {

// The level range of both axes, and the input meter's floor.
inline constexpr double kStripFloorDb = -60.0;
// The reduction that lights the whole bar.
inline constexpr double kBarRangeDb = 30.0;
// Larger images are not made, whatever the host offers.
inline constexpr uint32_t kStripMaxSide = 2048;

struct StripRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct StripLayout {
    int width = 0, height = 0; // of the image; 0 when there is none
    StripRect graph;           // empty when the image is too small for it
    StripRect bar;
};

// The image for the space the host offers: maxWidth wide (up to
// kStripMaxSide), 0.6 of that high, but no more than maxHeight.
constexpr StripLayout stripLayout(uint32_t maxWidth, uint32_t maxHeight) {
    StripLayout l;
    const uint32_t w = std::min(maxWidth, kStripMaxSide);
    const uint32_t wanted = std::max<uint32_t>(1, (w * 3 + 2) / 5);
    const uint32_t h = std::min({wanted, maxHeight, kStripMaxSide});
    if (w == 0 || h == 0)
        return l;
    l.width = static_cast<int>(w);
    l.height = static_cast<int>(h);
    // A one-pixel border round both parts and between them.
    const int barHeight = std::max(3, l.height / 8);
    l.bar = {1, std::max(0, l.height - 1 - barHeight), std::max(0, l.width - 2), std::min(barHeight, l.height)};
    const int graphHeight = l.bar.y - 2;
    if (graphHeight >= 4 && l.width >= 6)
        l.graph = {1, 1, l.width - 2, graphHeight};
    return l;
}

// The lit part of the bar for a reduction: whole pixels, from the left.
constexpr int barLitWidth(const StripLayout& l, double reductionDb) {
    const double part = reductionDb > 0.0 ? std::min(reductionDb, kBarRangeDb) / kBarRangeDb : 0.0;
    return static_cast<int>(part * l.bar.width + 0.5);
}

// Colours, 0xRRGGBB, all opaque.
inline constexpr uint32_t kStripBackground = 0x1a1c1f;
inline constexpr uint32_t kStripGrid = 0x33373c;
inline constexpr uint32_t kStripUnity = 0x4a4f56;
inline constexpr uint32_t kStripCurve = 0xe8e8e8;
inline constexpr uint32_t kStripCurveBypassed = 0x6c7076;
inline constexpr uint32_t kStripDot = 0xffc640;
inline constexpr uint32_t kBarBackground = 0x0c0d0f;
inline constexpr uint32_t kBarTick = 0x3a3e44;
inline constexpr uint32_t kBarLit = 0xf08a24;

} // namespace qz::lv2
