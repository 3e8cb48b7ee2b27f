/*
 * Toggles a control between its minimum and maximum on a left click or Space, and sends it back to
 * its default on Delete or Backspace. isOn, which compares the value with the maximum, chooses
 * what draw paints. That is the image half of a two-image bitmap, or the colours, lamp and title
 * colour of a rounded button.
 */
#include "conoffbutton.h"

#include "../cdrawcontext.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect& size, IControlListener* listener, int32_t tag)
: CControl(size, listener, tag), font_(kNormalFont()) {
    setDefaultValue(0.f); // a switch rests off
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& /*where*/, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // The toggle is wrapped in beginEdit and endEdit as one complete gesture, so the press asks
    // for no moved or up events.
    beginEdit();
    setUserValue(isOn() ? getMin() : getMax());
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t COnOffButton::onKeyDown(VstKeyCode& key) {
    // Any modifier other than Shift lets the key pass, so Shift+Space still toggles while other
    // combinations are left unused.
    if (key.modifier & ~MODIFIER_SHIFT)
        return kKeyNotUsed;
    // Space is matched by its virtual key or, when no virtual key is set, by its character.
    if (key.virt == VKEY_SPACE || (key.virt == 0 && key.character == ' ')) {
        editTo(isOn() ? getMin() : getMax());
        return kKeyUsed;
    }
    if (key.virt == VKEY_DELETE || key.virt == VKEY_BACK) {
        editTo(getDefaultValue());
        return kKeyUsed;
    }
    return kKeyNotUsed;
}

void COnOffButton::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    const bool on = isOn();
    if (const auto& bitmap = getDrawBackground()) {
        // Off image on top, on image below it.
        const CCoord half = bitmap->getHeight() / 2;
        context->drawBitmap(*bitmap, r, CPoint(0, on ? half : 0));
        return;
    }
    CRect body = r;
    // Inset by half a pixel so the 1 px stroke lands on whole pixels.
    body.inset(0.5, 0.5);
    const CColor top = on ? CColor(58, 62, 72) : CColor(backColor_.red + 6, backColor_.green + 6, backColor_.blue + 6);
    context->fillLinearGradient(body, radius_, CGradient::twoColor(top, backColor_), {0, body.top}, {0, body.bottom});
    context->setFrameColor(on ? onColor_.withAlpha(150) : frameColor_);
    context->setLineWidth(1);
    context->drawRoundRect(body, radius_, kDrawStroked);

    CRect text = r;
    if (lamp_) {
        // The lamp is 8 px across, or smaller on short buttons: a 12 px high button gets 4. The
        // title then starts 4 px right of the lamp.
        const CCoord d = std::min<CCoord>(8, r.getHeight() - 8);
        CRect lamp(r.left + 9, r.getCenter().y - d / 2, r.left + 9 + d, r.getCenter().y + d / 2);
        if (on) {
            CRect glow = lamp;
            glow.inset(-5, -5);
            // The glow reaches 5 px beyond the lamp and fades to full transparency at its edge.
            context->fillRadialGradient(glow, CGradient{{{0.0, onColor_.withAlpha(140)}, {1.0, onColor_.withAlpha(0)}}});
            context->setFillColor(onColor_);
        } else {
            context->setFillColor(CColor(26, 28, 32));
        }
        context->drawEllipse(lamp, kDrawFilled);
        text.left = lamp.right + 4;
    }
    if (!title_.empty()) {
        context->setFont(font_);
        context->setFontColor(on ? CColor(240, 242, 246) : fontColor_);
        context->drawString(title_, text, kCenterText);
    }
}

} // namespace VSTGUI
