// run() never allocates, on any path of either plug-in: every allocation the
// process is asked for while a run is under way is counted.
#include "support/allocationhook.h"

#include "lv2testhost.h"

#include "lv2/bundleplugins.h"
#include "lv2/inlinedisplayext.h"
#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"
#include "parameters/parametervalues.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

namespace {

using namespace qz;

// Builds one instance of the given plug-in, activates it, then walks a fixed list of steps. Each
// step's prepare runs before the counter exists, so only run() is counted. Connections and
// controls left by one step stay in force for the next, so the order matters: "the key again"
// undoes "no key port", and "after a restore" reconnects the input that "a missing audio buffer"
// left out.
void noneInRunOnAnyPath(const lv2::BundlePlugin& which) {
    const lv2::PortLayout& ports = which.ports;
    const uint32_t channels = ports.channels();
    lv2test::World world;
    lv2test::InstanceOptions options;
    // This is the announced maximum; the step that runs 4096 frames is eight times it.
    options.maxBlockLength = 512;
    lv2test::Instance instance(world, world.plugin(which.uri), options);
    ASSERT_TRUE(instance.ok());
    instance.connectAll();
    instance.activate();
    // The state interface is needed twice: to save a record now, before any counted run, and to
    // restore it in the last step.
    const LV2_State_Interface* state = instance.stateInterface();
    ASSERT_NE(state, nullptr);

    // A record saved now, restored later while active (taken at the next run).
    std::vector<uint8_t> record;
    // The store callback copies the one property into record with assign, so each call replaces
    // the bytes rather than adding to them.
    state->save(
        lilv_instance_get_handle(instance.get()),
        [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(h);
            bytes->assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
            return LV2_STATE_SUCCESS;
        },
        &record, 0, nullptr);
    // The restore step replays exactly these bytes, so the record must be the full size the
    // plug-in writes.
    ASSERT_EQ(record.size(), static_cast<size_t>(kStateSize));

    // Holds one spare buffer per channel index, with mono using only the first. Each is 4096
    // floats, as large as the longest block, so a run of any step can write every frame.
    std::vector<float> spare[2] = {std::vector<float>(4096), std::vector<float>(4096)};
    // Returns a reference into the instance's control storage, so assigning to it sets the port
    // value that the next run reads.
    auto control = [&](uint32_t id) -> float& { return instance.control(ports.parameterPort(id)); };
    // Connects every key port either to the instance's own buffer for that port or to null.
    const auto connectKey = [&](bool connected) {
        for (uint32_t c = 0; c < channels; ++c)
            instance.connect(ports.key(c), connected ? instance.audio(ports.key(c)) : nullptr);
    };
    // path names the case in failure messages. prepare changes ports or state outside the count.
    // frames is what run is given.
    struct Step {
        const char* path;
        std::function<void()> prepare;
        uint32_t frames;
    };
    const Step steps[] = {
        {"processing", [] {}, 512},
        {"every control changed, the key heard", [&] {
             // The comma-joined assignments are evaluated left to right as one statement.
             // Sidechain 1 selects the key, so the key signal is heard.
             control(kAttack) = 5, control(kRelease) = 120, control(kThreshold) = -30, control(kRatio) = 8;
             control(kOutputGain) = 6, control(kSoftKnee) = 1, control(kLookAhead) = 1;
             control(kSidechain) = 1, control(kMix) = 40;
         }, 512},
        {"a block above the announced maximum", [] {}, 4096},
        {"zero frames", [] {}, 0},
        {"one key port", [&] { instance.connect(ports.key(channels - 1), nullptr); }, 512},
        {"no key port", [&] { connectKey(false); }, 512},
        {"the key again", [&] { connectKey(true); }, 512},
        {"in place", [&] {
             for (uint32_t c = 0; c < channels; ++c)
                 instance.connect(ports.output(c), instance.audio(ports.input(c)));
         }, 512},
        {"moved buffers", [&] {
             for (uint32_t c = 0; c < channels; ++c)
                 instance.connect(ports.output(c), spare[c].data());
         }, 512},
        {"bypass", [&] { control(kBypass) = 0; }, 512},
        {"a missing audio buffer", [&] { instance.connect(ports.input(channels - 1), nullptr); }, 512},
        {"after a restore", [&] {
             // Reconnects the input that the previous step left unconnected, so the counted run
             // after the restore has every audio port connected.
             instance.connect(ports.input(channels - 1), instance.audio(ports.input(channels - 1)));
             // The key and the type are mapped here, outside the count, through the same map the
             // instance was given, so the plug-in recognises them.
             const uint32_t key = instance.urids().map(lv2::kStatePropertyUri);
             const uint32_t chunk = instance.urids().map(LV2_ATOM__Chunk);
             // Carries the saved record with its key and type. The retrieve callback answers only
             // that key and returns null for any other.
             struct Offer {
                 const std::vector<uint8_t>* bytes;
                 uint32_t key, type;
             } offer{&record, key, chunk};
             // The restore itself is not counted. The counted run that follows is the one that
             // takes the restored record into use.
             state->restore(
                 lilv_instance_get_handle(instance.get()),
                 [](LV2_State_Handle h, uint32_t k, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                     auto* o = static_cast<Offer*>(h);
                     if (k != o->key)
                         return nullptr;
                     *size = o->bytes->size(), *type = o->type, *flags = 0;
                     return o->bytes->data();
                 },
                 &offer, 0, nullptr);
         }, 512},
    };
    // For each step: prepare, refill the buffers, then count allocations during run alone.
    for (const Step& step : steps) {
        step.prepare();
        // All 4096 samples of every input and key buffer are rewritten before each run, because
        // the in-place step connects outputs to the input buffers, and a run can then overwrite
        // the input.
        for (uint32_t c = 0; c < channels; ++c)
            for (int i = 0; i < 4096; ++i) {
                // The main inputs and the key use different frequencies. The phase is offset by
                // the channel index, so the channels differ.
                instance.audio(ports.input(c))[i] = 0.9f * std::sin(0.03f * i + c);
                instance.audio(ports.key(c))[i] = 0.5f * std::sin(0.011f * i + c);
            }
        // The counter is created just before run, and its count is read before it goes out of
        // scope.
        CountAllocations counter;
        instance.run(step.frames);
        EXPECT_EQ(counter.count(), 0) << step.path;
    }
}

// A control case: it shows that allocations inside the plug-in reach the counter. Without it, the
// zero counts elsewhere could mean the hook sees nothing.
TEST(Lv2Allocation, CountingSeesThePluginsAllocations) {
    lv2test::World world;
    lv2test::Instance instance(world, world.plugin(lv2::kPluginUri));
    ASSERT_TRUE(instance.ok());
    instance.connectAll();
    // Created before activate, so the allocations activate makes are counted.
    CountAllocations counter;
    instance.activate(); // sizes the delay line inside the plug-in
    EXPECT_GT(counter.count(), 0) << "the hook reaches the plug-in";
}

// Each plug-in of the bundle (stereo and mono), on every path: the key
// connected and heard, one key port, none, and the rest.
TEST(Lv2Allocation, NoneInRunOnAnyPath) {
    // Every plug-in of the bundle is checked, and SCOPED_TRACE labels each failure with the
    // plug-in's name.
    for (const lv2::BundlePlugin& which : lv2::kBundlePlugins) {
        SCOPED_TRACE(which.name);
        noneInRunOnAnyPath(which);
    }
}

// With Ardour's mixer-strip display in use: run hands the readings over and
// asks for redraws, render draws between blocks; run still allocates nothing.
TEST(Lv2Allocation, NoneInRunWithTheStripDisplayShown) {
    // Counts the plug-in's queue-draw calls. Its address is the handle the callback receives.
    int requests = 0;
    // The callback increments the int behind the handle, so each redraw request adds one to
    // requests.
    lv2::InlineDisplayQueueDraw queueDraw{&requests, [](void* h) { ++*static_cast<int*>(h); }};
    lv2test::World world;
    lv2test::InstanceOptions options;
    options.maxBlockLength = 512;
    // Passed as an extra feature at instantiation, so the plug-in has the queue-draw callback to
    // call from run.
    options.extraFeatures.push_back(LV2_Feature{lv2::kInlineDisplayQueueDrawUri, &queueDraw});
    lv2test::Instance instance(world, world.plugin(lv2::kPluginUri), options);
    ASSERT_TRUE(instance.ok());
    instance.connectAll();
    // The display interface is fetched as extension data, and its render is called between blocks.
    const auto* display = static_cast<const lv2::InlineDisplayInterface*>(
        lilv_instance_get_extension_data(instance.get(), lv2::kInlineDisplayInterfaceUri));
    ASSERT_NE(display, nullptr);
    instance.activate();

    // The counts are summed over all 400 blocks and checked once at the end.
    int allocations = 0;
    for (int block = 0; block < 400; ++block) {
        // A tone, then silence; the settings move halfway.
        const float amplitude = block < 200 ? 0.9f : 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                instance.audio(lv2::kStereoPorts.input(c))[i] = amplitude * std::sin(0.13f * (block * 512 + i));
        // Moves the threshold once, during the silent half, at block 300.
        if (block == 300)
            instance.control(lv2::kStereoPorts.parameterPort(kThreshold)) = -35;
        {
            // The inner scope ends the count right after run, leaving render outside it.
            CountAllocations counter;
            instance.run(512);
            allocations += counter.count();
        }
        // Renders on blocks 0, 7, 14 and so on. Odd blocks get width 120 and even blocks get 200
        // (block 7 gives 120, block 14 gives 200), so the size keeps changing.
        if (block % 7 == 0) // the host's thread may allocate; sizes change now and then
            display->render(lilv_instance_get_handle(instance.get()), block % 2 ? 120 : 200, 200);
    }
    EXPECT_EQ(allocations, 0);
    // More than five requests shows the counted runs really took the path that hands over readings
    // and asks for redraws.
    EXPECT_GT(requests, 5) << "redraws were asked for while counting";
}

} // namespace
