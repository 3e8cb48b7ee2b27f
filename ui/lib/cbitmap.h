#pragma once
// A bitmap as the views see it: a size and the platform's pixels behind it.

#include "cgeometry.h"
#include "../platform/iplatformbitmap.h"

#include <memory>
#include <string>

namespace VSTGUI {

class CBitmap {
public:
    explicit CBitmap(std::shared_ptr<IPlatformBitmap> platformBitmap) : platform_(std::move(platformBitmap)) {}

    // Loads a PNG file; null when it is missing, unreadable or too large.
    static std::shared_ptr<CBitmap> loadFile(const std::string& path);

    CPoint getSize() const { return platform_ ? platform_->getSize() : CPoint(); }
    CCoord getWidth() const { return getSize().x; }
    CCoord getHeight() const { return getSize().y; }
    IPlatformBitmap* getPlatformBitmap() const { return platform_.get(); }

private:
    std::shared_ptr<IPlatformBitmap> platform_;
};
using CBitmapRef = std::shared_ptr<CBitmap>;

} // namespace VSTGUI
