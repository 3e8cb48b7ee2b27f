// The runner's bus handling against our bundle (skipped when it has not been
// built): the main arrangement and the auxiliary input bus as ProcessData
// carries them, arrangements the plug-in refuses, and a key that reaches the
// plug-in's detector through the auxiliary bus.
#include "tool_testing.h"

#include "parameters/parameterset.h"

#include <vst3host/module.h>
#include <vst3host/plugin_instance.h>
#include <vst3host/process_runner.h>

#include <pluginterfaces/vst/vstspeaker.h>

#include <cmath>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Each test loads the built bundle and creates one plug-in instance, skipping when the bundle is
// absent; runners in the tests are built on *plugin.
class RunnerBuses : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tooltest::bundleBuilt())
            GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
        auto module = vst3host::Module::load(QZ_BUNDLE_PATH);
        ASSERT_TRUE(module) << module.error();
        auto created = vst3host::PluginInstance::create(*module);
        ASSERT_TRUE(created) << created.error();
        plugin = std::move(*created);
    }
    std::unique_ptr<vst3host::PluginInstance> plugin;
};

TEST_F(RunnerBuses, ProcessDataCarriesTheArrangementsAskedFor)
{
    // An aux arrangement of 0 means no auxiliary bus is requested.
    struct Row {
        const char* what;
        SpeakerArrangement main;
        SpeakerArrangement aux;
        bool use64Bit;
        int32 inputs;      // buses in ProcessData
        int32 mainChannels;
        int32 keyChannels; // of the second input bus
    };
    // The last row follows a run with a key, so it checks that the key bus is dropped again.
    const Row rows[] = {
        {"stereo, no key", SpeakerArr::kStereo, 0, false, 1, 2, 0},
        {"mono, no key", SpeakerArr::kMono, 0, false, 1, 1, 0},
        {"stereo, mono key", SpeakerArr::kStereo, SpeakerArr::kMono, false, 2, 2, 1},
        {"mono, stereo key", SpeakerArr::kMono, SpeakerArr::kStereo, false, 2, 1, 2},
        {"stereo, stereo key, 64-bit", SpeakerArr::kStereo, SpeakerArr::kStereo, true, 2, 2, 2},
        // Back to no key after a run with one: the bus is left out again.
        {"stereo, no key again", SpeakerArr::kStereo, 0, false, 1, 2, 0},
    };
    // One runner is restarted for every row, so nothing from an earlier row's arrangement may
    // carry over.
    vst3host::ProcessRunner runner(*plugin);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vst3host::ProcessConfig config;
        config.maxBlockSize = 64;
        config.mainArrangement = row.main;
        config.auxArrangement = row.aux;
        config.use64Bit = row.use64Bit;
        auto started = runner.start(config);
        ASSERT_TRUE(started) << started.error();
        EXPECT_EQ(runner.config().numChannels, row.mainChannels);
        // The auxiliary bus index stays 1 even when the bus is left out of ProcessData.
        EXPECT_EQ(runner.auxBusIndex(), 1);
        SpeakerArrangement got = 0;
        // The arrangement the plug-in ends up with must be exactly the one requested, on both
        // input and output.
        EXPECT_EQ(plugin->processor()->getBusArrangement(kInput, 0, got), kResultOk);
        EXPECT_EQ(got, row.main);
        EXPECT_EQ(plugin->processor()->getBusArrangement(kOutput, 0, got), kResultOk);
        EXPECT_EQ(got, row.main);

        // numInputs counts the key bus only when an auxiliary arrangement was given: 1 without a
        // key, 2 with one.
        auto& data = runner.prepareProcessData(64);
        ASSERT_EQ(data.numInputs, row.inputs);
        EXPECT_EQ(data.inputs[0].numChannels, row.mainChannels);
        EXPECT_EQ(data.outputs[0].numChannels, row.mainChannels);
        EXPECT_EQ(runner.auxBus().numChannels, row.keyChannels);
        if (row.inputs > 1) {
            EXPECT_EQ(data.inputs[1].numChannels, row.keyChannels);
            // The second input in ProcessData is the runner's own auxBus object, compared by
            // address.
            EXPECT_EQ(&data.inputs[1], &runner.auxBus());
        }
        // Channel 2 lies beyond every arrangement here, so the loop also checks that accessors
        // past the channel count return nullptr; buffers exist only at the chosen sample width.
        for (int32 c = 0; c < 3; ++c) {
            const bool present = c < row.keyChannels;
            EXPECT_EQ(runner.aux32(c) != nullptr, present && !row.use64Bit) << "channel " << c;
            EXPECT_EQ(runner.aux64(c) != nullptr, present && row.use64Bit) << "channel " << c;
            EXPECT_EQ(runner.input32(c) != nullptr, c < row.mainChannels && !row.use64Bit) << "channel " << c;
        }
        EXPECT_EQ(runner.process(64), kResultOk);
    }
}

TEST_F(RunnerBuses, RefusedArrangementsSayWhat)
{
    // Each row names the arrangement refused and the exact message expected from start.
    struct Row {
        SpeakerArrangement main;
        SpeakerArrangement aux;
        const char* message;
    };
    const Row rows[] = {
        {SpeakerArr::k51, 0, "the plug-in does not accept 6-channel in and out"},
        {SpeakerArr::kStereo, SpeakerArr::k51, "the plug-in does not accept stereo in and out with a 6-channel auxiliary input"},
    };
    vst3host::ProcessRunner runner(*plugin);
    for (const auto& row : rows) {
        vst3host::ProcessConfig config;
        config.mainArrangement = row.main;
        config.auxArrangement = row.aux;
        auto started = runner.start(config);
        // A refused start leaves the runner inactive as well as returning the message.
        ASSERT_FALSE(started) << row.message;
        EXPECT_EQ(started.error(), row.message);
        EXPECT_FALSE(runner.isActive());
    }
}

// A quiet tone with a loud key on the auxiliary bus: with Sidechain External
// the key pulls the gain down; with Internal, or with the key bus left out,
// the quiet tone stays under the threshold and passes at its level.
TEST_F(RunnerBuses, TheKeyReachesTheDetectorOnlyWhenAskedFor)
{
    struct Row {
        const char* what;
        SpeakerArrangement aux;
        double sidechain; // normalized: 1 External
        bool ducked;
    };
    const Row rows[] = {
        {"stereo key, External", SpeakerArr::kStereo, 1.0, true},
        {"mono key, External", SpeakerArr::kMono, 1.0, true},
        {"stereo key, Internal", SpeakerArr::kStereo, 0.0, false},
        {"no key bus, External", 0, 1.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new runner per row, with threshold and sidechain both sent every time, so no row
        // depends on what an earlier row set.
        vst3host::ProcessRunner runner(*plugin);
        vst3host::ProcessConfig config;
        config.maxBlockSize = 480;
        config.auxArrangement = row.aux;
        auto started = runner.start(config);
        ASSERT_TRUE(started) << started.error();
        // Changes queued before the first block and cleared after it reach the plug-in only once.
        runner.inputChanges().add(qz::kThreshold, 0.25); // -30 dB
        runner.inputChanges().add(qz::kSidechain, row.sidechain);
        double last = 0.0;
        for (int block = 0; block < 100; ++block) {
            for (int32 i = 0; i < 480; ++i) {
                // A 0.01 peak is -40 dBFS, under the -30 dB threshold; the phase uses the running
                // sample index, so the tone is continuous across blocks.
                const float tone = static_cast<float>(0.01 * std::sin(0.05 * (block * 480 + i)));
                runner.input32(0)[i] = runner.input32(1)[i] = tone;
                for (int32 c = 0; c < 2; ++c)
                    if (runner.aux32(c))
                        runner.aux32(c)[i] = c == 0 ? 0.9f : -0.9f;
            }
            ASSERT_EQ(runner.process(480), kResultOk);
            runner.inputChanges().clear();
            double in = 0.0, out = 0.0;
            for (int32 i = 0; i < 480; ++i) {
                in += runner.input32(0)[i] * runner.input32(0)[i];
                out += runner.output32(0)[i] * runner.output32(0)[i];
            }
            // Both sums cover the same 480 samples, so this is the block's output RMS over its
            // input RMS; only the last of 100 blocks is kept.
            last = std::sqrt(out / in);
        }
        // Ducked means under half, about -6 dB; otherwise the level must stay within 5 % of the
        // input's.
        if (row.ducked)
            EXPECT_LT(last, 0.5) << "output over input, last block";
        else
            EXPECT_NEAR(last, 1.0, 0.05) << "output over input, last block";
    }
}

} // namespace
