/*
 * Drives a lamp that can outlast its value. setValue catches the change from lit to unlit and,
 * when a hold time is set, registers with the frame's timer. onTimer then counts the hold down,
 * repaints and unregisters. draw asks isLit, so the lamp stays lit while ticks remain.
 */
#include "cledindicator.h"

#include "../cdrawcontext.h"
#include "../cframe.h"

#include <cmath>

namespace VSTGUI {

CLedIndicator::CLedIndicator(const CRect& size) : CControl(size) {
    setMouseEnabled(false);
    setDefaultValue(0.f);
}

// Drops the timer registration first, so a running hold does not leave the frame calling into a
// control that is going away.
void CLedIndicator::beforeDelete() {
    if (CFrame* frame = getFrame())
        frame->removeTimerClient(this);
    CControl::beforeDelete();
}

void CLedIndicator::setValue(float value) {
    const bool wasOn = getValue() > 0.5f;
    CControl::setValue(value);
    const bool on = getValue() > 0.5f;
    if (wasOn && !on && holdMs_ > 0) {
        // Rounds up so the hold lasts at least holdMs_; with a 10 ms interval a 25 ms hold gives
        // ceil(2.5) = 3 ticks.
        holdTicks_ = static_cast<int>(std::ceil(holdMs_ / kPlatformTimerIntervalMs));
        if (CFrame* frame = getFrame())
            frame->addTimerClient(this);
    } else if (on) {
        // Turning on again cancels a pending hold, so the next off edge starts a fresh count.
        holdTicks_ = 0;
    }
}

void CLedIndicator::onTimer() {
    CControl::onTimer();
    // Repaints only when the last tick runs out, because that is the moment isLit turns false.
    if (holdTicks_ > 0 && --holdTicks_ == 0) {
        invalid();
        if (CFrame* frame = getFrame())
            frame->removeTimerClient(this);
    }
}

void CLedIndicator::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    const bool lit = isLit();
    if (const auto& bitmap = getDrawBackground()) {
        // The bitmap holds the unlit image in its top half and the lit image in its lower half.
        context->drawBitmap(*bitmap, r, CPoint(0, lit ? bitmap->getHeight() / 2 : 0));
        return;
    }
    // The lamp is the square of the shorter side, inset by 20% per edge (60% across). A 20x30 view
    // gives a centred 12 px lamp, and the glow grows back out to 20 px.
    const CCoord side = std::min(r.getWidth(), r.getHeight());
    const CPoint c = r.getCenter();
    CRect lamp(c.x - side / 2, c.y - side / 2, c.x + side / 2, c.y + side / 2);
    lamp.inset(side * 0.2, side * 0.2);
    if (lit) {
        CRect glow = lamp;
        glow.inset(-side * 0.2, -side * 0.2);
        context->fillRadialGradient(glow, CGradient{{{0.0, onColor_.withAlpha(160)}, {1.0, onColor_.withAlpha(0)}}});
        context->fillRadialGradient(lamp, CGradient{{{0.0, CColor(255, 250, 235)}, {0.45, onColor_}, {1.0, onColor_}}});
    } else {
        context->setFillColor(offColor_);
        context->drawEllipse(lamp, kDrawFilled);
        context->setFrameColor(CColor(0, 0, 0, 120));
        context->setLineWidth(1);
        context->drawEllipse(lamp, kDrawStroked);
    }
}

} // namespace VSTGUI
