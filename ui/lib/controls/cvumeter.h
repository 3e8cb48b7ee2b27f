#pragma once
// A segmented level meter; the value (0 to 1) lights segments from the
// bottom (vertical) or the left (horizontal), coloured by height. Made to
// move many times a second: a new value repaints only the segments whose
// colour changed, each a plain fill.

#include "ccontrol.h"

namespace VSTGUI {

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, int32_t numLed = 24);

    void setNumLed(int32_t n) { numLed_ = std::clamp(n, 1, 256); invalid(); }
    int32_t getNumLed() const { return numLed_; }
    void setHorizontal(bool h) { horizontal_ = h; invalid(); }
    void setColors(CColor low, CColor mid, CColor high, CColor off) { low_ = low; mid_ = mid; high_ = high; off_ = off; invalid(); }
    void setLowColor(CColor c) { low_ = c; invalid(); }
    void setMidColor(CColor c) { mid_ = c; invalid(); }
    void setHighColor(CColor c) { high_ = c; invalid(); }
    void setOffColor(CColor c) { off_ = c; invalid(); }
    // Segments above these fractions of the meter take the mid and high colour.
    void setThresholds(double mid, double high) { midFrom_ = mid; highFrom_ = high; invalid(); }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) override;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override { return kMouseEventNotHandled; }

    // Segment i's rectangle (0 at the bottom or left), in the view's
    // coordinates; empty when the meter is too small for its segments.
    CRect segmentRect(int32_t i) const;

protected:
    void invalidValueChange(float oldValue) override;

private:
    void drawSegments(CDrawContext* context, const CRect& updateRect);

    int32_t numLed_;
    bool horizontal_ {false};
    CColor low_ {90, 200, 120};
    CColor mid_ {230, 200, 70};
    CColor high_ {240, 80, 60};
    CColor off_ {32, 35, 40};
    double midFrom_ {0.75};
    double highFrom_ {0.9};
};

} // namespace VSTGUI
