#pragma once
// Pixels of a bitmap, owned by the platform's drawing back end.

#include "../lib/cgeometry.h"

#include <memory>
#include <string>

namespace VSTGUI {

class IPlatformBitmap {
public:
    virtual ~IPlatformBitmap() = default;
    virtual CPoint getSize() const = 0;
};

// Implemented by the platform's back end (cairo on Linux): reads a PNG file;
// null when it is missing, unreadable, or larger than kMaxBitmapSide.
std::shared_ptr<IPlatformBitmap> createPlatformBitmapFromPng(const std::string& path);

inline constexpr int kMaxBitmapSide = 8192;

} // namespace VSTGUI
