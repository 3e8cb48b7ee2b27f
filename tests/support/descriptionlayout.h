#pragma once
// Where a UI description puts its controls, for the tests that click on
// them in real windows.

#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>

namespace qz::testing {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// The first view whose line holds every one of the attribute texts.
inline PixelRect viewRectWith(const std::string& descriptionFile, std::initializer_list<std::string> attributes) {
    std::ifstream file(descriptionFile);
    std::string line;
    const std::regex origin(R"re(origin="(\d+),\s*(\d+)")re");
    const std::regex size(R"re(size="(\d+),\s*(\d+)")re");
    while (std::getline(file, line)) {
        bool all = true;
        for (const std::string& attribute : attributes)
            all = all && line.find(attribute) != std::string::npos;
        if (!all)
            continue;
        std::smatch o, s;
        if (std::regex_search(line, o, origin) && std::regex_search(line, s, size))
            return {std::stoi(o[1]), std::stoi(o[2]), std::stoi(s[1]), std::stoi(s[2])};
    }
    return {};
}

// Where the description file puts a view of a class bound to a tag (a
// direct child of the root template, so its origin is in window pixels at
// scale 1); empty when it has none.
inline PixelRect viewRectIn(const std::string& descriptionFile, const std::string& viewClass, const std::string& tag) {
    return viewRectWith(descriptionFile, {"class=\"" + viewClass + "\"", "control-tag=\"" + tag + "\""});
}
// The same for a view the plug-in makes itself, by its custom-view-name.
inline PixelRect customViewRectIn(const std::string& descriptionFile, const std::string& name) {
    return viewRectWith(descriptionFile, {"custom-view-name=\"" + name + "\""});
}

} // namespace qz::testing
