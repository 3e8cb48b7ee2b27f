/*
 * Renders a CFrame's views into packed ARGB pixels with no window: the frame draws through a
 * CairoDrawContext onto a cairo image surface. renderFrame builds a full image. repaintDirty then
 * redraws only the frame's dirty rectangles into that same image. writePng saves an image through
 * cairo, and renderEditor sets an editor's scale and opens it before rendering its frame.
 */
#include "offscreenrender.h"

#include "../lib/cframe.h"
#include "../platform/cairo/cairodrawcontext.h"
#include "../plugin-bindings/vst3editor.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace VSTGUI {

bool renderFrame(CFrame& frame, RenderedImage& image) {
    const double scale = frame.getScaleFactor();
    // The pixel size is the logical view size times the scale factor, rounded: a 200×100 view at
    // scale 1.5 gives 300×150.
    const int w = static_cast<int>(std::lround(frame.getViewSize().getWidth() * scale));
    const int h = static_cast<int>(std::lround(frame.getViewSize().getHeight() * scale));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    {
        // The context is scoped so that it is destroyed before cairo_destroy releases the cr it
        // draws through.
        CairoDrawContext context(cr);
        frame.platformDrawRect(context, CRect(0, 0, w, h));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    image.width = w;
    image.height = h;
    image.argb.resize(static_cast<size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are copied one by one at cairo's stride, so argb ends up packed with exactly w pixels
    // per row, the layout that pixel() and repaintDirty rely on.
    for (int y = 0; y < h; ++y)
        std::memcpy(&image.argb[static_cast<size_t>(y) * w], data + static_cast<size_t>(y) * stride, w * 4u);
    cairo_surface_destroy(surface);
    return true;
}

bool repaintDirty(CFrame& frame, RenderedImage& image, int* repainted) {
    const double scale = frame.getScaleFactor();
    const int w = static_cast<int>(std::lround(frame.getViewSize().getWidth() * scale));
    const int h = static_cast<int>(std::lround(frame.getViewSize().getHeight() * scale));
    // The surface below is built directly on the image's buffer, so the image must match the
    // frame's current pixel size.
    if (w != image.width || h != image.height || image.argb.size() != static_cast<size_t>(w) * h)
        return false;
    // For ARGB32, cairo's own stride is also w*4, so the packed rows can be wrapped in place.
    const int stride = w * 4;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.argb.data()),
                                                                   CAIRO_FORMAT_ARGB32, w, h, stride);
    cairo_t* cr = cairo_create(surface);
    int count = 0;
    for (const CRect& logical : frame.takeDirtyRects()) {
        // Dirty rectangles are logical, so they are mapped to window pixels and cut to the image.
        // Any that end up empty are skipped and not counted.
        CRect r = frame.toWindowPixels(logical);
        r.bound(CRect(0, 0, w, h));
        if (r.isEmpty())
            continue;
        ++count;
        cairo_save(cr);
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_clip(cr);
        // Clearing first means translucent drawing lands on transparent pixels, as in a fresh
        // render, instead of blending with the old ones.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        {
            CairoDrawContext context(cr);
            frame.platformDrawRect(context, r);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (repainted)
        *repainted = count;
    return true;
}

bool writePng(const RenderedImage& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
    // The const image cannot be handed to cairo directly, so its rows are copied into a buffer
    // laid out at cairo's stride.
    std::vector<unsigned char> data(static_cast<size_t>(stride) * image.height);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&data[static_cast<size_t>(y) * stride], &image.argb[static_cast<size_t>(y) * image.width],
                    image.width * 4u);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_ARGB32, image.width, image.height, stride);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool renderEditor(VST3Editor& editor, double scale, RenderedImage& image) {
    // The scale is set before the editor is opened. If either step fails, the function returns
    // false without rendering.
    if (editor.setContentScaleFactor(scale) != Steinberg::kResultTrue || !editor.open())
        return false;
    return renderFrame(*editor.getFrame(), image);
}

bool renderEditorToPng(VST3Editor& editor, double scale, const std::string& path) {
    RenderedImage image;
    return renderEditor(editor, scale, image) && writePng(image, path);
}

} // namespace VSTGUI
