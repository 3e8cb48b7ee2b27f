/*
 * Wraps a vst3host module, instance and process runner so a benchmark can drive one plug-in as a
 * host would. open loads it and starts processing; each process call copies one block into the
 * runner's input buffers at the chosen width, and run sends the queued parameter changes,
 * processes the block and then empties both change lists. The settings given to open are held and
 * go out only with the first block.
 */
#include "vst3plugin.h"

#include <cstring>

namespace qzbench {

std::unique_ptr<Vst3Plugin> Vst3Plugin::open(const std::string& bundle, double sampleRate, int32_t maxBlock,
                                             bool use64, const std::vector<ParameterValue>& settings,
                                             std::string& error) {
    auto module = vst3host::Module::load(bundle);
    if (!module) {
        error = module.error();
        return nullptr;
    }
    auto instance = vst3host::PluginInstance::create(*module);
    if (!instance) {
        error = instance.error();
        return nullptr;
    }
    // Built through the private constructor, so only open makes one.
    std::unique_ptr<Vst3Plugin> p(new Vst3Plugin);
    p->instance_ = std::move(*instance);
    p->runner_ = std::make_unique<vst3host::ProcessRunner>(*p->instance_);
    p->runner_->setForwardOutputToController(false); // the host's UI thread does that, later
    vst3host::ProcessConfig config;
    config.sampleRate = sampleRate;
    config.maxBlockSize = maxBlock;
    config.use64Bit = use64;
    config.processMode = Steinberg::Vst::kRealtime;
    if (auto started = p->runner_->start(config); !started) {
        error = started.error();
        return nullptr;
    }
    p->use64_ = use64;
    // Held back until the first run, as a host sends a project's values with its first block.
    p->pending_ = settings;
    return p;
}

Vst3Plugin::~Vst3Plugin() {
    if (runner_)
        runner_->stop();
    // The runner goes before the instance it was built on.
    runner_.reset();
    instance_.reset();
}

void Vst3Plugin::run(int32_t n, const std::vector<ParameterValue>& changes) {
    auto& in = runner_->inputChanges();
    // Pending settings are added before this block's changes, and are cleared so that later blocks
    // carry only their own changes.
    for (const ParameterValue& c : pending_)
        in.add(c.first, c.second);
    pending_.clear();
    for (const ParameterValue& c : changes)
        in.add(c.first, c.second);
    runner_->process(n);
    // Both lists are emptied after every block so they do not grow; the plug-in's outputs, its
    // meters, are dropped unread.
    in.clear();
    runner_->outputChanges().clear();
}

void Vst3Plugin::process(const float* left, const float* right, int32_t n,
                         const std::vector<ParameterValue>& changes) {
    // Only the first n frames are copied, so n must not exceed the maxBlock given to open.
    std::memcpy(runner_->input32(0), left, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(runner_->input32(1), right, sizeof(float) * static_cast<size_t>(n));
    run(n, changes);
}

void Vst3Plugin::process(const double* left, const double* right, int32_t n,
                         const std::vector<ParameterValue>& changes) {
    std::memcpy(runner_->input64(0), left, sizeof(double) * static_cast<size_t>(n));
    std::memcpy(runner_->input64(1), right, sizeof(double) * static_cast<size_t>(n));
    run(n, changes);
}

} // namespace qzbench
