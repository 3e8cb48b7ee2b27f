/*
 * Shows a fixed string instead of a value, and repaints only when setText changes it.
 */
#include "ctextlabel.h"

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& size, const std::string& text) : CParamDisplay(size), text_(text) {}

void CTextLabel::setText(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    invalid();
}

} // namespace VSTGUI
