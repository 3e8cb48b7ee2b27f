/*
 * Implements the self-drawn field. text_ is UTF-8, and caret_ and anchor_ are byte offsets kept on
 * character boundaries by skipping continuation bytes. Keys edit the text until Return/Enter or
 * Escape sets state_; after that every key is refused. draw records each boundary's x in
 * boundaries_, and onMouseDown uses them to place the caret, so a click before the first draw puts
 * the caret at the end.
 */
#include "ctextinputview.h"

#include "cdrawcontext.h"
#include "utf8.h"

#include <cmath>

namespace VSTGUI {

namespace {
constexpr CCoord kPadding = 4;
} // namespace

CTextInputView::CTextInputView(const CRect& size, std::string text, Style style)
: CView(size), text_(std::move(text)), style_(std::move(style)) {
    if (text_.size() > kMaxLength) {
        // Cut before the character that straddles the limit.
        size_t cut = kMaxLength;
        // text_[cut] is the first dropped byte; if it is a continuation byte, its whole character
        // goes too. For example, a 2-byte character at bytes 63-64 leaves 63 bytes.
        while (cut > 0 && isUtf8Continuation(text_[cut]))
            --cut;
        text_.resize(cut);
    }
    // With the caret at the end and anchor_ at 0, the whole text starts selected.
    caret_ = text_.size();
    if (!style_.font)
        style_.font = kNormalFont();
}

// Steps back to the previous lead byte; 0 stays 0.
size_t CTextInputView::previousBoundary(size_t at) const {
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && isUtf8Continuation(text_[at]))
        --at;
    return at;
}

// Steps past the lead byte and its continuation bytes; at or past the end, it returns the size.
size_t CTextInputView::nextBoundary(size_t at) const {
    if (at >= text_.size())
        return text_.size();
    ++at;
    while (at < text_.size() && isUtf8Continuation(text_[at]))
        ++at;
    return at;
}

void CTextInputView::moveCaret(size_t to, bool extend) {
    caret_ = std::min(to, text_.size());
    if (!extend)
        anchor_ = caret_;
    invalid();
}

void CTextInputView::eraseSelection() {
    const size_t from = getSelectionStart();
    text_.erase(from, getSelectionEnd() - from);
    caret_ = anchor_ = from;
}

void CTextInputView::insert(int32_t character) {
    std::string bytes;
    appendUtf8(bytes, static_cast<uint32_t>(character));
    // If the text would exceed kMaxLength after the selection is replaced, the character is
    // dropped and nothing changes.
    if (text_.size() - (getSelectionEnd() - getSelectionStart()) + bytes.size() > kMaxLength)
        return;
    eraseSelection();
    text_.insert(caret_, bytes);
    caret_ = anchor_ = caret_ + bytes.size();
    invalid();
}

int32_t CTextInputView::onKeyDown(VstKeyCode& key) {
    // After commit or cancel, state_ stays as the owner found it.
    if (state_ != State::Editing)
        return kKeyNotUsed;
    const bool shift = key.hasModifier(MODIFIER_SHIFT);
    switch (key.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
        state_ = State::Committed;
        return kKeyUsed;
    case VKEY_ESCAPE:
        state_ = State::Cancelled;
        return kKeyUsed;
    case VKEY_BACK:
        // With no selection, Backspace first selects the previous character so that eraseSelection
        // removes it; Delete does the same with the next one.
        if (!hasSelection())
            anchor_ = previousBoundary(caret_);
        eraseSelection();
        invalid();
        return kKeyUsed;
    case VKEY_DELETE:
        if (!hasSelection())
            anchor_ = nextBoundary(caret_);
        eraseSelection();
        invalid();
        return kKeyUsed;
    case VKEY_LEFT:
        // Without Shift, a selection collapses to its nearer edge instead of the caret moving.
        moveCaret(hasSelection() && !shift ? getSelectionStart() : previousBoundary(caret_), shift);
        return kKeyUsed;
    case VKEY_RIGHT:
        moveCaret(hasSelection() && !shift ? getSelectionEnd() : nextBoundary(caret_), shift);
        return kKeyUsed;
    case VKEY_HOME:
    case VKEY_UP:
        moveCaret(0, shift);
        return kKeyUsed;
    case VKEY_END:
    case VKEY_DOWN:
        moveCaret(text_.size(), shift);
        return kKeyUsed;
    case VKEY_SPACE:
        insert(' ');
        return kKeyUsed;
    default:
        break;
    }
    // Only plain characters (virt 0) are typed; other named keys pass on.
    if (key.virt != 0)
        return kKeyNotUsed;
    const int32_t c = key.character;
    // Command or Control with A selects all; any other shortcut is passed on, not typed.
    if ((key.hasModifier(MODIFIER_COMMAND) || key.hasModifier(MODIFIER_CONTROL))) {
        if (c == 'a' || c == 'A') {
            anchor_ = 0;
            moveCaret(text_.size(), true);
            return kKeyUsed;
        }
        return kKeyNotUsed;
    }
    // Printable characters only: no controls, no surrogates, nothing past
    // Unicode.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return kKeyNotUsed;
    insert(c);
    return kKeyUsed;
}

CMouseEventResult CTextInputView::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!buttons.isLeftButton())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (buttons.isDoubleClick()) {
        anchor_ = 0;
        moveCaret(text_.size(), true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The caret goes to the recorded boundary nearest the click's x, and Shift keeps the anchor.
    size_t nearest = text_.size();
    CCoord distance = 1e9;
    for (const auto& [offset, x] : boundaries_) {
        if (std::abs(x - where.x) < distance) {
            distance = std::abs(x - where.x);
            nearest = offset;
        }
    }
    moveCaret(nearest, (buttons & kShift) != 0);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextInputView::draw(CDrawContext* context) {
    const CRect& r = getViewSize();
    context->setFillColor(style_.backColor);
    context->drawRoundRect(r, style_.radius, kDrawFilled);
    CRect edge = r;
    edge.inset(0.5, 0.5);
    context->setFrameColor(style_.frameColor);
    context->setLineWidth(1);
    context->drawRoundRect(edge, style_.radius, kDrawStroked);

    CRect area = r;
    area.inset(kPadding, 0);
    context->setFont(style_.font);
    // The x of every character boundary, measured as the text is laid out.
    boundaries_.clear();
    // Each boundary's x is the measured width of the text before it; the end offset is always
    // recorded, so the list is never empty.
    for (size_t at = 0;; at = nextBoundary(at)) {
        boundaries_.emplace_back(at, at == 0 ? 0.0 : context->getStringWidth(text_.substr(0, at)));
        if (at >= text_.size())
            break;
    }
    const CCoord width = boundaries_.back().second;
    CCoord caretX = 0;
    for (const auto& [offset, x] : boundaries_)
        if (offset == caret_)
            caretX = x;
    CCoord start = area.left;
    // Text that fits is aligned by the style. Wider text starts at the left, shifting left only to
    // keep the caret visible. For example, with area.right 100 and caretX 150, start becomes -50.
    if (width <= area.getWidth()) {
        if (style_.align == kCenterText)
            start = area.left + (area.getWidth() - width) / 2;
        else if (style_.align == kRightText)
            start = area.right - width;
    } else if (start + caretX > area.right) {
        start = area.right - caretX; // keep the caret in view
    }
    // After rounding, boundaries_ hold view x positions for clicks.
    start = std::round(start);
    for (auto& boundary : boundaries_)
        boundary.second += start;

    context->saveGlobalState();
    context->clipRect(area);
    if (hasSelection()) {
        CCoord from = start, to = start;
        for (const auto& [offset, x] : boundaries_) {
            if (offset == getSelectionStart())
                from = x;
            if (offset == getSelectionEnd())
                to = x;
        }
        context->setFillColor(style_.selectionColor);
        context->drawRect(CRect(from, r.top + 3, to, r.bottom - 3), kDrawFilled);
    }
    context->setFontColor(style_.fontColor);
    context->drawString(text_, CRect(start, r.top, start + width + 2, r.bottom), kLeftText);
    // The half-pixel offset centres the 1-pixel caret line on a pixel column.
    const CCoord x = std::round(start + caretX) + 0.5;
    context->setFrameColor(style_.fontColor);
    context->setLineWidth(1);
    context->drawLine({x, r.top + 4}, {x, r.bottom - 4});
    context->restoreGlobalState();
}

} // namespace VSTGUI
