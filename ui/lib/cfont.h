#pragma once
// A font by family name, size in logical pixels and style.

#include <memory>
#include <string>

namespace VSTGUI {

enum CTxtFace : int { kNormalFace = 0, kBoldFace = 1 << 1, kItalicFace = 1 << 2 };

struct CFontDesc {
    std::string name {"Sans"};
    double size {12.0};
    int style {kNormalFace};
};
using CFontRef = std::shared_ptr<const CFontDesc>;

// The library's standard fonts ("~ NormalFont" and its relatives).
CFontRef standardFont(const std::string& name);
inline CFontRef kNormalFont() { return standardFont("~ NormalFont"); }

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

} // namespace VSTGUI
