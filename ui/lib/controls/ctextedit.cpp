/*
 * Turns a value display into an editable field. A double-click, or Return/Enter with no modifier,
 * opens a CTextInputView over the display's absolute rectangle, styled from the display. The frame
 * then calls back either with the typed text or with a close. readValue uses the installed
 * string-to-value function, or else parses a number in the min..max range. commit applies a value
 * that reads as one begin/set/changed/end edit. open_ blocks a second field and is cleared by both
 * callbacks.
 */
#include "ctextedit.h"

#include "../cframe.h"
#include "../ctextinputview.h"

#include <cmath>
#include <cstdlib>

namespace VSTGUI {

CTextEdit::CTextEdit(const CRect& size) : CParamDisplay(size) { setMouseEnabled(true); }

bool CTextEdit::readValue(const std::string& text, float& normalized) const {
    if (stringToValue_)
        return stringToValue_(text, normalized);
    const char* begin = text.c_str();
    char* end = nullptr;
    const double plain = std::strtod(begin, &end);
    const float range = getMax() - getMin();
    // Unparsed text, inf or NaN, and a zero range (a division by zero) are refused. For example,
    // with min 0 and max 10, the text "2.5" gives 0.25.
    if (end == begin || !std::isfinite(plain) || range == 0.f)
        return false;
    normalized = static_cast<float>((plain - getMin()) / range);
    return true;
}

bool CTextEdit::openTextInput() {
    CFrame* frame = getFrame();
    if (!frame || open_)
        return false;
    CTextInputView::Style style;
    style.font = getFont();
    style.fontColor = getFontColor();
    // A display background with zero alpha becomes a black field.
    style.backColor = getBackColor().alpha > 0 ? getBackColor() : kBlackCColor;
    style.frameColor = frame->getFocusColor().withAlpha(255);
    style.selectionColor = frame->getFocusColor().withAlpha(110);
    style.align = getHoriAlign();
    style.radius = getRoundRectRadius();
    auto* field = new CTextInputView(getAbsoluteRect(), getDisplayText(), style);
    open_ = true;
    frame->openTextInput(
        this, field, [this](const std::string& text) { commit(text); },
        [this] {
            open_ = false;
            invalid();
        });
    return true;
}

void CTextEdit::commit(const std::string& text) {
    open_ = false;
    float normalized = 0;
    if (readValue(text, normalized) && std::isfinite(normalized)) {
        // One complete edit, even when the value stays: the host sees what
        // the user typed.
        beginEdit();
        setValueNormalized(normalized);
        valueChanged();
        endEdit();
    }
    invalid();
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& /*where*/, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (buttons.isDoubleClick())
        openTextInput();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t CTextEdit::onKeyDown(VstKeyCode& key) {
    if ((key.virt == VKEY_RETURN || key.virt == VKEY_ENTER) && key.modifier == 0) {
        openTextInput();
        return kKeyUsed;
    }
    return stepByKey(key, false);
}

} // namespace VSTGUI
