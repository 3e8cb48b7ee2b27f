#pragma once
// A decorative panel: a rounded rectangle filled with a gradient, with an
// optional frame.

#include "cview.h"
#include "cgradient.h"

namespace VSTGUI {

class CGradientView : public CView {
public:
    explicit CGradientView(const CRect& size);

    void setGradient(CGradientRef gradient) { gradient_ = std::move(gradient); invalid(); }
    void setGradientAngle(double degrees) { angle_ = degrees; invalid(); }
    void setFrameColor(CColor c) { frameColor_ = c; invalid(); }
    void setFrameWidth(double w) { frameWidth_ = w; invalid(); }
    void setRoundRectRadius(double r) { radius_ = r; invalid(); }

    void draw(CDrawContext* context) override;

private:
    CGradientRef gradient_;
    double angle_ {90};
    CColor frameColor_ {kTransparentCColor};
    double frameWidth_ {1};
    double radius_ {0};
};

} // namespace VSTGUI
