#pragma once
// What views draw with. One implementation per platform back end; the view
// classes see only this interface.

#include "cbitmap.h"
#include "cfont.h"
#include "cgeometry.h"
#include "cgradient.h"

#include <memory>
#include <string>

namespace VSTGUI {

class COffscreenContext;

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

class CDrawContext {
public:
    virtual ~CDrawContext() = default;

    // Graphics state: colours, line width, font, clip and transform.
    virtual void saveGlobalState() = 0;
    virtual void restoreGlobalState() = 0;
    // Intersects the clip with rect (current coordinates).
    virtual void clipRect(const CRect& rect) = 0;
    virtual void translate(CPoint offset) = 0;
    virtual void scale(double factor) = 0;
    virtual void setGlobalAlpha(double alpha) = 0;

    virtual void setFrameColor(CColor color) = 0;
    virtual void setFillColor(CColor color) = 0;
    virtual void setLineWidth(CCoord width) = 0;
    virtual void setFont(const CFontRef& font) = 0;
    virtual void setFontColor(CColor color) = 0;

    virtual void drawLine(CPoint from, CPoint to) = 0;
    virtual void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) = 0;
    virtual void drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style = kDrawStroked) = 0;
    virtual void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked) = 0;
    // Angles in degrees, 0 at three o'clock, growing clockwise.
    virtual void drawArc(const CRect& rect, double startAngle, double endAngle, CDrawStyle style = kDrawStroked) = 0;
    // Fills rect (rounded when radius > 0) with a linear gradient running
    // from start to end.
    virtual void fillLinearGradient(const CRect& rect, CCoord radius, const CGradient& gradient, CPoint start,
                                    CPoint end) = 0;
    // Fills an ellipse with a radial gradient from its centre outwards.
    virtual void fillRadialGradient(const CRect& ellipse, const CGradient& gradient) = 0;

    // UTF-8 text, vertically centred in rect, with the current font and
    // font colour.
    virtual void drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align = kCenterText) = 0;
    virtual CCoord getStringWidth(const std::string& text) = 0;

    // Draws the part of bitmap that starts at offset into dest.
    virtual void drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint offset = {}, double alpha = 1.0) = 0;

    // Copies the pixels of bitmap inside source (in its pixels) one to one
    // to the device pixels from destination on, replacing what was there:
    // the current transform and alpha do not apply, the clip does. For
    // pictures drawn earlier at the device's resolution (a cached layer or
    // strip); both rectangles are whole pixels.
    virtual void copyPixels(const CBitmap& bitmap, const CRect& source, CPoint destination) = 0;

    // An opaque surface of width x height pixels that this context copies
    // from quickly (a frame's static layer, drawn once and copied often);
    // null when none can be made.
    virtual std::unique_ptr<COffscreenContext> createOffscreenContext(int width, int height) = 0;
};

class COffscreenContext {
public:
    virtual ~COffscreenContext() = default;
    // Draws into the surface, in its pixels.
    virtual CDrawContext& getDrawContext() = 0;
    // The surface as a bitmap for drawBitmap, with the drawing finished. It
    // stays valid after this object has gone.
    virtual CBitmapRef getBitmap() = 0;
};

} // namespace VSTGUI
