#pragma once
// The GDI+ back end of CDrawContext (Windows). The context draws through a
// Gdiplus::Graphics that the caller owns (a window's back buffer, or a
// bitmap offscreen) and sets it up like the cairo back end: antialiased,
// pixel centres at half coordinates, so both back ends place edges alike.

#include "../../lib/cdrawcontext.h"
#include "gdiplussession.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
class GraphicsPath;
} // namespace Gdiplus

namespace VSTGUI {

// Pixels in memory: 32-bit premultiplied ARGB rows, top-down, as GDI+ and
// a top-down DIB section keep them.
struct GdiplusPixels {
    uint8_t* bits {nullptr};
    int stride {0};
    int width {0};
    int height {0};
};

class GdiplusDrawContext final : public CDrawContext {
public:
    // graphics stays owned by the caller and must outlive the context.
    explicit GdiplusDrawContext(Gdiplus::Graphics& graphics);
    // A caller that has the pixels graphics draws on at hand passes them as
    // target, with the clip it has set on graphics (device pixels; the whole
    // target when it set none): one-to-one copies (copyPixels) then go
    // straight into memory, where GDI+ takes tens of microseconds for each
    // under Wine (and as long to tell its clip). The transform starts at
    // identity; both change through the context only from then on.
    GdiplusDrawContext(Gdiplus::Graphics& graphics, const GdiplusPixels& target, const CRect& clip);
    ~GdiplusDrawContext() override;

    void saveGlobalState() override;
    void restoreGlobalState() override;
    void clipRect(const CRect& rect) override;
    void translate(CPoint offset) override;
    void scale(double factor) override;
    void setGlobalAlpha(double alpha) override;

    void setFrameColor(CColor color) override { state_.frameColor = color; }
    void setFillColor(CColor color) override { state_.fillColor = color; }
    void setLineWidth(CCoord width) override { state_.lineWidth = width; }
    void setFont(const CFontRef& font) override { state_.font = font; }
    void setFontColor(CColor color) override { state_.fontColor = color; }

    void drawLine(CPoint from, CPoint to) override;
    void drawRect(const CRect& rect, CDrawStyle style) override;
    void drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style) override;
    void drawEllipse(const CRect& rect, CDrawStyle style) override;
    void drawArc(const CRect& rect, double startAngle, double endAngle, CDrawStyle style) override;
    void fillLinearGradient(const CRect& rect, CCoord radius, const CGradient& gradient, CPoint start,
                            CPoint end) override;
    void fillRadialGradient(const CRect& ellipse, const CGradient& gradient) override;
    void drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align) override;
    CCoord getStringWidth(const std::string& text) override;
    void drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint offset, double alpha) override;
    void copyPixels(const CBitmap& bitmap, const CRect& source, CPoint destination) override;
    std::unique_ptr<COffscreenContext> createOffscreenContext(int width, int height) override;

private:
    struct State {
        CColor frameColor {kBlackCColor};
        CColor fillColor {kWhiteCColor};
        CColor fontColor {kBlackCColor};
        CCoord lineWidth {1.0};
        CFontRef font;
        double alpha {1.0};
        // The transform (a scale, then an offset in device pixels) and the
        // clip's bounds in device pixels, kept alongside GDI+'s for the
        // copies into target; the clip is exactly its bounds only while
        // every edge is a whole pixel.
        double scale {1.0};
        CPoint offset;
        CRect deviceClip;
        bool clipOnWholePixels {false};
    };
    void finishPath(Gdiplus::GraphicsPath& path, CDrawStyle style, bool roundCaps = false);

    Gdiplus::Graphics& graphics_;
    GdiplusPixels target_;
    State state_;
    std::vector<std::pair<unsigned, State>> saved_;
};

// The GDI+ pixels behind a CBitmap (premultiplied 32-bit ARGB), in memory
// of its own when it was drawn offscreen (then pixels() has them).
class GdiplusBitmap final : public IPlatformBitmap {
public:
    GdiplusBitmap(std::shared_ptr<GdiplusSession> session, std::unique_ptr<Gdiplus::Bitmap> bitmap,
                  std::vector<uint32_t> memory = {});
    ~GdiplusBitmap() override;
    CPoint getSize() const override;
    Gdiplus::Bitmap& bitmap() const { return *bitmap_; }
    // The pixels, when this object holds them; bits is null otherwise.
    GdiplusPixels pixels() const;

private:
    std::shared_ptr<GdiplusSession> session_; // outlives the bitmap
    std::vector<uint32_t> memory_;            // outlives the bitmap drawn on it
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// Turns UTF-8 into the UTF-16 that Windows takes (malformed bytes become
// U+FFFD).
std::wstring utf8ToWide(const std::string& text);

} // namespace VSTGUI
