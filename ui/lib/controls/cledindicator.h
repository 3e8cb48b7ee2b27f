#pragma once
// A lamp for an on/off value (on above 0.5) that the user does not edit:
// overload and activity indicators. A hold time keeps a short flash visible.

#include "ccontrol.h"

namespace VSTGUI {

class CLedIndicator : public CControl {
public:
    explicit CLedIndicator(const CRect& size);

    void setOnColor(CColor c) { onColor_ = c; invalid(); }
    void setOffColor(CColor c) { offColor_ = c; invalid(); }
    // Milliseconds the lamp stays lit after the value goes off.
    void setHoldTime(double ms) { holdMs_ = std::clamp(ms, 0.0, 10000.0); }
    bool isLit() const { return getValue() > 0.5f || holdTicks_ > 0; }

    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    void onTimer() override;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override { return kMouseEventNotHandled; }

protected:
    void beforeDelete() override;

private:
    CColor onColor_ {240, 80, 60};
    CColor offColor_ {40, 30, 30};
    double holdMs_ {0};
    int holdTicks_ {0};
};

} // namespace VSTGUI
