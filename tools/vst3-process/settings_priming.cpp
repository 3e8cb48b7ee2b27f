/*
 * Starts the runner once, queues every setting as an input parameter change and mirrors it to the
 * controller when there is one, runs an empty block so the processor takes them, then starts
 * again.
 */
#include "settings_priming.h"

namespace vst3process {

vst3host::Status startWithSettings(vst3host::ProcessRunner& runner, vst3host::PluginInstance& plugin,
                                   const vst3host::ProcessConfig& config,
                                   const std::vector<ParameterSetting>& settings)
{
    auto started = runner.start(config);
    // A failed start, or no settings at all, returns the first start's result with no second
    // start.
    if (!started || settings.empty())
        return started;
    runner.inputChanges().clear();
    for (const auto& s : settings) {
        runner.inputChanges().add(s.id, s.value);
        if (plugin.controller())
            plugin.controller()->setParamNormalized(s.id, s.value);
    }
    runner.process(0);
    // Cleared before restarting so the queued changes do not stay behind for the next real block.
    runner.inputChanges().clear();
    return runner.start(config);
}

} // namespace vst3process
