#pragma once
// The GDI+ back end of CDrawContext (Windows). The context draws through a
// Gdiplus::Graphics that the caller owns (a window's back buffer, or a
// bitmap offscreen) and sets it up like the cairo back end: antialiased,
// pixel centres at half coordinates, so both back ends place edges alike.

#include "../../lib/cdrawcontext.h"
#include "gdiplussession.h"

#include <memory>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
class GraphicsPath;
} // namespace Gdiplus

namespace VSTGUI {

class GdiplusDrawContext final : public CDrawContext {
public:
    // graphics stays owned by the caller and must outlive the context.
    explicit GdiplusDrawContext(Gdiplus::Graphics& graphics);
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
    std::unique_ptr<COffscreenContext> createOffscreenContext(int width, int height) override;

private:
    struct State {
        CColor frameColor {kBlackCColor};
        CColor fillColor {kWhiteCColor};
        CColor fontColor {kBlackCColor};
        CCoord lineWidth {1.0};
        CFontRef font;
        double alpha {1.0};
    };
    void finishPath(Gdiplus::GraphicsPath& path, CDrawStyle style, bool roundCaps = false);

    Gdiplus::Graphics& graphics_;
    State state_;
    std::vector<std::pair<unsigned, State>> saved_;
};

// The GDI+ pixels behind a CBitmap (premultiplied 32-bit ARGB).
class GdiplusBitmap final : public IPlatformBitmap {
public:
    GdiplusBitmap(std::shared_ptr<GdiplusSession> session, std::unique_ptr<Gdiplus::Bitmap> bitmap);
    ~GdiplusBitmap() override;
    CPoint getSize() const override;
    Gdiplus::Bitmap& bitmap() const { return *bitmap_; }

private:
    std::shared_ptr<GdiplusSession> session_; // outlives the bitmap
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// Turns UTF-8 into the UTF-16 that Windows takes (malformed bytes become
// U+FFFD).
std::wstring utf8ToWide(const std::string& text);

} // namespace VSTGUI
