/*
 * Maps the standard font names to shared descriptions that are built once, on the first call. Each
 * one is Sans in the normal style, at sizes from 9 to 18. Callers get the same shared object every
 * time, and an unknown name gives null.
 */
#include "cfont.h"

#include <map>

namespace VSTGUI {

CFontRef standardFont(const std::string& name) {
    static const std::map<std::string, CFontRef> fonts {
        {"~ NormalFont", std::make_shared<CFontDesc>(CFontDesc {"Sans", 12, kNormalFace})},
        {"~ NormalFontSmall", std::make_shared<CFontDesc>(CFontDesc {"Sans", 11, kNormalFace})},
        {"~ NormalFontSmaller", std::make_shared<CFontDesc>(CFontDesc {"Sans", 10, kNormalFace})},
        {"~ NormalFontVerySmall", std::make_shared<CFontDesc>(CFontDesc {"Sans", 9, kNormalFace})},
        {"~ NormalFontBig", std::make_shared<CFontDesc>(CFontDesc {"Sans", 14, kNormalFace})},
        {"~ NormalFontVeryBig", std::make_shared<CFontDesc>(CFontDesc {"Sans", 18, kNormalFace})},
        {"~ SystemFont", std::make_shared<CFontDesc>(CFontDesc {"Sans", 12, kNormalFace})},
    };
    auto it = fonts.find(name);
    return it == fonts.end() ? nullptr : it->second;
}

} // namespace VSTGUI
