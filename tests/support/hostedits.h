#pragma once
// What a plug-in's editor told the host, as the editor tests ask it: the
// edits the host's component handler saw, and a parameter's plain value.

#include "vst3host/plugin_instance.h"

#include <algorithm>
#include <vector>

namespace qz::testing {

inline std::vector<vst3host::ComponentHandler::EditKind> editsOf(vst3host::PluginInstance& plugin,
                                                                 Steinberg::Vst::ParamID id) {
    std::vector<vst3host::ComponentHandler::EditKind> kinds;
    for (const auto& e : plugin.componentHandler().edits())
        if (e.id == id)
            kinds.push_back(e.kind);
    return kinds;
}

inline bool sawEdit(vst3host::PluginInstance& plugin, vst3host::ComponentHandler::EditKind kind,
                    Steinberg::Vst::ParamID id) {
    const auto edits = plugin.componentHandler().edits();
    return std::any_of(edits.begin(), edits.end(), [&](const auto& e) { return e.kind == kind && e.id == id; });
}

inline double plainValue(vst3host::PluginInstance& plugin, Steinberg::Vst::ParamID id) {
    auto* controller = plugin.controller();
    return controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
}

} // namespace qz::testing
