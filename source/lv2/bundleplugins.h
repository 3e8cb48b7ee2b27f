#pragma once
// The bundle's plug-ins, in the order lv2_descriptor hands them out: the
// stereo one (index 0, the first edition's) and the mono one (index 1). Both
// are the same engine in the same module, with their own URI, name and port
// layout; the controls, the state record, the factory presets and the UI
// they share.

#include "lv2uris.h"
#include "portlayout.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qz::lv2 {

struct BundlePlugin {
    const char* uri;
    const char* name;
    PortLayout ports;
};

inline constexpr std::array<BundlePlugin, 2> kBundlePlugins{{
    {kPluginUri, "qz HV2R", kStereoPorts},
    {kMonoPluginUri, "qz HV2R Mono", kMonoPorts},
}};

// The plug-in of that URI, or null.
constexpr const BundlePlugin* findBundlePlugin(std::string_view uri) {
    for (const BundlePlugin& plugin : kBundlePlugins)
        if (uri == plugin.uri)
            return &plugin;
    return nullptr;
}

} // namespace qz::lv2
