#pragma once
// A segmented level meter; the value (0 to 1) lights segments from the
// bottom (vertical) or the left (horizontal), coloured by height. Made to
// move many times a second: a new value repaints only the span of segments
// whose colour changed, and over the frame's static layer that span is
// copied from two pictures of the meter drawn once per size and scale (all
// segments lit, all dark); only a partly lit segment is drawn each time.

#include "ccontrol.h"

namespace VSTGUI {

class CFrame;

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, int32_t numLed = 24);

    void setNumLed(int32_t n) { numLed_ = std::clamp(n, 1, 256); lookChanged(); }
    int32_t getNumLed() const { return numLed_; }
    void setHorizontal(bool h) { horizontal_ = h; lookChanged(); }
    void setColors(CColor low, CColor mid, CColor high, CColor off) {
        low_ = low;
        mid_ = mid;
        high_ = high;
        off_ = off;
        lookChanged();
    }
    void setLowColor(CColor c) { low_ = c; lookChanged(); }
    void setMidColor(CColor c) { mid_ = c; lookChanged(); }
    void setHighColor(CColor c) { high_ = c; lookChanged(); }
    void setOffColor(CColor c) { off_ = c; lookChanged(); }
    // Segments above these fractions of the meter take the mid and high colour.
    void setThresholds(double mid, double high) { midFrom_ = mid; highFrom_ = high; lookChanged(); }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) override;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override { return kMouseEventNotHandled; }

    // Segment i's rectangle (0 at the bottom or left), in the view's
    // coordinates; empty when the meter is too small for its segments.
    CRect segmentRect(int32_t i) const;

    // How many times the lit and dark pictures have been drawn (for tests
    // and measurements).
    int getStripBuilds() const { return stripBuilds_; }

protected:
    void invalidValueChange(float oldValue) override;

private:
    // The pictures of the meter over the static layer, in window pixels,
    // and what they were drawn for.
    struct Strips {
        CBitmapRef lit;
        CBitmapRef dark;
        CRect box;      // the window pixels they cover
        CRect window;   // the view in window coordinates
        double scale {0};
        int layerBuild {-1};
    };

    void lookChanged();
    CColor segmentColor(int32_t i, double lit) const;
    // Fills the segments that reach into updateRect as they look with lit
    // (0 to numLed_) segments lit.
    void fillSegments(CDrawContext* context, const CRect& updateRect, double lit);
    void drawSegments(CDrawContext* context, const CRect& updateRect);
    bool drawFromStrips(CDrawContext* context, const CRect& updateRect);
    bool ensureStrips(CDrawContext& context, const CFrame& frame, const CRect& window, double scale,
                      const CRect& box);
    CBitmapRef drawStrip(CDrawContext& context, const CFrame& frame, const CBitmap& layer, const CRect& box,
                         double scale, double lit);

    int32_t numLed_;
    bool horizontal_ {false};
    CColor low_ {90, 200, 120};
    CColor mid_ {230, 200, 70};
    CColor high_ {240, 80, 60};
    CColor off_ {32, 35, 40};
    double midFrom_ {0.75};
    double highFrom_ {0.9};
    Strips strips_;
    int stripBuilds_ {0};
};

} // namespace VSTGUI
