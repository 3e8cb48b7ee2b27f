#pragma once
// A one-line text field that the runtime draws itself (no platform widget
// behind it): what the user types a value into, shown in place of a value
// display. It keeps its text, caret and selection; the frame hands it every
// key while it is open and closes it once it says it is done (Enter
// commits, Escape cancels).

#include "cfont.h"
#include "cview.h"

#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

class CTextInputView : public CView {
public:
    struct Style {
        CFontRef font;
        CColor fontColor {kWhiteCColor};
        CColor backColor {kBlackCColor};
        CColor frameColor {kWhiteCColor};
        CColor selectionColor {255, 170, 60, 110};
        CHoriTxtAlign align {kCenterText};
        double radius {0};
    };
    // The whole text starts selected, so typing replaces it.
    CTextInputView(const CRect& size, std::string text, Style style);

    enum class State { Editing, Committed, Cancelled };
    State getState() const { return state_; }

    const std::string& getText() const { return text_; }
    // Byte offsets into the UTF-8 text, always at character boundaries.
    size_t getCaret() const { return caret_; }
    size_t getSelectionStart() const { return std::min(anchor_, caret_); }
    size_t getSelectionEnd() const { return std::max(anchor_, caret_); }

    // Longest text accepted, in bytes: values are short.
    static constexpr size_t kMaxLength = 64;

    int32_t onKeyDown(VstKeyCode& key) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    bool drawsStaticContent() const override { return false; }

private:
    void insert(int32_t character);
    void eraseSelection();
    void moveCaret(size_t to, bool extend);
    size_t previousBoundary(size_t at) const;
    size_t nextBoundary(size_t at) const;
    bool hasSelection() const { return anchor_ != caret_; }

    std::string text_;
    size_t caret_;
    size_t anchor_ {0};
    State state_ {State::Editing};
    Style style_;
    // Where the last drawing put each character boundary (offset, x), so
    // that a click can place the caret.
    std::vector<std::pair<size_t, CCoord>> boundaries_;
};

} // namespace VSTGUI
