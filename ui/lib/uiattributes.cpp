/*
 * Looks up attribute strings by name and turns them into numbers, points or booleans, giving
 * nothing for anything malformed.
 */
#include "uiattributes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace VSTGUI {

const std::string* UIAttributes::getAttributeValue(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<double> UIAttributes::parseDouble(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared so an out-of-range value reported by strtod is told apart from an earlier
    // error.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno != 0 || !std::isfinite(v))
        return std::nullopt;
    // Only trailing spaces are allowed: "3 " gives 3, while "3px", "inf" or "nan" give nothing.
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return v;
}

std::optional<CPoint> UIAttributes::parsePoint(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::string first = text.substr(0, comma);
    // The text after the first comma must be a single number, so "1, 2, 3" gives nothing.
    std::string second = text.substr(comma + 1);
    while (!second.empty() && second.front() == ' ')
        second.erase(second.begin());
    auto x = parseDouble(first);
    auto y = parseDouble(second);
    if (!x || !y)
        return std::nullopt;
    return CPoint(*x, *y);
}

std::optional<CPoint> UIAttributes::getPointAttribute(const std::string& name) const {
    const std::string* v = getAttributeValue(name);
    return v ? parsePoint(*v) : std::nullopt;
}

std::optional<double> UIAttributes::getDoubleAttribute(const std::string& name) const {
    const std::string* v = getAttributeValue(name);
    return v ? parseDouble(*v) : std::nullopt;
}

std::optional<bool> UIAttributes::getBooleanAttribute(const std::string& name) const {
    const std::string* v = getAttributeValue(name);
    if (!v)
        return std::nullopt;
    // Only the exact text "true" is true; "TRUE" or "1" give false, not nothing.
    return *v == "true";
}

} // namespace VSTGUI
