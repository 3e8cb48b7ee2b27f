#pragma once
// What the tests read back from real X11 windows: the windows below one, and
// its pixels (no compositor, so a parent's pixels include its children's).
// Include it after every other header, as Xlib's own: its macros (None,
// Bool, Status) clash with names in them.

#include "descriptionlayout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace qz::testing {

inline std::vector<Window> childWindows(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        result.assign(children, children + count);
    if (children)
        XFree(children);
    return result;
}

// The first window below window (an embedded editor's own), or 0.
inline Window firstChildWindow(Display* display, Window window) {
    const std::vector<Window> children = childWindows(display, window);
    return children.empty() ? 0 : children.front();
}

// The pixels of r, row by row; empty when the window cannot be read.
inline std::vector<unsigned long> capturePixels(Display* display, Window window, const PixelRect& r) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

} // namespace qz::testing
