#pragma once
// The cairo back end of CDrawContext; text goes through pango. The context
// draws on whatever surface the cairo_t targets (an image surface offscreen,
// an X11 surface in a window) and does not own it.

#include "../../lib/cdrawcontext.h"

#include <cairo.h>

#include <vector>

namespace VSTGUI {

class CairoDrawContext final : public CDrawContext {
public:
    // cr stays owned by the caller and must outlive the context.
    explicit CairoDrawContext(cairo_t* cr);
    ~CairoDrawContext() override;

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
    };
    void finishPath(CDrawStyle style);
    void setSource(CColor color);

    cairo_t* cr_;
    State state_;
    std::vector<State> saved_;
};

// The cairo pixels behind a CBitmap.
class CairoBitmap final : public IPlatformBitmap {
public:
    explicit CairoBitmap(cairo_surface_t* surface); // takes ownership
    ~CairoBitmap() override;
    CPoint getSize() const override;
    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
};

} // namespace VSTGUI
