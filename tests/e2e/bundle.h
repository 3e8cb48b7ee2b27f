#pragma once
// Shared set-up of the end-to-end tests: our bundle, loaded as a host loads
// it, and a plug-in instance with a runner for blocks.

#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/process_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// The bundle under test: the build's, or QZ_TEST_BUNDLE when set (the
// package checks run these tests against an installed copy).
inline std::string bundlePath() {
    const char* installed = std::getenv("QZ_TEST_BUNDLE");
    return installed && *installed ? std::string(installed) : std::string(QZ_BUNDLE_PATH);
}

inline std::shared_ptr<vst3host::Module> loadBundle() {
    auto module = vst3host::Module::load(bundlePath());
    EXPECT_TRUE(module) << module.error();
    return module ? module.value() : nullptr;
}

inline std::unique_ptr<vst3host::PluginInstance> createPlugin(std::shared_ptr<vst3host::Module> module) {
    auto plugin = vst3host::PluginInstance::create(std::move(module));
    EXPECT_TRUE(plugin) << plugin.error();
    return plugin ? std::move(plugin.value()) : nullptr;
}

// A plug-in instance and a runner, started at the given rate and size.
struct Rig {
    std::shared_ptr<vst3host::Module> module = loadBundle();
    std::unique_ptr<vst3host::PluginInstance> plugin = createPlugin(module);
    std::unique_ptr<vst3host::ProcessRunner> runner =
        plugin ? std::make_unique<vst3host::ProcessRunner>(*plugin) : nullptr;

    explicit Rig(vst3host::ProcessConfig config = {}, bool start = true) {
        if (runner && start) {
            auto status = runner->start(config);
            EXPECT_TRUE(status) << status.error();
        }
    }
    Steinberg::Vst::IAudioProcessor* processor() const { return plugin->processor(); }
    Steinberg::Vst::IComponent* component() const { return plugin->component(); }

    // Fills both input channels (32- or 64-bit, whichever is in use).
    template <class F>
    void fillInput(int32_t n, F sample) {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i) {
                if (runner->config().use64Bit)
                    runner->input64(c)[i] = sample(c, i);
                else
                    runner->input32(c)[i] = static_cast<float>(sample(c, i));
            }
    }
    double output(int32_t channel, int32_t i) {
        return runner->config().use64Bit ? runner->output64(channel)[i] : runner->output32(channel)[i];
    }
    double input(int32_t channel, int32_t i) {
        return runner->config().use64Bit ? runner->input64(channel)[i] : runner->input32(channel)[i];
    }
};

} // namespace e2e

#include "public.sdk/source/common/memorystream.h"

#include <cstring>

namespace e2e {

// The processor's state record as bytes.
inline std::vector<uint8_t> stateBytes(Steinberg::Vst::IComponent* component) {
    Steinberg::MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), Steinberg::kResultOk);
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    return {data, data + stream.getSize()};
}

// Field of the record: the normalized value of parameter id 0 to 4.
inline double stateValue(const std::vector<uint8_t>& bytes, int id) {
    double v = 0;
    std::memcpy(&v, bytes.data() + 8 + 8 * id, 8);
    return v;
}
inline int32_t stateInt(const std::vector<uint8_t>& bytes, int offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

inline Steinberg::IPtr<Steinberg::MemoryStream> streamOf(const std::vector<uint8_t>& bytes) {
    auto stream = Steinberg::owned(new Steinberg::MemoryStream);
    Steinberg::int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<Steinberg::int32>(bytes.size()), &written);
    stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    return stream;
}

// Parameter ids as the host sees them.
enum : Steinberg::Vst::ParamID {
    kAttack = 0, kRelease, kThreshold, kRatio, kOutputGain, kSoftKnee, kLookAhead,
    kVuIn, kVuOut, kOverIn, kOverOut, kAbove, kBypass, kReduction, kSidechain, kMix
};

} // namespace e2e
