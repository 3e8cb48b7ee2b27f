#pragma once
// The attributes of one element of a UI description, by name.

#include "cgeometry.h"

#include <map>
#include <optional>
#include <string>

namespace VSTGUI {

using UTF8StringPtr = const char*;

class UIAttributes {
public:
    void setAttribute(const std::string& name, const std::string& value) { values_[name] = value; }
    bool hasAttribute(const std::string& name) const { return values_.count(name) != 0; }
    const std::string* getAttributeValue(const std::string& name) const;

    // "x, y" with two finite numbers; anything else gives nothing.
    std::optional<CPoint> getPointAttribute(const std::string& name) const;
    std::optional<double> getDoubleAttribute(const std::string& name) const;
    std::optional<bool> getBooleanAttribute(const std::string& name) const;

    const std::map<std::string, std::string>& all() const { return values_; }

    static std::optional<CPoint> parsePoint(const std::string& text);
    static std::optional<double> parseDouble(const std::string& text);

private:
    std::map<std::string, std::string> values_;
};

} // namespace VSTGUI
