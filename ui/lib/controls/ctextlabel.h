#pragma once
// A display of a fixed text instead of a value.

#include "cparamdisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay {
public:
    explicit CTextLabel(const CRect& size, const std::string& text = {});

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    std::string getDisplayText() const override { return text_; }
    // A label changes only when its text is set.
    bool drawsStaticContent() const override { return true; }

private:
    std::string text_;
};

} // namespace VSTGUI
