#pragma once
// The gain reduction meter: a bar hanging from a 0 dB line near its top,
// as deep as the compressor turns the signal down (to 30 dB at the bottom),
// and rising above the line where it turns it up (the soft knee's lift just
// below the threshold, ratios below 1; to 6 dB at the top). Its value is the
// Reduction parameter's normalized value, whose plain range the constructor
// takes. A new value repaints only the span between the old and new ends.

#include "ui/lib/controls/ccontrol.h"

namespace qz {

class ReductionMeter : public VSTGUI::CControl {
public:
    static constexpr double kDeepestDb = -30.0;
    static constexpr double kHighestDb = 6.0;

    // minDb, maxDb: the plain values of normalized 0 and 1.
    ReductionMeter(const VSTGUI::CRect& size, double minDb, double maxDb);

    double reductionDb() const; // the value in dB (negative: turned down)
    // Where a level in dB lies along the bar (its parent's coordinates).
    double yFor(double dB) const;

    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect,
                  VSTGUI::CDrawLayer layer) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint&, const VSTGUI::CButtonState&) override {
        return VSTGUI::kMouseEventNotHandled;
    }

protected:
    void invalidValueChange(float oldValue) override;

private:
    double dbFor(float normalized) const;

    double minDb_;
    double maxDb_;
};

} // namespace qz
