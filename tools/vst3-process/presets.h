// Presets in vst3-process: --preset picks a factory preset of qz HV2R by name
// or reads a .vstpreset file of any plug-in; --save-preset writes the
// settings used as a .vstpreset file.
#pragma once

#include "presets/vstpresetfile.h"

#include <vst3host/expected.h>
#include <vst3host/plugin_instance.h>

#include <string>

namespace vst3process {

struct LoadedPreset {
    qz::VstPreset preset;
    std::string name;    // the factory name, or the meta data's, or the file's stem
    bool factory = false;
};

// True when the instance is qz HV2R, whose factory presets the tool carries.
bool isOurPlugin(const vst3host::PluginInstance& plugin);

// NAME of a factory preset (any case) or a FILE.vstpreset, checked against
// the plug-in's processor class.
vst3host::Expected<LoadedPreset> findPreset(const vst3host::PluginInstance& plugin, const std::string& nameOrFile);

// Hands the preset's states to the processor and the controller, as a host
// loads a preset.
vst3host::Status applyPreset(vst3host::PluginInstance& plugin, const qz::VstPreset& preset);

// The processor's (and a controller's own) state as a preset file; the
// preset is named after the file.
vst3host::Status savePreset(vst3host::PluginInstance& plugin, const std::string& path);

// "  Bus Glue  2.00:1 at -18.0 dB, ...": the factory presets for --list.
std::string factoryPresetListing();

} // namespace vst3process
