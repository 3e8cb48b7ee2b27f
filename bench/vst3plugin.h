#pragma once
// A VST 3 effect driven the way a host drives it, through our host library:
// bundle loaded, processor and controller created, stereo buses, processing
// set up and active; each block's input copied into the host's buffers,
// `process` called with the block's parameter changes, and the changes the
// plug-in sends back (its meters) taken and cleared.

#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/process_runner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qzbench {

// A parameter change: id and normalized value.
using ParameterValue = std::pair<uint32_t, double>;

class Vst3Plugin {
public:
    // Loads the bundle and starts processing; the settings arrive with the
    // first block, as a host sends a project's values. Null with `error` set
    // on failure.
    static std::unique_ptr<Vst3Plugin> open(const std::string& bundle, double sampleRate, int32_t maxBlock,
                                            bool use64, const std::vector<ParameterValue>& settings,
                                            std::string& error);
    ~Vst3Plugin();

    // One block of n <= maxBlock frames; `changes` go with it.
    void process(const float* left, const float* right, int32_t n,
                 const std::vector<ParameterValue>& changes = {});
    void process(const double* left, const double* right, int32_t n,
                 const std::vector<ParameterValue>& changes = {});
    bool uses64() const { return use64_; }

private:
    Vst3Plugin() = default;
    void run(int32_t n, const std::vector<ParameterValue>& changes);

    std::unique_ptr<vst3host::PluginInstance> instance_;
    std::unique_ptr<vst3host::ProcessRunner> runner_;
    std::vector<ParameterValue> pending_;
    bool use64_ = false;
};

} // namespace qzbench
