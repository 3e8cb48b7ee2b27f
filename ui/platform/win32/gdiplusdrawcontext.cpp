/*
 * Implements VSTGUI drawing on GDI+. GdiplusDrawContext wraps a Gdiplus::Graphics and turns each
 * shape into a GraphicsPath that is filled or stroked with the current state's colours. Alongside
 * the Graphics transform and clip it keeps its own copy of offset, scale and device clip, so
 * copyPixels can copy memory rows directly when the target's pixels are known and the clip lies on
 * whole pixels. Gradients are made to pad past their outer stops: linear ones by stretching the
 * brush line over the rectangle, radial ones by rendering a texture pixel by pixel. Offscreen
 * contexts draw into a premultiplied 32-bit buffer they own and hand it to a GdiplusBitmap, while
 * PNG files are checked by their header, decoded from an in-memory stream and copied into a fresh
 * premultiplied bitmap. saveGlobalState and restoreGlobalState form a stack, so restores must come
 * in reverse order of saves.
 */
#include "gdiplusdrawcontext.h"

#include "gdiplusheaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>

namespace VSTGUI {

namespace {

using Gdiplus::REAL;

// Narrows to GDI+'s float coordinates, so precision beyond a float's is lost.
REAL real(double v) { return static_cast<REAL>(v); }
// GDI+ rectangles take an origin plus width and height rather than the four edges.
Gdiplus::RectF rectF(const CRect& r) { return {real(r.left), real(r.top), real(r.getWidth()), real(r.getHeight())}; }

Gdiplus::Color colorOf(CColor c, double alpha) {
    // The colour's 0..255 alpha is scaled by the 0..1 global alpha, then clamped and rounded; for
    // example alpha 200 at global 0.5 gives 100. The red, green and blue values are passed on
    // unscaled, because Gdiplus::Color is not premultiplied.
    const auto a = static_cast<BYTE>(std::lround(std::clamp(c.alpha * alpha, 0.0, 255.0)));
    return Gdiplus::Color(a, c.red, c.green, c.blue);
}

void addRoundRect(Gdiplus::GraphicsPath& path, const CRect& r, CCoord radius) {
    // The radius is limited to half the shorter side so that the corner arcs cannot overlap; for
    // example, a 100×20 rectangle with radius 15 gets radius 10. A zero or negative result, which
    // includes an empty rectangle, gives a plain rectangle.
    radius = std::min({radius, r.getWidth() / 2, r.getHeight() / 2});
    if (radius <= 0) {
        path.AddRectangle(rectF(r));
        return;
    }
    // The diameter is the side of each corner arc's bounding square.
    const REAL d = real(2 * radius);
    // The arcs run clockwise from the top-right corner, with 270° pointing up in GDI+'s y-down
    // space. GDI+ joins consecutive arcs in one figure with straight lines, which form the sides,
    // and CloseFigure adds the final top edge.
    path.AddArc(real(r.right) - d, real(r.top), d, d, 270, 90);
    path.AddArc(real(r.right) - d, real(r.bottom) - d, d, d, 0, 90);
    path.AddArc(real(r.left), real(r.bottom) - d, d, d, 90, 90);
    path.AddArc(real(r.left), real(r.top), d, d, 180, 90);
    path.CloseFigure();
}

// Stops in offset order (a stable sort keeps equal offsets as given).
std::vector<CGradient::Stop> sortedStops(const CGradient& gradient) {
    // The stops are copied so the caller's gradient is left as it was. Offsets are clamped before
    // sorting, so -0.2 and 0 both become 0 and keep their given order.
    std::vector<CGradient::Stop> stops = gradient.stops;
    for (auto& s : stops)
        s.offset = std::clamp(s.offset, 0.0, 1.0);
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return stops;
}

// GDI+ wants positions from exactly 0 to exactly 1; the colours beyond the
// outer stops continue flat (cairo's pad).
void padPositions(std::vector<Gdiplus::Color>& colors, std::vector<REAL>& positions) {
    // Callers only pass non-empty vectors, because they return first when there are no stops. For
    // example, positions {0.3, 0.7} become {0, 0.3, 0.7, 1}, with the first and last colours
    // repeated at the new ends.
    if (positions.front() > 0) {
        positions.insert(positions.begin(), 0);
        colors.insert(colors.begin(), colors.front());
    }
    if (positions.back() < 1) {
        positions.push_back(1);
        colors.push_back(colors.back());
    }
    // These two lines pin the ends to exactly 0 and 1 even when no stop was inserted, for example
    // when the first position was already 0 or below.
    positions.front() = 0;
    positions.back() = 1;
}

bool familyExists(const std::wstring& name) {
    // An empty name is refused before any FontFamily is built.
    if (name.empty())
        return false;
    Gdiplus::FontFamily family(name.c_str());
    // A family that cannot be found leaves a non-Ok status on the object, and the object is then
    // not available.
    return family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
}

// Any installed family, preferring one with "Sans" in its name (what Wine
// finds of the host's fonts when it has none of Windows' own).
std::wstring anyInstalledFamily() {
    Gdiplus::InstalledFontCollection installed;
    // An empty string is returned when nothing is installed or enumeration fails, and
    // resolvedFamily then caches that empty result.
    const INT count = installed.GetFamilyCount();
    if (count <= 0)
        return {};
    // GetFamilies may fill in fewer than count entries, so the loop below only goes up to found.
    std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(count));
    INT found = 0;
    if (installed.GetFamilies(count, families.data(), &found) != Gdiplus::Ok)
        return {};
    std::wstring first;
    for (INT i = 0; i < found; ++i) {
        // LF_FACESIZE is the buffer size GetFamilyName writes into. Families with no name are
        // skipped.
        WCHAR name[LF_FACESIZE] = {};
        if (families[i].GetFamilyName(name) != Gdiplus::Ok || !name[0])
            continue;
        if (first.empty())
            first = name;
        // wcsstr is case-sensitive, so only the exact substring "Sans" is preferred. Without one,
        // the first named family is returned.
        if (std::wcsstr(name, L"Sans"))
            return name;
    }
    return first;
}

const std::wstring& resolvedFamily(const std::string& name) {
    // Families are looked up once; a family that is not installed falls back
    // to one that every Windows has, then to any installed one.
    static std::map<std::string, std::wstring> resolved;
    // Lookups are cached by the UTF-8 name, including names that resolved to nothing, so a failed
    // search is not repeated. The returned reference stays valid because std::map never moves
    // existing entries when new ones are inserted.
    if (auto it = resolved.find(name); it != resolved.end())
        return it->second;
    std::wstring found;
    // The requested name is tried first and the fixed fallbacks after it, in order. An empty name
    // converts to an empty wide string, which familyExists rejects.
    for (const std::wstring& candidate : {utf8ToWide(name), std::wstring(L"Tahoma"), std::wstring(L"Segoe UI"),
                                          std::wstring(L"Arial"), std::wstring(L"DejaVu Sans")}) {
        if (familyExists(candidate)) {
            found = candidate;
            break;
        }
    }
    if (found.empty())
        found = anyInstalledFamily();
    return resolved[name] = found;
}

std::unique_ptr<Gdiplus::Font> makeFont(const CFontRef& font) {
    // A null font reference falls back to kNormalFont.
    const CFontDesc& f = font ? *font : *kNormalFont();
    int style = Gdiplus::FontStyleRegular;
    if (f.style & kBoldFace)
        style |= Gdiplus::FontStyleBold;
    if (f.style & kItalicFace)
        style |= Gdiplus::FontStyleItalic;
    // With UnitPixel the size is in pixels, not points, and it is clamped to the range 1..500.
    const REAL size = real(std::clamp(f.size, 1.0, 500.0));
    const std::wstring& name = resolvedFamily(f.name);
    if (name.empty())
        return nullptr; // no font at all: the text is left out
    Gdiplus::FontFamily family(name.c_str());
    // When the family lacks the requested bold or italic combination, regular is used instead of
    // failing.
    if (!family.IsStyleAvailable(style))
        style = Gdiplus::FontStyleRegular;
    // Returns nullptr when no family resolves or font creation fails. drawString then draws
    // nothing and getStringWidth returns 0.
    auto result = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPixel);
    if (result->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return result;
}

// GDI+'s typographic layout: no padding around the text, so widths and
// positions come out as pango's do.
void setUpFormat(Gdiplus::StringFormat& format) {
    // NoWrap keeps the text on one line, and MeasureTrailingSpaces makes trailing spaces count
    // toward the width. Both getStringWidth and drawString use this setup, so their measurements
    // agree.
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                          Gdiplus::StringFormatFlagsLineLimit);
    format.SetTrimming(Gdiplus::StringTrimmingNone);
    // Text is centred vertically in the layout box. Horizontal placement is left at Near because
    // drawString computes x itself.
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetAlignment(Gdiplus::StringAlignmentNear);
}

} // namespace

std::wstring utf8ToWide(const std::string& text) {
    // Empty text, and text too long for MultiByteToWideChar's int length, both give an empty
    // string. The first call measures the length and the second converts into a buffer of that
    // size.
    if (text.empty() || text.size() > 0x7fffffff)
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

namespace {
bool onWholePixels(const CRect& r) {
    // Values within 1e-6 of an integer count as whole; for example 10.0000001 counts, while 10.5
    // does not.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(r.left) && whole(r.top) && whole(r.right) && whole(r.bottom);
}

CRect roundedRect(const CRect& r) {
    return CRect(std::round(r.left), std::round(r.top), std::round(r.right), std::round(r.bottom));
}
} // namespace

GdiplusDrawContext::GdiplusDrawContext(Gdiplus::Graphics& graphics, const GdiplusPixels& target, const CRect& clip)
: GdiplusDrawContext(graphics) {
    target_ = target;
    // The mirrored device clip starts as the whole target and is then cut to clip. The memory copy
    // in copyPixels is allowed only when the target's bits are known and that clip lies on whole
    // pixels.
    state_.deviceClip = CRect(0, 0, target.width, target.height);
    state_.deviceClip.bound(clip);
    state_.clipOnWholePixels = target.bits && onWholePixels(clip);
}

GdiplusDrawContext::GdiplusDrawContext(Gdiplus::Graphics& graphics) : graphics_(graphics) {
    state_.font = kNormalFont();
    // These are the modes every drawing relies on: anti-aliased shapes and text, half-pixel offset
    // so integer coordinates fall on pixel edges, bilinear scaling and blended compositing. The
    // drawBitmap and copyPixels fast paths change them only between Save and Restore.
    graphics_.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics_.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics_.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    graphics_.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    graphics_.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
}

GdiplusDrawContext::~GdiplusDrawContext() = default;

// The GDI+ state (transform and clip) and the mirrored state_ are saved together as a pair, so a
// restore brings both back in step.
void GdiplusDrawContext::saveGlobalState() { saved_.emplace_back(graphics_.Save(), state_); }

void GdiplusDrawContext::restoreGlobalState() {
    // A restore without a matching save is ignored.
    if (saved_.empty())
        return;
    graphics_.Restore(saved_.back().first);
    state_ = saved_.back().second;
    saved_.pop_back();
}

void GdiplusDrawContext::clipRect(const CRect& rect) {
    // GDI+ clips in user space. The mirror converts the rectangle to device pixels by scaling
    // first and then adding the device offset, matching how translate stores that offset. For
    // example, with scale 2 and offset (10,0), the rectangle (1,1,5,5) becomes (12,2,20,10).
    graphics_.IntersectClip(rectF(rect));
    CRect device = rect.scaled(state_.scale);
    device.offset(state_.offset.x, state_.offset.y);
    state_.deviceClip.bound(device);
    // Once one clip falls off whole pixels, the flag stays false until a restore.
    state_.clipOnWholePixels = state_.clipOnWholePixels && onWholePixels(device);
}

void GdiplusDrawContext::translate(CPoint offset) {
    graphics_.TranslateTransform(real(offset.x), real(offset.y));
    // The offset is kept in device units, so the translation is multiplied by the current scale;
    // for example, at scale 2, translate(5,3) adds (10,6).
    state_.offset = state_.offset + CPoint(offset.x * state_.scale, offset.y * state_.scale);
}

void GdiplusDrawContext::scale(double factor) {
    graphics_.ScaleTransform(real(factor), real(factor));
    // Scales compound, so scale(2) followed by scale(3) leaves 6.
    state_.scale *= factor;
}

// The global alpha multiplies every fill, stroke, text, gradient and bitmap opacity drawn
// afterwards.
void GdiplusDrawContext::setGlobalAlpha(double alpha) { state_.alpha = std::clamp(alpha, 0.0, 1.0); }

void GdiplusDrawContext::finishPath(Gdiplus::GraphicsPath& path, CDrawStyle style, bool roundCaps) {
    // The fill is drawn before the stroke, so the stroke lies on top. The pen width is in user
    // units and grows with the transform's scale.
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        Gdiplus::SolidBrush brush(colorOf(state_.fillColor, state_.alpha));
        graphics_.FillPath(&brush, &path);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        Gdiplus::Pen pen(colorOf(state_.frameColor, state_.alpha), real(state_.lineWidth));
        if (roundCaps)
            pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
        graphics_.DrawPath(&pen, &path);
    }
}

void GdiplusDrawContext::drawLine(CPoint from, CPoint to) {
    Gdiplus::GraphicsPath path;
    path.AddLine(real(from.x), real(from.y), real(to.x), real(to.y));
    // Lines are always stroked with the frame colour and round caps.
    finishPath(path, kDrawStroked, true);
}

void GdiplusDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    Gdiplus::GraphicsPath path;
    path.AddRectangle(rectF(rect));
    finishPath(path, style);
}

void GdiplusDrawContext::drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style) {
    Gdiplus::GraphicsPath path;
    addRoundRect(path, rect, radius);
    finishPath(path, style);
}

void GdiplusDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    // An empty rectangle draws nothing here, while drawRect and drawRoundRect do not check for
    // one.
    if (rect.isEmpty())
        return;
    Gdiplus::GraphicsPath path;
    path.AddEllipse(rectF(rect));
    finishPath(path, style);
}

void GdiplusDrawContext::drawArc(const CRect& rect, double startAngle, double endAngle, CDrawStyle style) {
    if (rect.isEmpty() || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    // Like cairo: the arc runs clockwise from start until it reaches end.
    double sweep = endAngle - startAngle;
    // A negative sweep is wrapped into the range 0..360. For example, start 350 and end 10 give
    // -340, then fmod gives -340, then +360 gives 20. A sweep of -360 becomes 360, equal angles
    // give 0, and anything above 360 is capped at one full turn.
    if (sweep < 0)
        sweep = std::fmod(sweep, 360.0) + 360.0;
    sweep = std::min(sweep, 360.0);
    Gdiplus::GraphicsPath path;
    // A stroked arc draws only the curve. Filled styles use a pie, so the wedge's two radii are
    // part of the outline too.
    if (style == kDrawStroked)
        path.AddArc(rectF(rect), real(startAngle), real(sweep));
    else
        path.AddPie(rectF(rect), real(startAngle), real(sweep));
    finishPath(path, style, true);
}

void GdiplusDrawContext::fillLinearGradient(const CRect& rect, CCoord radius, const CGradient& gradient, CPoint start,
                                            CPoint end) {
    // Empty stops or an empty rectangle draw nothing.
    const std::vector<CGradient::Stop> stops = sortedStops(gradient);
    if (stops.empty() || rect.isEmpty())
        return;
    Gdiplus::GraphicsPath path;
    addRoundRect(path, rect, radius);
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length2 = dx * dx + dy * dy;
    // A single stop, or a start and end too close together, fills with the last stop's colour. The
    // negated comparison also sends a NaN length to this branch.
    if (stops.size() == 1 || !(length2 > 1e-12)) {
        Gdiplus::SolidBrush brush(colorOf(stops.back().color, state_.alpha));
        graphics_.FillPath(&brush, &path);
        return;
    }
    // GDI+ repeats a linear gradient beyond its ends; cairo pads. The line is
    // stretched over the whole rectangle and the stops are moved along.
    double tMin = 0, tMax = 1;
    // Each corner is projected onto the gradient line as t, its fraction of the way from start to
    // end. Because tMin and tMax start at 0 and 1, the range always covers the given line. For
    // example, with start (0,0), end (10,0) and a rectangle 20 wide, tMax becomes 2.
    for (const CPoint corner : {CPoint(rect.left, rect.top), CPoint(rect.right, rect.top),
                                CPoint(rect.left, rect.bottom), CPoint(rect.right, rect.bottom)}) {
        const double t = ((corner.x - start.x) * dx + (corner.y - start.y) * dy) / length2;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    // The margin puts the brush ends just outside the rectangle and keeps every stop strictly
    // inside (0,1), so padPositions adds flat end colours.
    tMin -= 0.01;
    tMax += 0.01;
    std::vector<Gdiplus::Color> colors;
    std::vector<REAL> positions;
    for (const auto& stop : stops) {
        colors.push_back(colorOf(stop.color, state_.alpha));
        // Each stop's offset is re-expressed along the stretched line. Continuing the example
        // above, the range is [-0.01, 2.01], and a stop at 1 lands at 1.01 / 2.02 = 0.5.
        positions.push_back(real((stop.offset - tMin) / (tMax - tMin)));
    }
    padPositions(colors, positions);
    const Gdiplus::PointF from(real(start.x + dx * tMin), real(start.y + dy * tMin));
    const Gdiplus::PointF to(real(start.x + dx * tMax), real(start.y + dy * tMax));
    // The endpoint colours are replaced by the full colour list on the next line.
    Gdiplus::LinearGradientBrush brush(from, to, colors.front(), colors.back());
    brush.SetInterpolationColors(colors.data(), positions.data(), static_cast<INT>(colors.size()));
    // Mirrored tiling makes anything past an end continue with that end's colour instead of
    // jumping to the other end.
    brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics_.FillPath(&brush, &path);
}

void GdiplusDrawContext::fillRadialGradient(const CRect& ellipse, const CGradient& gradient) {
    const std::vector<CGradient::Stop> stops = sortedStops(gradient);
    if (stops.empty() || ellipse.isEmpty())
        return;
    Gdiplus::GraphicsPath path;
    path.AddEllipse(rectF(ellipse));
    // GDI+'s path gradients blend their preset colours differently on
    // different systems (Wine fills them white), so the gradient is computed
    // here, at the device resolution, and laid on as a texture.
    Gdiplus::Matrix transform;
    graphics_.GetTransform(&transform);
    REAL m[6] {};
    transform.GetElements(m);
    // The square root of the absolute determinant of the transform's 2×2 part estimates its scale;
    // for example, a uniform scale of 2 gives a determinant of 4 and a result of 2. The texture is
    // sized in device pixels from this, ceiled and clamped to 1..2048; for example, a 50×30
    // ellipse at scale 2 gets 100×60.
    const double scale = std::sqrt(std::abs(double(m[0]) * m[3] - double(m[1]) * m[2]));
    const int width = static_cast<int>(std::clamp(std::ceil(ellipse.getWidth() * scale), 1.0, 2048.0));
    const int height = static_cast<int>(std::clamp(std::ceil(ellipse.getHeight() * scale), 1.0, 2048.0));
    Gdiplus::Bitmap texture(width, height, PixelFormat32bppPARGB);
    const Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data {};
    // If the texture cannot be locked, nothing is drawn.
    if (texture.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return;
    // t is the normalised distance from the ellipse's centre: 0 at the centre and 1 on its edge.
    // The search stops at the first stop whose offset is at least t, which always exists because t
    // is below the last offset here. Equal offsets give a span of 0, and f = 0 then takes the
    // lower colour. For example, with stops red at 0 and blue at 1, t = 0.25 gives f = 0.25.
    const auto colourAt = [&](double t, double rgba[4]) {
        // Beyond the outer stops the colour stays flat (cairo's pad).
        const CGradient::Stop* lower = &stops.front();
        const CGradient::Stop* upper = &stops.front();
        if (t >= stops.back().offset) {
            lower = upper = &stops.back();
        } else if (t > stops.front().offset) {
            size_t i = 1;
            while (stops[i].offset < t)
                ++i;
            lower = &stops[i - 1];
            upper = &stops[i];
        }
        const double span = upper->offset - lower->offset;
        const double f = span > 0 ? (t - lower->offset) / span : 0.0;
        const CColor a = lower->color, b = upper->color;
        rgba[0] = a.red + (b.red - a.red) * f;
        rgba[1] = a.green + (b.green - a.green) * f;
        rgba[2] = a.blue + (b.blue - a.blue) * f;
        // Only the alpha is multiplied by the global alpha; the colour channels are premultiplied
        // below.
        rgba[3] = (a.alpha + (b.alpha - a.alpha) * f) * state_.alpha;
    };
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through Stride, which need not equal width × 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        // Samples are taken at pixel centres mapped to [-1,1], which turns the ellipse into the
        // unit circle. The texture's corners reach t ≈ 1.41 and take the last stop's colour.
        const double v = (y + 0.5) / height * 2 - 1;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width * 2 - 1;
            double c[4];
            colourAt(std::sqrt(u * u + v * v), c);
            // PARGB stores premultiplied channels, so each one is scaled by the alpha; for
            // example, 200 at alpha 128 becomes round(200 × 128 / 255) = 100.
            const double alpha = std::clamp(c[3], 0.0, 255.0) / 255.0;
            const auto channel = [&](double value) {
                return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0) * alpha));
            };
            // The alpha goes in the top byte, followed by red, green and blue, which is the 32bpp
            // ARGB word layout.
            row[x] = (static_cast<uint32_t>(std::lround(alpha * 255)) << 24) | (channel(c[0]) << 16) |
                     (channel(c[1]) << 8) | channel(c[2]);
        }
    }
    texture.UnlockBits(&data);
    Gdiplus::TextureBrush brush(&texture, Gdiplus::WrapModeClamp);
    // GDI+ prepends each brush transform, so texture pixels are first scaled to the ellipse's size
    // and then moved to its corner in user space.
    brush.TranslateTransform(real(ellipse.left), real(ellipse.top));
    brush.ScaleTransform(real(ellipse.getWidth() / width), real(ellipse.getHeight() / height));
    graphics_.FillPath(&brush, &path);
}

void GdiplusDrawContext::drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align) {
    // Empty text, an empty rectangle, failed conversion or a missing font each draw nothing.
    if (text.empty() || rect.isEmpty())
        return;
    const std::wstring wide = utf8ToWide(text);
    const std::unique_ptr<Gdiplus::Font> font = makeFont(state_.font);
    if (wide.empty() || !font)
        return;
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    setUpFormat(format);
    // Placed by its measured width, as the cairo back end does: a text wider
    // than its rectangle overflows both sides when centred, and is clipped.
    Gdiplus::RectF bounds;
    graphics_.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), Gdiplus::PointF(0, 0), &format,
                            &bounds);
    // For example, a 60-wide text in a 100-wide rectangle starts at left + 20 when centred. A
    // 120-wide one starts at left - 10, and the clip below cuts both overhanging sides.
    double x = rect.left;
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - bounds.Width) / 2.0;
    else if (align == kRightText)
        x = rect.right - bounds.Width;
    // x is rounded to a whole unit. The layout box is 2 units wider than the measured text, and
    // the visible extent is limited instead by the clip to rect.
    const Gdiplus::RectF layout(real(std::round(x)), real(rect.top), bounds.Width + 2, real(rect.getHeight()));
    Gdiplus::SolidBrush brush(colorOf(state_.fontColor, state_.alpha));
    // Saving and restoring keeps the extra clip from outlasting this call.
    const Gdiplus::GraphicsState before = graphics_.Save();
    graphics_.IntersectClip(rectF(rect));
    graphics_.DrawString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), layout, &format, &brush);
    graphics_.Restore(before);
}

// The width is in user units for the current font. Empty text or no usable font gives 0.
CCoord GdiplusDrawContext::getStringWidth(const std::string& text) {
    const std::wstring wide = utf8ToWide(text);
    const std::unique_ptr<Gdiplus::Font> font = makeFont(state_.font);
    if (wide.empty() || !font)
        return 0;
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    setUpFormat(format);
    Gdiplus::RectF bounds;
    graphics_.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), Gdiplus::PointF(0, 0), &format,
                            &bounds);
    return bounds.Width;
}

void GdiplusDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint offset, double alpha) {
    // Only bitmaps backed by a GdiplusBitmap are drawn; any other kind is skipped.
    auto* pixels = dynamic_cast<GdiplusBitmap*>(bitmap.getPlatformBitmap());
    if (!pixels || dest.isEmpty())
        return;
    Gdiplus::Bitmap& image = pixels->bitmap();
    const INT width = static_cast<INT>(image.GetWidth());
    const INT height = static_cast<INT>(image.GetHeight());
    // The bitmap's own alpha is multiplied by the global alpha.
    const double opacity = std::clamp(alpha, 0.0, 1.0) * state_.alpha;
    Gdiplus::Matrix transform;
    graphics_.GetTransform(&transform);
    // The fast path needs full opacity, an identity transform, and a whole-pixel destination
    // origin and offset, so user units equal device pixels.
    if (opacity >= 1.0 && transform.IsIdentity() && dest.left == std::round(dest.left) &&
        dest.top == std::round(dest.top) && offset.x == std::round(offset.x) && offset.y == std::round(offset.y)) {
        // Whole pixels one to one (a frame's static layer): a plain copy.
        const Gdiplus::GraphicsState before = graphics_.Save();
        // SourceCopy replaces the destination pixels, including their alpha, instead of blending
        // with them. Interpolation and offset are switched off so that pixels map one to one.
        graphics_.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        graphics_.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics_.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        const INT srcX = static_cast<INT>(offset.x), srcY = static_cast<INT>(offset.y);
        // The copied size is limited to what the bitmap has past the offset; for example, a bitmap
        // 100 wide with offset 30 and a destination 100 wide copies 70 columns. A negative offset
        // draws nothing on this path.
        const INT w = std::min(static_cast<INT>(dest.getWidth()), width - srcX);
        const INT h = std::min(static_cast<INT>(dest.getHeight()), height - srcY);
        if (w > 0 && h > 0 && srcX >= 0 && srcY >= 0)
            graphics_.DrawImage(&image, Gdiplus::Rect(static_cast<INT>(dest.left), static_cast<INT>(dest.top), w, h),
                                srcX, srcY, w, h, Gdiplus::UnitPixel);
        graphics_.Restore(before);
        return;
    }
    // On this path the whole bitmap is placed at the destination origin minus the offset, at its
    // natural size in user units, and clipped to dest, so the offset selects the part that shows.
    Gdiplus::ImageAttributes attributes;
    // Edge pixels are repeated rather than blended with transparency when
    // the picture is scaled.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (opacity < 1.0) {
        Gdiplus::ColorMatrix matrix {};
        // This builds a 5×5 identity matrix whose alpha entry scales each pixel's alpha; for
        // example, opacity 0.5 halves it.
        for (int i = 0; i < 5; ++i)
            matrix.m[i][i] = 1;
        matrix.m[3][3] = real(opacity);
        attributes.SetColorMatrix(&matrix);
    }
    const Gdiplus::GraphicsState before = graphics_.Save();
    graphics_.IntersectClip(rectF(dest));
    const Gdiplus::RectF target(real(dest.left - offset.x), real(dest.top - offset.y), real(width), real(height));
    graphics_.DrawImage(&image, target, 0, 0, real(width), real(height), Gdiplus::UnitPixel, &attributes);
    graphics_.Restore(before);
}

// Copies a region of the bitmap to a destination point in device pixels, replacing pixels rather
// than blending. The memory path ignores offset and scale, and the GDI+ path resets the transform,
// so both treat the point the same way.
void GdiplusDrawContext::copyPixels(const CBitmap& bitmap, const CRect& source, CPoint destination) {
    auto* pixels = dynamic_cast<GdiplusBitmap*>(bitmap.getPlatformBitmap());
    if (!pixels)
        return;
    Gdiplus::Bitmap& image = pixels->bitmap();
    // Only what the bitmap has.
    CRect from = roundedRect(source);
    // The shift is computed before bounding, so trimming keeps each remaining pixel where it was.
    // For example, source (-5,0,20,10) to point (100,50) gives shift (105,50), from (0,0,20,10)
    // and to (105,50,125,60).
    const CPoint shift(std::round(destination.x) - from.left, std::round(destination.y) - from.top);
    from.bound(CRect(0, 0, image.GetWidth(), image.GetHeight()));
    CRect to = from;
    to.offset(shift.x, shift.y);
    const GdiplusPixels in = pixels->pixels();
    // The memory path requires both buffers in memory and a clip on whole pixels, so that the
    // mirrored device clip is exactly what GDI+ would clip.
    if (target_.bits && in.bits && state_.clipOnWholePixels) {
        // Memory to memory: what GDI+ would do, without its cost.
        to.bound(state_.deviceClip);
        to.bound(CRect(0, 0, target_.width, target_.height));
        if (to.isEmpty())
            return;
        const auto x = static_cast<int>(to.left), y = static_cast<int>(to.top);
        const auto width = static_cast<size_t>(to.getWidth());
        const auto rows = static_cast<int>(to.getHeight());
        // The source origin is recomputed from the trimmed target, so clipping the target trims
        // the source too. Each pixel is 4 bytes.
        const auto sourceX = static_cast<int>(to.left - shift.x), sourceY = static_cast<int>(to.top - shift.y);
        for (int row = 0; row < rows; ++row)
            std::memcpy(target_.bits + static_cast<ptrdiff_t>(y + row) * target_.stride + x * 4,
                        in.bits + static_cast<ptrdiff_t>(sourceY + row) * in.stride + sourceX * 4, width * 4);
        return;
    }
    if (to.isEmpty())
        return;
    const Gdiplus::GraphicsState before = graphics_.Save();
    graphics_.ResetTransform();
    // SourceCopy with nearest-neighbour sampling and no pixel offset gives the same exact copy
    // through GDI+.
    graphics_.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    graphics_.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics_.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
    graphics_.DrawImage(&image,
                        Gdiplus::Rect(static_cast<INT>(to.left), static_cast<INT>(to.top),
                                      static_cast<INT>(to.getWidth()), static_cast<INT>(to.getHeight())),
                        static_cast<INT>(from.left), static_cast<INT>(from.top), static_cast<INT>(from.getWidth()),
                        static_cast<INT>(from.getHeight()), Gdiplus::UnitPixel);
    graphics_.Restore(before);
}

namespace {
// A 32-bit bitmap in memory of its own, drawn on through GDI+; getBitmap
// ends the drawing and hands the pixels over.
class GdiplusOffscreenContext final : public COffscreenContext {
public:
    // Members are initialised in declaration order: memory_ and bitmap_ before graphics_. The
    // bitmap was built over memory's buffer, and moving a vector keeps that heap buffer, so the
    // bitmap's pointer stays valid. The stride is width × 4 bytes.
    GdiplusOffscreenContext(std::shared_ptr<GdiplusSession> session, std::unique_ptr<Gdiplus::Bitmap> bitmap,
                            std::vector<uint32_t> memory)
    : session_(std::move(session)), memory_(std::move(memory)), bitmap_(std::move(bitmap)),
      graphics_(std::make_unique<Gdiplus::Graphics>(bitmap_.get())) {
        const int width = static_cast<int>(bitmap_->GetWidth()), height = static_cast<int>(bitmap_->GetHeight());
        const GdiplusPixels pixels {reinterpret_cast<uint8_t*>(memory_.data()), width * 4, width, height};
        context_ = std::make_unique<GdiplusDrawContext>(*graphics_, pixels, CRect(0, 0, width, height));
    }
    // The drawing objects are destroyed before the bitmap they draw on.
    ~GdiplusOffscreenContext() override {
        context_.reset();
        graphics_.reset();
    }
    CDrawContext& getDrawContext() override { return *context_; }
    // After the first call bitmap_ is null, so any later call returns nullptr.
    CBitmapRef getBitmap() override {
        if (!bitmap_)
            return nullptr;
        // A synchronous flush makes sure all pending drawing has reached memory before the bitmap
        // and its buffer are handed over.
        graphics_->Flush(Gdiplus::FlushIntentionSync);
        context_.reset();
        graphics_.reset();
        return std::make_shared<CBitmap>(
            std::make_shared<GdiplusBitmap>(session_, std::move(bitmap_), std::move(memory_)));
    }

private:
    // The session is passed on to the resulting GdiplusBitmap, which holds it too.
    std::shared_ptr<GdiplusSession> session_;
    std::vector<uint32_t> memory_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    std::unique_ptr<GdiplusDrawContext> context_;
};
} // namespace

std::unique_ptr<COffscreenContext> GdiplusDrawContext::createOffscreenContext(int width, int height) {
    // Offscreen contexts accept sides of up to twice kMaxBitmapSide, while PNGs are limited to
    // kMaxBitmapSide itself.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide * 2 || height > kMaxBitmapSide * 2)
        return nullptr;
    auto session = GdiplusSession::acquire();
    if (!session)
        return nullptr;
    // Transparent to begin with, as a new GDI+ bitmap is.
    std::vector<uint32_t> memory(static_cast<size_t>(width) * height, 0);
    // A GDI+ bitmap made over a caller's buffer draws into that buffer directly, which is what
    // gives the draw context's memory path its bits.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppPARGB,
                                                    reinterpret_cast<BYTE*>(memory.data()));
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return std::make_unique<GdiplusOffscreenContext>(std::move(session), std::move(bitmap), std::move(memory));
}

GdiplusBitmap::GdiplusBitmap(std::shared_ptr<GdiplusSession> session, std::unique_ptr<Gdiplus::Bitmap> bitmap,
                             std::vector<uint32_t> memory)
: session_(std::move(session)), memory_(std::move(memory)), bitmap_(std::move(bitmap)) {}

// The bitmap is released first, before memory_ and session_, whatever the order of the members.
GdiplusBitmap::~GdiplusBitmap() { bitmap_.reset(); }

GdiplusPixels GdiplusBitmap::pixels() const {
    // A bitmap without memory of its own reports no pixels, so copyPixels then goes through GDI+.
    if (memory_.empty())
        return {};
    const int width = static_cast<int>(bitmap_->GetWidth());
    return {const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(memory_.data())), width * 4, width,
            static_cast<int>(bitmap_->GetHeight())};
}

CPoint GdiplusBitmap::getSize() const {
    return {static_cast<CCoord>(bitmap_->GetWidth()), static_cast<CCoord>(bitmap_->GetHeight())};
}

namespace {
// The whole file, when it is a PNG of an acceptable size (read from its
// header, so a huge picture is refused before anything is decoded).
bool readPng(const std::string& path, std::vector<char>& bytes) {
    // The path is read as UTF-8 through u8string so that non-ASCII file names open on Windows.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // 24 bytes is enough for the signature, the first chunk's length and type, and the width and
    // height at offsets 16 and 20. Files above 64 MiB are refused.
    if (size < 24 || size > 64 * 1024 * 1024)
        return false;
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size))
        return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The first chunk, whose type sits at bytes 12 to 15 after its 4-byte length, must be IHDR.
    if (std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores its integers big-endian.
    const auto be32 = [&](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) |
               uint32_t(header[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    // A zero side, or a side beyond kMaxBitmapSide, is refused.
    return w > 0 && h > 0 && w <= uint32_t(kMaxBitmapSide) && h <= uint32_t(kMaxBitmapSide);
}
} // namespace

// Returns nullptr on any failure: an unreadable or unacceptable file, no session, failed
// allocation, failed decoding or a failed copy.
std::shared_ptr<IPlatformBitmap> createPlatformBitmapFromPng(const std::string& path) {
    std::vector<char> bytes;
    if (!readPng(path, bytes))
        return nullptr;
    auto session = GdiplusSession::acquire();
    if (!session)
        return nullptr;
    // GDI+ decodes from a stream over our copy of the file (a bitmap made
    // from a file name would keep the file open for as long as it lives).
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory)
        return nullptr;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, bytes.data(), bytes.size());
        GlobalUnlock(memory);
    } else {
        GlobalFree(memory);
        return nullptr;
    }
    IStream* stream = nullptr;
    // With TRUE the stream owns the memory and frees it on its final Release.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(memory);
        return nullptr;
    }
    // FromStream may return null or a bitmap with an error status, and both are checked. The size
    // is checked again after decoding.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    std::unique_ptr<Gdiplus::Bitmap> copy;
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        const INT w = static_cast<INT>(decoded->GetWidth());
        const INT h = static_cast<INT>(decoded->GetHeight());
        if (w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide) {
            // Premultiplied pixels of our own, independent of the stream,
            // converted exactly by LockBits.
            copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
            const Gdiplus::Rect all(0, 0, w, h);
            Gdiplus::BitmapData from {}, to {};
            bool copied = false;
            if (copy->GetLastStatus() == Gdiplus::Ok &&
                decoded->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &from) == Gdiplus::Ok) {
                if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &to) == Gdiplus::Ok) {
                    for (INT y = 0; y < h; ++y)
                        std::memcpy(static_cast<BYTE*>(to.Scan0) + static_cast<ptrdiff_t>(y) * to.Stride,
                                    static_cast<const BYTE*>(from.Scan0) + static_cast<ptrdiff_t>(y) * from.Stride,
                                    static_cast<size_t>(w) * 4);
                    copy->UnlockBits(&to);
                    copied = true;
                }
                decoded->UnlockBits(&from);
            }
            // A failed lock or copy discards the copy, and nullptr is returned.
            if (!copied)
                copy.reset();
        }
    }
    // The decoded bitmap reads from the stream, so it is destroyed before the stream is released.
    decoded.reset();
    stream->Release();
    if (!copy)
        return nullptr;
    return std::make_shared<GdiplusBitmap>(std::move(session), std::move(copy));
}

} // namespace VSTGUI
