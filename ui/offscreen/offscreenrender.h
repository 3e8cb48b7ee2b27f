#pragma once
// Draws a view tree without any window: into memory or a PNG file. Used by
// tests and for screenshots.

#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;
class VST3Editor;

struct RenderedImage {
    int width {0};
    int height {0};
    std::vector<uint32_t> argb; // premultiplied, row-major, as cairo keeps it

    uint32_t pixel(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Renders frame at its current scale factor. False when the frame is empty
// or too large (more than 16384 pixels a side).
bool renderFrame(CFrame& frame, RenderedImage& image);
// Repaints into image (an earlier rendering of frame at the same scale)
// only what the frame has marked dirty since, one rectangle after another
// as a window does, and counts the rectangles in repainted. False when the
// image does not fit the frame.
bool repaintDirty(CFrame& frame, RenderedImage& image, int* repainted = nullptr);
bool writePng(const RenderedImage& image, const std::string& path);

// Opens the editor's views if needed, sets the scale and renders.
bool renderEditor(VST3Editor& editor, double scale, RenderedImage& image);
bool renderEditorToPng(VST3Editor& editor, double scale, const std::string& path);

} // namespace VSTGUI
