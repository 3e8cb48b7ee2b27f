/*
 * Implements CDrawContext on a cairo_t and uses pango to lay out text. Colors, line width, font
 * and global alpha live in a State kept beside cairo's own state, and saveGlobalState and
 * restoreGlobalState push and pop both together. Each shape method builds a path and hands it to
 * finishPath, which fills and strokes it with the State colors. Bitmaps are CairoBitmap objects
 * that own cairo image surfaces, and offscreen contexts draw into opaque RGB24 image surfaces. PNG
 * files have their size checked from the header before cairo decodes them.
 */
#include "cairodrawcontext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace VSTGUI {

namespace {
constexpr double kDegToRad = M_PI / 180.0;

// Maps a 0–255 color byte to cairo's 0.0–1.0 range, so 51 gives 0.2.
double channel(uint8_t v) { return v / 255.0; }

void roundRectPath(cairo_t* cr, const CRect& r, CCoord radius) {
    // The radius is capped at half the shorter side so that opposite corners can meet: a 40×10
    // rectangle with radius 8 gets radius 5. A radius of zero or less yields a plain rectangle.
    radius = std::min({radius, r.getWidth() / 2, r.getHeight() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.right - radius, r.top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.right - radius, r.bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.left + radius, r.bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.left + radius, r.top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Stop offsets are clamped into 0..1, and each stop's alpha is scaled by the global alpha, so
// gradients fade with setGlobalAlpha as plain colors do.
void addStops(cairo_pattern_t* pattern, const CGradient& gradient, double alpha) {
    for (const auto& stop : gradient.stops)
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.offset, 0.0, 1.0), channel(stop.color.red),
                                          channel(stop.color.green), channel(stop.color.blue),
                                          channel(stop.color.alpha) * alpha);
}
} // namespace

CairoDrawContext::CairoDrawContext(cairo_t* cr) : cr_(cr) { state_.font = kNormalFont(); }

CairoDrawContext::~CairoDrawContext() = default;

// Both stacks move together, so each save must be matched by one restore to keep cairo's clip and
// transform in step with the State.
void CairoDrawContext::saveGlobalState() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void CairoDrawContext::restoreGlobalState() {
    // An unmatched restore is ignored, because passing it on to cairo_restore would put the
    // cairo_t into an error state.
    if (saved_.empty())
        return;
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
}

void CairoDrawContext::clipRect(const CRect& rect) {
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
}

void CairoDrawContext::translate(CPoint offset) { cairo_translate(cr_, offset.x, offset.y); }

void CairoDrawContext::scale(double factor) { cairo_scale(cr_, factor, factor); }

// The new alpha replaces the previous one rather than multiplying it. It takes effect at drawing
// time, through setSource, addStops and drawBitmap.
void CairoDrawContext::setGlobalAlpha(double alpha) { state_.alpha = std::clamp(alpha, 0.0, 1.0); }

void CairoDrawContext::setSource(CColor c) {
    cairo_set_source_rgba(cr_, channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha) * state_.alpha);
}

void CairoDrawContext::finishPath(CDrawStyle style) {
    // When both styles apply, the fill keeps its path so that the same outline is then stroked on
    // top. The line width is applied only for the stroke.
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        setSource(state_.fillColor);
        if (style == kDrawFilledAndStroked)
            cairo_fill_preserve(cr_);
        else
            cairo_fill(cr_);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        setSource(state_.frameColor);
        cairo_set_line_width(cr_, state_.lineWidth);
        cairo_stroke(cr_);
    }
}

void CairoDrawContext::drawLine(CPoint from, CPoint to) {
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    finishPath(kDrawStroked);
}

void CairoDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    finishPath(style);
}

void CairoDrawContext::drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style) {
    roundRectPath(cr_, rect, radius);
    finishPath(style);
}

void CairoDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    if (rect.isEmpty())
        return;
    cairo_save(cr_);
    // A unit circle is drawn in a space scaled to the rectangle's half-width and half-height, so a
    // 40×20 rectangle at the origin gets center 20,10 with radii 20 and 10. cairo keeps the path
    // in device space across the restore.
    cairo_translate(cr_, rect.getCenter().x, rect.getCenter().y);
    cairo_scale(cr_, rect.getWidth() / 2, rect.getHeight() / 2);
    cairo_new_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_); // the stroke width stays unscaled
    finishPath(style);
}

void CairoDrawContext::drawArc(const CRect& rect, double startAngle, double endAngle, CDrawStyle style) {
    if (rect.isEmpty())
        return;
    cairo_save(cr_);
    cairo_translate(cr_, rect.getCenter().x, rect.getCenter().y);
    cairo_scale(cr_, rect.getWidth() / 2, rect.getHeight() / 2);
    cairo_new_path(cr_);
    // Filled styles start at the center and close back to it, which gives a pie slice. A plain
    // stroke traces only the arc.
    if (style != kDrawStroked)
        cairo_move_to(cr_, 0, 0);
    // Angles are in degrees from the positive x axis and grow clockwise on screen, so 0 to 90
    // sweeps from the right-hand point down to the bottom.
    cairo_arc(cr_, 0, 0, 1, startAngle * kDegToRad, endAngle * kDegToRad);
    if (style != kDrawStroked)
        cairo_close_path(cr_);
    cairo_restore(cr_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    finishPath(style);
}

void CairoDrawContext::fillLinearGradient(const CRect& rect, CCoord radius, const CGradient& gradient, CPoint start,
                                          CPoint end) {
    // The gradient line is given in the current user space, independent of the rectangle it fills.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, gradient, state_.alpha);
    roundRectPath(cr_, rect, radius);
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
}

void CairoDrawContext::fillRadialGradient(const CRect& ellipse, const CGradient& gradient) {
    if (ellipse.isEmpty())
        return;
    cairo_save(cr_);
    cairo_translate(cr_, ellipse.getCenter().x, ellipse.getCenter().y);
    cairo_scale(cr_, ellipse.getWidth() / 2, ellipse.getHeight() / 2);
    // Radii 0 to 1 in the scaled unit space make the gradient elliptical: offset 0 sits at the
    // center and offset 1 on the ellipse's edge.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    addStops(pattern, gradient, state_.alpha);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // The source is set before the restore because cairo locks the pattern to the user space that
    // is current at this call.
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
}

namespace {
// Returns a layout that the caller must release with g_object_unref. A null font falls back to
// kNormalFont, the size is set as an absolute size clamped to 1..500, and only the bold and italic
// bits are used.
PangoLayout* makeLayout(cairo_t* cr, const CFontRef& font, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    const CFontDesc& f = font ? *font : *kNormalFont();
    pango_font_description_set_family(desc, f.name.c_str());
    pango_font_description_set_absolute_size(desc, std::clamp(f.size, 1.0, 500.0) * PANGO_SCALE);
    pango_font_description_set_weight(desc, (f.style & kBoldFace) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (f.style & kItalicFace) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // pango validates the UTF-8 and replaces what is malformed.
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}
} // namespace

void CairoDrawContext::drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align) {
    if (text.empty() || rect.isEmpty())
        return;
    PangoLayout* layout = makeLayout(cr_, state_.font, text);
    PangoRectangle logical;
    // Alignment uses the logical extents, which include the font's line spacing, not only the
    // inked pixels.
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    double x = rect.left;
    // With a 100-wide rectangle and 40-wide text, centering puts x 30 in from the left. Any
    // alignment other than center or right stays at the left.
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - logical.width) / 2.0;
    else if (align == kRightText)
        x = rect.right - logical.width;
    // Text is always centered vertically, and its origin is rounded to whole pixels when it is
    // drawn.
    const double y = rect.top + (rect.getHeight() - logical.height) / 2.0;
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
    setSource(state_.fontColor);
    cairo_move_to(cr_, std::round(x), std::round(y));
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    g_object_unref(layout);
}

CCoord CairoDrawContext::getStringWidth(const std::string& text) {
    // Uses the same layout settings as drawString, so measured widths match drawn ones.
    PangoLayout* layout = makeLayout(cr_, state_.font, text);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

void CairoDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint offset, double alpha) {
    // Only bitmaps backed by a CairoBitmap are drawn; any other platform bitmap is skipped.
    auto* pixels = dynamic_cast<CairoBitmap*>(bitmap.getPlatformBitmap());
    if (!pixels || dest.isEmpty())
        return;
    cairo_save(cr_);
    cairo_rectangle(cr_, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr_);
    // The surface is placed so that the bitmap's offset point lands on dest's top-left. For
    // example, dest at 10,10 with offset 5,0 puts the surface origin at 5,10, so bitmap column 5
    // appears at x 10.
    cairo_set_source_surface(cr_, pixels->surface(), dest.left - offset.x, dest.top - offset.y);
    cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0) * state_.alpha);
    cairo_restore(cr_);
}

namespace {
// Copies rows of source's pixels in from into target's at to, when both are
// image surfaces whose pixels can be copied as they are; false otherwise.
// cairo's own copy costs thousands of instructions before the first pixel.
bool copyImagePixels(cairo_surface_t* source, const CRect& from, cairo_surface_t* target, CPoint to) {
    // Both surfaces must use 32-bit formats so that each pixel is one uint32_t. The caller must
    // keep from and to inside the two surfaces, as copyPixels does by bounding them.
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t in = cairo_image_surface_get_format(source);
    const cairo_format_t out = cairo_image_surface_get_format(target);
    const bool formatsFit = (in == CAIRO_FORMAT_RGB24 || in == CAIRO_FORMAT_ARGB32) &&
                            (out == CAIRO_FORMAT_RGB24 || out == CAIRO_FORMAT_ARGB32);
    if (!formatsFit)
        return false;
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const unsigned char* inPixels = cairo_image_surface_get_data(source);
    unsigned char* outPixels = cairo_image_surface_get_data(target);
    if (!inPixels || !outPixels)
        return false;
    const int inStride = cairo_image_surface_get_stride(source), outStride = cairo_image_surface_get_stride(target);
    const auto x = static_cast<int>(to.x), y = static_cast<int>(to.y);
    const auto sourceX = static_cast<int>(from.left), sourceY = static_cast<int>(from.top);
    const auto width = static_cast<int>(from.getWidth()), rows = static_cast<int>(from.getHeight());
    // RGB24 leaves its top byte undefined: into ARGB32 it becomes opaque.
    const bool makeOpaque = in == CAIRO_FORMAT_RGB24 && out == CAIRO_FORMAT_ARGB32;
    for (int row = 0; row < rows; ++row) {
        const auto* a = reinterpret_cast<const uint32_t*>(inPixels + static_cast<ptrdiff_t>(sourceY + row) * inStride) + sourceX;
        auto* b = reinterpret_cast<uint32_t*>(outPixels + static_cast<ptrdiff_t>(y + row) * outStride) + x;
        if (makeOpaque)
            for (int i = 0; i < width; ++i)
                b[i] = a[i] | 0xFF000000u;
        else
            std::memcpy(b, a, static_cast<size_t>(width) * 4);
    }
    // Marking the rectangle dirty tells cairo that these pixels changed outside its own drawing.
    cairo_surface_mark_dirty_rectangle(target, x, y, width, rows);
    return true;
}
} // namespace

void CairoDrawContext::copyPixels(const CBitmap& bitmap, const CRect& source, CPoint destination) {
    auto* pixels = dynamic_cast<CairoBitmap*>(bitmap.getPlatformBitmap());
    if (!pixels)
        return;
    // Only what the bitmap has: beyond its edges the source would be
    // transparent, and copying that would clear the target.
    const CRect whole(CPoint(), pixels->getSize());
    // Source and destination are rounded to whole pixels. shift is the move from source to
    // destination, so copying source 0,0 to 10,5 gives a shift of 10,5.
    CRect from(std::round(source.left), std::round(source.top), std::round(source.right), std::round(source.bottom));
    const CPoint shift(std::round(destination.x) - from.left, std::round(destination.y) - from.top);
    from.bound(whole);
    if (from.isEmpty())
        return;
    cairo_save(cr_);
    // With the identity matrix, user space equals device space, so the clip rectangles and the
    // copy coordinates below are in device pixels.
    cairo_identity_matrix(cr_);
    // In memory when the clip is one rectangle of whole pixels (as a
    // window's repaint sets it), which then bounds the copy.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double targetScaleX = 0, targetScaleY = 0, targetX = 0, targetY = 0;
    cairo_surface_get_device_scale(target, &targetScaleX, &targetScaleY);
    cairo_surface_get_device_offset(target, &targetX, &targetY);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr_);
    bool copied = false;
    // The in-memory path needs a clip of exactly one rectangle, an unscaled device and an image
    // surface. Anything else falls through to cairo.
    if (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1 && targetScaleX == 1 && targetScaleY == 1 &&
        cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        const cairo_rectangle_t& c = clip->rectangles[0];
        // In the target's pixels.
        CRect to = from;
        to.offset(shift.x + targetX, shift.y + targetY);
        CRect bounds(c.x + targetX, c.y + targetY, c.x + targetX + c.width, c.y + targetY + c.height);
        bounds.bound(CRect(0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)));
        // Example with no device offset: from 0,0,50,20 shifted by 10,5 becomes 10,5,60,25. A clip
        // of 0,0,40,40 cuts it to 10,5,40,25, which is read from source 0,0,30,20.
        to.bound(bounds);
        const bool wholePixels = to.left == std::round(to.left) && to.top == std::round(to.top) &&
                                 to.right == std::round(to.right) && to.bottom == std::round(to.bottom);
        if (wholePixels) {
            CRect in = to;
            in.offset(-shift.x - targetX, -shift.y - targetY);
            // A target rectangle left empty by the clip counts as done, since nothing would be
            // drawn.
            copied = to.isEmpty() || copyImagePixels(pixels->surface(), in, target, to.getTopLeft());
        }
    }
    cairo_rectangle_list_destroy(clip);
    if (!copied) {
        // A plain copy for pixman: a whole-pixel rectangle, a whole-pixel offset.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr_, pixels->surface(), shift.x, shift.y);
        cairo_rectangle(cr_, from.left + shift.x, from.top + shift.y, from.getWidth(), from.getHeight());
        cairo_fill(cr_);
    }
    cairo_restore(cr_);
}

namespace {
// An opaque image surface (no alpha to blend: copying it is a plain blit).
class CairoOffscreenContext final : public COffscreenContext {
public:
    // Owns the surface, a cairo_t on it and a draw context using that cairo_t. The destructor
    // releases them in reverse order so that the context never outlives its cairo_t.
    explicit CairoOffscreenContext(cairo_surface_t* surface)
    : surface_(surface), cr_(cairo_create(surface)), context_(std::make_unique<CairoDrawContext>(cr_)) {}
    ~CairoOffscreenContext() override {
        context_.reset();
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    CDrawContext& getDrawContext() override { return *context_; }
    CBitmapRef getBitmap() override {
        cairo_surface_flush(surface_);
        // The returned bitmap takes a new reference to the same surface, so it stays valid after
        // this context is destroyed.
        return std::make_shared<CBitmap>(std::make_shared<CairoBitmap>(cairo_surface_reference(surface_)));
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::unique_ptr<CairoDrawContext> context_;
};
} // namespace

std::unique_ptr<COffscreenContext> CairoDrawContext::createOffscreenContext(int width, int height) {
    // Offscreen sides may reach twice kMaxBitmapSide. The RGB24 format makes the surface opaque.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide * 2 || height > kMaxBitmapSide * 2)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoOffscreenContext>(surface);
}

CairoBitmap::CairoBitmap(cairo_surface_t* surface) : surface_(surface) {}

CairoBitmap::~CairoBitmap() { cairo_surface_destroy(surface_); }

CPoint CairoBitmap::getSize() const {
    return {static_cast<CCoord>(cairo_image_surface_get_width(surface_)),
            static_cast<CCoord>(cairo_image_surface_get_height(surface_))};
}

namespace {
// Reads the image size from the PNG header, so that a huge image is refused
// before anything is decoded.
bool pngSizeAcceptable(const std::string& path) {
    // A PNG file begins with the 8-byte signature, then the first chunk's 4-byte length and type.
    // Width and height follow as big-endian 32-bit values at bytes 16 and 20. A file shorter than
    // 24 bytes is refused.
    unsigned char header[24];
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got != sizeof header || std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    const auto be32 = [&](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8)
               | uint32_t(header[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    return w > 0 && h > 0 && w <= uint32_t(kMaxBitmapSide) && h <= uint32_t(kMaxBitmapSide);
}
} // namespace

std::shared_ptr<IPlatformBitmap> createPlatformBitmapFromPng(const std::string& path) {
    if (!pngSizeAcceptable(path))
        return nullptr;
    // A failed load still returns a surface, and that surface must be destroyed.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The decoded size is checked again, so the bound holds even if the decoded size differs from
    // the header.
    if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<CairoBitmap>(surface);
}

} // namespace VSTGUI
