#pragma once
// A value display the user can type into. A double-click (or Return while
// it has the focus) opens a text field in its place with the shown text
// selected; Enter reads the typed text through the string-to-value function
// (the editor sets the parameter's own reading, the one hosts use) and sets
// the value as one complete edit; Escape or a click elsewhere cancels. Text
// that does not read leaves the value as it was and shows it again.

#include "cparamdisplay.h"

#include <functional>
#include <string>

namespace VSTGUI {

class CTextEdit : public CParamDisplay {
public:
    explicit CTextEdit(const CRect& size);

    // Reads typed text into a normalized value; false when it does not
    // read. Without one, the text is read as a plain number of the value's
    // range.
    using StringToValueFunction = std::function<bool(const std::string& text, float& normalized)>;
    void setStringToValueFunction(StringToValueFunction f) { stringToValue_ = std::move(f); }

    // Opens the text field over the display; false without a frame.
    bool openTextInput();
    bool isTextInputOpen() const { return open_; }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // Return opens the field; Up/Down and the other stepping keys work as on
    // a slider.
    int32_t onKeyDown(VstKeyCode& key) override;
    bool wantsFocus() const override { return true; }

private:
    void commit(const std::string& text);
    bool readValue(const std::string& text, float& normalized) const;

    StringToValueFunction stringToValue_;
    bool open_ {false};
};

} // namespace VSTGUI
