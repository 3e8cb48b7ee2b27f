#pragma once
// What view creators may look up in a UI description by name.

#include "cbitmap.h"
#include "cfont.h"
#include "cgeometry.h"
#include "cgradient.h"

#include <cstdint>
#include <string>

namespace VSTGUI {

class IUIDescription {
public:
    virtual ~IUIDescription() = default;
    // A colour by name or as "#rrggbb" / "#rrggbbaa".
    virtual bool getColor(const std::string& name, CColor& color) const = 0;
    virtual CFontRef getFont(const std::string& name) const = 0;
    virtual CBitmapRef getBitmap(const std::string& name) const = 0;
    virtual CGradientRef getGradient(const std::string& name) const = 0;
    // The numeric tag of a control-tag name, or -1.
    virtual int32_t getTagForName(const std::string& name) const = 0;
};

} // namespace VSTGUI
