// The key, the mono plug-in and Mix through lilv, as hosts run them: the
// key's ports duck the input while Sidechain is External and are ignored
// otherwise, unconnected key ports mean the input's own detection, the mono
// plug-in is the stereo one fed the same signal on both channels, and Mix at
// 0 % gives the input delayed by the latency.
#include "lv2testhost.h"

#include "lv2/bundleplugins.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace qz;

constexpr uint32_t kBlock = 512;
constexpr int kBlocks = 48; // half a second at 48 kHz

// The main signal: a tone at -34 dBFS, below the threshold the tests use.
float quiet(uint32_t channel, int i) { return 0.02f * std::sin(0.031f * i + 0.5f * channel); }
// The key: a loud tone that starts a tenth of a second in.
float loud(uint32_t channel, int i) { return i < 4800 ? 0.0f : 0.9f * std::sin(0.007f * i + 0.3f * channel); }

// One instance of a plug-in of the bundle, every port connected to a buffer
// of its own (the key's too, silent), controls at their defaults, the
// detector quick and the threshold low.
struct Keyed {
    const lv2::BundlePlugin& which;
    lv2test::Instance instance;

    Keyed(lv2test::World& world, const lv2::BundlePlugin& which)
        : which(which), instance(world, world.plugin(which.uri)) {
        if (!instance.ok())
            return;
        instance.connectAll();
        control(kThreshold) = -30.0f;
        control(kRatio) = 8.0f;
        control(kAttack) = 1.0f;
        control(kRelease) = 60.0f;
    }
    const lv2::PortLayout& ports() const { return which.ports; }
    float& control(uint32_t id) { return instance.control(ports().parameterPort(id)); }
    float* in(uint32_t c) { return instance.audio(ports().input(c)); }
    float* out(uint32_t c) { return instance.audio(ports().output(c)); }
    float* key(uint32_t c) { return instance.audio(ports().key(c)); }
    void disconnectKey(uint32_t c) { instance.connect(ports().key(c), nullptr); }
};

struct Rendering {
    std::vector<float> out[2];   // each output channel
    std::vector<float> reduction; // the Reduction meter after each block
};

// Runs kBlocks blocks of main(channel, i) on every input channel and of
// key(channel, i) on every key port (connected or not), after activating.
template <typename Main, typename Key>
Rendering render(Keyed& k, Main main, Key key) {
    Rendering r;
    k.instance.activate();
    const uint32_t channels = k.ports().channels();
    for (int b = 0; b < kBlocks; ++b) {
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < kBlock; ++i) {
                const int n = b * static_cast<int>(kBlock) + static_cast<int>(i);
                k.in(c)[i] = main(c, n);
                k.key(c)[i] = key(c, n); // the buffer is kept when the port is disconnected
            }
        k.instance.run(kBlock);
        for (uint32_t c = 0; c < channels; ++c)
            r.out[c].insert(r.out[c].end(), k.out(c), k.out(c) + kBlock);
        r.reduction.push_back(k.control(kReduction));
    }
    return r;
}

double rmsDb(const std::vector<float>& s, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return 10.0 * std::log10(sum / static_cast<double>(s.size() - from));
}

const lv2::BundlePlugin& kStereo = lv2::kBundlePlugins[0];
const lv2::BundlePlugin& kMono = lv2::kBundlePlugins[1];

TEST(Lv2Key, ALoudKeyDucksAQuietInputWhileSidechainIsExternal) {
    for (const lv2::BundlePlugin& which : lv2::kBundlePlugins) {
        SCOPED_TRACE(which.name);
        lv2test::World world;
        Keyed internal(world, which);
        Keyed external(world, which);
        ASSERT_TRUE(internal.instance.ok() && external.instance.ok());
        external.control(kSidechain) = 1.0f;
        const Rendering alone = render(internal, quiet, loud);
        const Rendering ducked = render(external, quiet, loud);
        // The last tenth of a second: the input alone is below the threshold
        // and left as it is; the key pulls it down by far more than 6 dB.
        const size_t tail = alone.out[0].size() - 4800;
        EXPECT_NEAR(rmsDb(alone.out[0], tail), 20.0 * std::log10(0.02 / std::sqrt(2.0)), 0.2)
            << "the input, untouched";
        EXPECT_LT(rmsDb(ducked.out[0], tail), rmsDb(alone.out[0], tail) - 12.0);
        EXPECT_EQ(alone.reduction.back(), 0.0f);
        EXPECT_LT(ducked.reduction.back(), -12.0f);
        // Before the key starts, both are the same.
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_EQ(ducked.out[0][i], alone.out[0][i]) << i;
    }
}

// With Sidechain External, a host that leaves the key's ports unconnected
// gets the input's own detection, sample for sample; with Sidechain
// Internal a connected key is not heard.
TEST(Lv2Key, UnconnectedKeyPortsMeanInternalAndInternalIgnoresAConnectedKey) {
    const auto loudMain = [](uint32_t c, int i) { return 20.0f * quiet(c, i); }; // compressing on its own
    for (const lv2::BundlePlugin& which : lv2::kBundlePlugins) {
        SCOPED_TRACE(which.name);
        lv2test::World world;
        Keyed reference(world, which); // Internal, the key connected but silent
        const Rendering expected = render(reference, loudMain, [](uint32_t, int) { return 0.0f; });
        ASSERT_LT(expected.reduction.back(), -3.0f) << "the settings compress";

        Keyed unconnected(world, which);
        unconnected.control(kSidechain) = 1.0f;
        for (uint32_t c = 0; c < which.ports.channels(); ++c)
            unconnected.disconnectKey(c);
        Keyed ignored(world, which); // Internal with a loud key
        for (Keyed* k : {&unconnected, &ignored}) {
            const Rendering got = render(*k, loudMain, loud);
            for (uint32_t c = 0; c < which.ports.channels(); ++c)
                EXPECT_EQ(std::memcmp(got.out[c].data(), expected.out[c].data(), sizeof(float) * got.out[c].size()),
                          0)
                    << (k == &ignored ? "Internal with a key" : "External without one") << ", channel " << c;
            EXPECT_EQ(got.reduction, expected.reduction);
        }
    }
}

// A host that connects one of the stereo key's ports: that one is the key,
// heard as a mono key (on both channels).
TEST(Lv2Key, OneConnectedKeyPortIsAMonoKey) {
    lv2test::World world;
    const auto monoKey = [](uint32_t, int i) { return loud(0, i); };
    Keyed both(world, kStereo);
    both.control(kSidechain) = 1.0f;
    const Rendering expected = render(both, quiet, monoKey);
    ASSERT_LT(expected.reduction.back(), -12.0f);
    for (uint32_t connected : {0u, 1u}) {
        SCOPED_TRACE(connected == 0 ? "key_left alone" : "key_right alone");
        Keyed one(world, kStereo);
        one.control(kSidechain) = 1.0f;
        one.disconnectKey(1 - connected);
        const Rendering got = render(one, quiet, monoKey);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(got.out[c].data(), expected.out[c].data(), sizeof(float) * got.out[c].size()), 0)
                << c;
    }
}

// The mono plug-in is the stereo one with the same signal on both channels:
// its output is the stereo one's left channel, sample for sample, with the
// key and without.
TEST(Lv2Mono, OutputIsTheStereoPluginsFedTheSameSignalOnBothChannels) {
    const auto main = [](uint32_t, int i) { return 15.0f * quiet(0, i) * (i % 9600 < 4800 ? 1.0f : 0.3f); };
    const auto key = [](uint32_t, int i) { return loud(0, i) * (i % 7000 < 3500 ? 1.0f : 0.1f); };
    for (float sidechain : {0.0f, 1.0f}) {
        SCOPED_TRACE(sidechain > 0 ? "External" : "Internal");
        lv2test::World world;
        Keyed stereo(world, kStereo);
        Keyed mono(world, kMono);
        ASSERT_TRUE(stereo.instance.ok() && mono.instance.ok());
        for (Keyed* k : {&stereo, &mono}) {
            k->control(kSidechain) = sidechain;
            k->control(kSoftKnee) = 1.0f;
            k->control(kMix) = 70.0f;
        }
        const Rendering s = render(stereo, main, key);
        const Rendering m = render(mono, main, key);
        ASSERT_LT(*std::min_element(s.reduction.begin(), s.reduction.end()), -3.0f) << "the settings compress";
        EXPECT_EQ(std::memcmp(m.out[0].data(), s.out[0].data(), sizeof(float) * s.out[0].size()), 0);
        EXPECT_EQ(m.reduction, s.reduction);
        EXPECT_EQ(mono.control(kVuOut), stereo.control(kVuOut));
        EXPECT_EQ(mono.instance.control(kMono.ports.latencyPort()),
                  stereo.instance.control(kStereo.ports.latencyPort()));
    }
}

// Mix at 0 %: nothing of the compressed signal, the input delayed by the
// latency exactly (the engine's dry line carries the 32-bit samples as they
// came), however hard the compressor works. Output Gain, which scales the
// whole output, stays at 0 dB.
TEST(Lv2Mix, ZeroGivesTheInputDelayedByTheLatency) {
    const auto main = [](uint32_t c, int i) { return 40.0f * quiet(c, i) * (i % 4800 < 2400 ? 1.0f : 0.2f); };
    for (const lv2::BundlePlugin& which : lv2::kBundlePlugins) {
        SCOPED_TRACE(which.name);
        lv2test::World world;
        Keyed k(world, which);
        ASSERT_TRUE(k.instance.ok());
        k.control(kMix) = 0.0f;
        const Rendering r = render(k, main, loud);
        const auto latency = static_cast<size_t>(k.instance.control(which.ports.latencyPort()));
        ASSERT_EQ(latency, 239u);
        EXPECT_LT(r.reduction.back(), -6.0f) << "the compressor is at work";
        for (uint32_t c = 0; c < which.ports.channels(); ++c)
            for (size_t i = 0; i < r.out[c].size(); ++i)
                ASSERT_EQ(r.out[c][i], i < latency ? 0.0f : main(c, static_cast<int>(i - latency)))
                    << "channel " << c << ", sample " << i;
    }
}

} // namespace
