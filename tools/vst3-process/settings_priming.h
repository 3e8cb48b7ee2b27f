// Starts processing with parameter settings already in force. The settings
// go to the processor in a block of 0 samples and to the controller; then the
// processor is deactivated and activated again, so that smoothed parameters
// start at their targets instead of gliding from the defaults during the
// first milliseconds of the file.
#pragma once

#include "parameter_settings.h"

#include <vst3host/process_runner.h>

#include <vector>

namespace vst3process {

vst3host::Status startWithSettings(vst3host::ProcessRunner& runner, vst3host::PluginInstance& plugin,
                                   const vst3host::ProcessConfig& config,
                                   const std::vector<ParameterSetting>& settings);

} // namespace vst3process
