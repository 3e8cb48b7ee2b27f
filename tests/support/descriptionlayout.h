#pragma once
// Where a UI description puts its controls, for the tests that click on
// them in real windows.

#include <fstream>
#include <regex>
#include <string>

namespace qz::testing {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// Where the description file puts a view of a class bound to a tag (a
// direct child of the root template, so its origin is in window pixels at
// scale 1); empty when it has none.
inline PixelRect viewRectIn(const std::string& descriptionFile, const std::string& viewClass, const std::string& tag) {
    std::ifstream file(descriptionFile);
    std::string line;
    const std::regex origin(R"re(origin="(\d+),\s*(\d+)")re");
    const std::regex size(R"re(size="(\d+),\s*(\d+)")re");
    while (std::getline(file, line)) {
        if (line.find("class=\"" + viewClass + "\"") == std::string::npos ||
            line.find("control-tag=\"" + tag + "\"") == std::string::npos)
            continue;
        std::smatch o, s;
        if (std::regex_search(line, o, origin) && std::regex_search(line, s, size))
            return {std::stoi(o[1]), std::stoi(o[2]), std::stoi(s[1]), std::stoi(s[2])};
    }
    return {};
}

} // namespace qz::testing
