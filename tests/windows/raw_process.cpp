// qz-raw-process: runs raw stereo audio through a VST 3 bundle with fixed
// settings and writes what came out, bit for bit. Built for Linux and for
// Windows from the same source, so the two bundles can be compared on the
// same input (equivalence_test.cpp).
//
//   qz-raw-process BUNDLE INPUT OUTPUT_PREFIX RATE BLOCK 32|64 [ID=VALUE ...]
//
// INPUT: interleaved stereo float64, little-endian. Writes
//   PREFIX.f64     the output, interleaved stereo float64;
//   PREFIX.meters  per block, each output parameter change the processor
//                  sent: int32 block, uint32 id, float64 last value;
//   PREFIX.state   the processor's state record after the run.
// The ID=VALUE settings (normalized) go in as changes at the first block.
#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/process_runner.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "qz-raw-process: %s\n", why.c_str());
    return 1;
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7)
        return fail("usage: qz-raw-process BUNDLE INPUT OUTPUT_PREFIX RATE BLOCK 32|64 [ID=VALUE ...]");
    const std::string bundle = argv[1], inputPath = argv[2], prefix = argv[3];
    const double rate = std::atof(argv[4]);
    const int32 block = std::atoi(argv[5]);
    const bool use64 = std::string(argv[6]) == "64";
    if (rate <= 0 || block < 1)
        return fail("bad rate or block size");

    std::vector<std::pair<Vst::ParamID, double>> settings;
    for (int i = 7; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq)
            return fail(std::string("not ID=VALUE: ") + argv[i]);
        settings.emplace_back(static_cast<Vst::ParamID>(std::atoi(argv[i])), std::atof(eq + 1));
    }

    std::ifstream in(inputPath, std::ios::binary);
    if (!in)
        return fail("cannot read " + inputPath);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> input(raw.size() / sizeof(double));
    std::memcpy(input.data(), raw.data(), input.size() * sizeof(double));
    const size_t frames = input.size() / 2;

    auto module = vst3host::Module::load(bundle);
    if (!module)
        return fail(module.error());
    auto plugin = vst3host::PluginInstance::create(module.value());
    if (!plugin)
        return fail(plugin.error());
    vst3host::ProcessRunner runner(*plugin.value());
    vst3host::ProcessConfig config;
    config.sampleRate = rate;
    config.maxBlockSize = block;
    config.use64Bit = use64;
    if (auto started = runner.start(config); !started)
        return fail(started.error());

    for (const auto& [id, value] : settings)
        runner.inputChanges().add(id, value, 0);

    std::vector<double> output(frames * 2, 0.0);
    std::vector<char> meters;
    int32 blockIndex = 0;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(block), ++blockIndex) {
        const auto n = static_cast<int32>(std::min<size_t>(static_cast<size_t>(block), frames - start));
        for (int32 c = 0; c < 2; ++c)
            for (int32 i = 0; i < n; ++i) {
                const double x = input[(start + static_cast<size_t>(i)) * 2 + static_cast<size_t>(c)];
                if (use64)
                    runner.input64(c)[i] = x;
                else
                    runner.input32(c)[i] = static_cast<float>(x);
            }
        if (runner.process(n) != kResultOk)
            return fail("process failed at block " + std::to_string(blockIndex));
        runner.inputChanges().clear();
        for (int32 c = 0; c < 2; ++c)
            for (int32 i = 0; i < n; ++i)
                output[(start + static_cast<size_t>(i)) * 2 + static_cast<size_t>(c)] =
                    use64 ? runner.output64(c)[i] : runner.output32(c)[i];
        auto& sent = runner.outputChanges();
        for (int32 q = 0; q < sent.getParameterCount(); ++q) {
            auto* queue = sent.queue(q);
            const uint32 id = queue->getParameterId();
            const double value = queue->lastValue();
            char record[16];
            std::memcpy(record, &blockIndex, 4);
            std::memcpy(record + 4, &id, 4);
            std::memcpy(record + 8, &value, 8);
            meters.insert(meters.end(), record, record + 16);
        }
    }
    runner.stop();

    MemoryStream state;
    if (plugin.value()->component()->getState(&state) != kResultOk)
        return fail("getState failed");

    if (!writeFile(prefix + ".f64", output.data(), output.size() * sizeof(double)) ||
        !writeFile(prefix + ".meters", meters.data(), meters.size()) ||
        !writeFile(prefix + ".state", state.getData(), static_cast<size_t>(state.getSize())))
        return fail("cannot write " + prefix + ".*");
    return 0;
}
