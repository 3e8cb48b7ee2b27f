/*
 * Wraps the platform's decoded PNG in a CBitmap, or returns null when the platform gives none.
 */
#include "cbitmap.h"

namespace VSTGUI {

std::shared_ptr<CBitmap> CBitmap::loadFile(const std::string& path) {
    auto pixels = createPlatformBitmapFromPng(path);
    return pixels ? std::make_shared<CBitmap>(std::move(pixels)) : nullptr;
}

} // namespace VSTGUI
