// "Title=Value" arguments turned into normalized parameter values through the
// plug-in's controller, in the units the controller shows.
#pragma once

#include <vst3host/expected.h>
#include <vst3host/plugin_instance.h>

#include <string>
#include <vector>

namespace vst3process {

struct ParameterSetting {
    Steinberg::Vst::ParamID id = 0;
    std::string title;
    Steinberg::Vst::ParamValue value = 0.0;
    std::string shown; // the controller's text for value, with units
};

// True for "Title=Value" (the text before '=' is not an option).
bool looksLikeAssignment(const std::string& argument);

// warning receives a note when the value was limited to the range.
vst3host::Expected<ParameterSetting> resolveSetting(const vst3host::PluginInstance& plugin,
                                                    const std::string& assignment, std::string& warning);

// Controller text of a value with its units, e.g. "-24.0 dB".
std::string shownValue(const vst3host::PluginInstance& plugin, const vst3host::ParameterDescription& parameter,
                       Steinberg::Vst::ParamValue value);

} // namespace vst3process
