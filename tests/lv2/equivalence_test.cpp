// The LV2 edition against the VST 3 edition, each loaded as a host loads it
// (lilv for one, our VST 3 host library for the other), on the same input
// with the same settings: the samples and the meter values must be
// identical, whatever the block sizes, with settings changed between blocks,
// bypass switched, and a state saved and restored mid-stream. The LV2 side
// also moves its buffers between runs and processes in place.
#include "lv2testhost.h"

#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"
#include "parameters/parametervalues.h"

#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/process_runner.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qz;
using PortValues = std::array<float, kParameterCount>; // plain port values by parameter id

PortValues defaultPorts() {
    PortValues v{};
    for (const ParameterDefinition& d : kParameterSet)
        v[d.id] = static_cast<float>(lv2::portDefault(d));
    return v;
}

// A test signal with something for every part of the compressor: quiet and
// loud chords, drum-like bursts above full scale, and digital silence.
std::vector<float> makeSignal(int channel, int frames) {
    std::vector<float> s(static_cast<size_t>(frames));
    uint32_t noise = 12345u + static_cast<uint32_t>(channel) * 777u;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        const double levels[] = {0.05, 0.5, 1.6, 0.0, 0.3};
        const double level = levels[(i / 2500) % 5];
        noise = noise * 1664525u + 1013904223u;
        const double n = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.2;
        const double burst = (i % 2400) < 1200 ? 1.0 : 0.4;
        s[static_cast<size_t>(i)] = static_cast<float>(
            level * burst * (0.6 * std::sin(2 * M_PI * (220.0 + 110.0 * channel) * t) + 0.3 * std::sin(2 * M_PI * 331.0 * t) + n));
    }
    return s;
}

struct Event {
    enum Kind { Set, Save, Restore } kind;
    double at;      // fraction of the run, applied before the first block that starts at or after it
    uint32_t id = 0;
    float plain = 0; // port value (the enable port: 1 processes, 0 bypasses)
};

enum class Buffers { Fixed, MovedEveryRun, InPlace };

struct Case {
    const char* name;
    std::vector<int> blocks; // block sizes, repeated
    PortValues initial = defaultPorts();
    std::vector<Event> events;
    int32_t maxBlockOption = 0; // LV2 option given to the plug-in, 0 for none
    Buffers buffers = Buffers::Fixed;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The mid-stream story most cases tell.
std::vector<Event> story() {
    return {
        {Event::Set, 0.10, kThreshold, -30.0f},
        {Event::Set, 0.10, kRatio, 8.0f},
        {Event::Set, 0.20, kSoftKnee, 1.0f},
        {Event::Set, 0.20, kAttack, 5.0f},
        {Event::Save, 0.30},
        {Event::Set, 0.40, kLookAhead, 1.0f},
        {Event::Set, 0.40, kRelease, 120.0f},
        {Event::Set, 0.45, kOutputGain, 6.0f},
        {Event::Set, 0.50, kBypass, 0.0f},
        {Event::Set, 0.56, kBypass, 1.0f},
        {Event::Restore, 0.62},
        {Event::Set, 0.68, kRatio, 1.0f},
        {Event::Set, 0.68, kOutputGain, 20.0f},
        {Event::Set, 0.85, kThreshold, -10.0f},
        {Event::Set, 0.85, kSoftKnee, 0.0f},
    };
}

PortValues startSettings() {
    PortValues v = defaultPorts();
    v[kThreshold] = -24.0f;
    v[kRatio] = 6.0f;
    v[kAttack] = 20.0f;
    return v;
}

constexpr int kFrames = 24000; // half a second at 48 kHz

struct Meters {
    std::array<float, 5> value{}; // VuIn, VuOut, OverIn, OverOut, Above
    float reductionDb = 0.0f;     // Reduction, as the LV2 port reads it (the VST 3 value mapped to dB)
};

struct Rendering {
    std::vector<float> out[2];
    std::vector<Meters> meters; // after each block
    std::vector<float> latency;
};

// Splits the run into blocks and says which events come before each.
template <class F>
void forEachBlock(const Case& c, F block) {
    int start = 0;
    size_t next = 0;
    size_t event = 0;
    std::vector<Event> events = c.events;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    while (start < kFrames) {
        const int n = std::min(c.blocks[next++ % c.blocks.size()], kFrames - start);
        std::vector<Event> now;
        while (event < events.size() && events[event].at * kFrames <= start)
            now.push_back(events[event++]);
        block(start, n, now);
        start += n;
    }
}

ParameterValues valuesOf(const PortValues& ports) {
    ParameterValues v;
    for (const ParameterDefinition& d : kParameterSet)
        if (lv2::isInputControl(d))
            v.store(d.id, lv2::normalizedFromPort(d, ports[d.id]));
    return v;
}

Rendering runVst3(const Case& c, const std::vector<float> (&in)[2]) {
    Rendering r;
    auto module = vst3host::Module::load(QZ_BUNDLE_PATH);
    EXPECT_TRUE(module) << module.error();
    if (!module)
        return r;
    auto plugin = vst3host::PluginInstance::create(module.value());
    EXPECT_TRUE(plugin) << plugin.error();
    if (!plugin)
        return r;
    auto& instance = *plugin.value();

    // The starting settings as a loaded state: applied at activation, as the
    // LV2 edition applies the ports it finds at its first run.
    {
        Steinberg::MemoryStream stream;
        valuesOf(c.initial).writeState(&stream);
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ(instance.component()->setState(&stream), Steinberg::kResultOk);
    }
    vst3host::ProcessRunner runner(instance);
    vst3host::ProcessConfig config;
    config.maxBlockSize = *std::max_element(c.blocks.begin(), c.blocks.end());
    auto started = runner.start(config);
    EXPECT_TRUE(started) << started.error();

    std::vector<uint8_t> saved;
    Meters current;
    forEachBlock(c, [&](int start, int n, const std::vector<Event>& events) {
        runner.inputChanges().clear();
        for (const Event& e : events) {
            if (e.kind == Event::Set) {
                const ParameterDefinition& d = kParameterSet[e.id];
                runner.inputChanges().add(e.id, lv2::normalizedFromPort(d, e.plain));
            } else if (e.kind == Event::Save) {
                Steinberg::MemoryStream stream;
                EXPECT_EQ(instance.component()->getState(&stream), Steinberg::kResultOk);
                saved.assign(stream.getData(), stream.getData() + stream.getSize());
            } else {
                Steinberg::MemoryStream stream(saved.data(), static_cast<Steinberg::TSize>(saved.size()));
                EXPECT_EQ(instance.component()->setState(&stream), Steinberg::kResultOk);
            }
        }
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n(in[ch].data() + start, n, runner.input32(ch));
        runner.process(n);
        for (int ch = 0; ch < 2; ++ch)
            r.out[ch].insert(r.out[ch].end(), runner.output32(ch), runner.output32(ch) + n);
        // Meters arrive only when they changed: keep the last of each.
        for (uint32_t id = kVuIn; id <= kAbove; ++id)
            if (auto* queue = runner.outputChanges().find(id))
                current.value[id - kVuIn] = static_cast<float>(queue->lastValue());
        if (auto* queue = runner.outputChanges().find(kReduction))
            current.reductionDb = static_cast<float>(toPlain(kParameterSet[kReduction], queue->lastValue()));
        r.meters.push_back(current);
        r.latency.push_back(static_cast<float>(runner.latencySamples()));
    });
    runner.stop();
    return r;
}

Rendering runLv2(const Case& c, const std::vector<float> (&in)[2]) {
    Rendering r;
    lv2test::World world;
    const LilvPlugin* plugin = world.plugin(lv2::kPluginUri);
    EXPECT_NE(plugin, nullptr);
    if (!plugin)
        return r;
    lv2test::InstanceOptions options;
    options.maxBlockLength = c.maxBlockOption;
    lv2test::Instance instance(world, plugin, options);
    EXPECT_TRUE(instance.ok());
    if (!instance.ok())
        return r;
    instance.connectAll();
    for (const ParameterDefinition& d : kParameterSet)
        if (lv2::isInputControl(d))
            instance.control(lv2::kStereoPorts.parameterPort(d.id)) = c.initial[d.id];
    instance.activate();

    // A second set of audio buffers for the runs that move them.
    std::vector<float> spare[4];
    for (auto& s : spare)
        s.assign(8192, 0.0f);
    LilvState* saved = nullptr;
    int runs = 0;
    forEachBlock(c, [&](int start, int n, const std::vector<Event>& events) {
        for (const Event& e : events) {
            if (e.kind == Event::Set) {
                instance.control(lv2::kStereoPorts.parameterPort(e.id)) = e.plain;
            } else if (e.kind == Event::Save) {
                lilv_state_free(saved);
                saved = instance.saveState();
                EXPECT_NE(saved, nullptr);
            } else if (saved) {
                instance.restoreState(saved);
            }
        }
        float* inL = instance.audio(lv2::kStereoPorts.input(0));
        float* inR = instance.audio(lv2::kStereoPorts.input(1));
        float* outL = instance.audio(lv2::kStereoPorts.output(0));
        float* outR = instance.audio(lv2::kStereoPorts.output(1));
        if (c.buffers == Buffers::MovedEveryRun && runs % 2 == 1) {
            inL = spare[0].data(), inR = spare[1].data(), outL = spare[2].data(), outR = spare[3].data();
        } else if (c.buffers == Buffers::InPlace) {
            outL = inL;
            outR = inR;
        }
        if (c.buffers != Buffers::Fixed) {
            instance.connect(lv2::kStereoPorts.input(0), inL);
            instance.connect(lv2::kStereoPorts.input(1), inR);
            instance.connect(lv2::kStereoPorts.output(0), outL);
            instance.connect(lv2::kStereoPorts.output(1), outR);
        }
        std::copy_n(in[0].data() + start, n, inL);
        std::copy_n(in[1].data() + start, n, inR);
        instance.run(static_cast<uint32_t>(n));
        ++runs;
        r.out[0].insert(r.out[0].end(), outL, outL + n);
        r.out[1].insert(r.out[1].end(), outR, outR + n);
        Meters m;
        for (uint32_t id = kVuIn; id <= kAbove; ++id)
            m.value[id - kVuIn] = instance.control(lv2::kStereoPorts.parameterPort(id));
        m.reductionDb = instance.control(lv2::kStereoPorts.parameterPort(kReduction));
        r.meters.push_back(m);
        r.latency.push_back(instance.control(lv2::kStereoPorts.latencyPort()));
    });
    lilv_state_free(saved);
    instance.deactivate();
    return r;
}

class Equivalence : public ::testing::TestWithParam<Case> {};

TEST_P(Equivalence, SamplesAndMetersAreIdentical) {
    const Case& c = GetParam();
    const std::vector<float> in[2] = {makeSignal(0, kFrames), makeSignal(1, kFrames)};
    const Rendering fromVst3 = runVst3(c, in);
    const Rendering fromLv2 = runLv2(c, in);
    ASSERT_EQ(fromVst3.out[0].size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(fromLv2.out[0].size(), static_cast<size_t>(kFrames));

    for (int ch = 0; ch < 2; ++ch) {
        int differing = 0, first = -1;
        for (int i = 0; i < kFrames; ++i)
            if (std::memcmp(&fromVst3.out[ch][i], &fromLv2.out[ch][i], sizeof(float)) != 0 && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0) << "channel " << ch << ": first at frame " << first << ": VST 3 "
                                << (first >= 0 ? fromVst3.out[ch][first] : 0) << ", LV2 "
                                << (first >= 0 ? fromLv2.out[ch][first] : 0);
    }
    ASSERT_EQ(fromVst3.meters.size(), fromLv2.meters.size());
    const char* names[] = {"VuIn", "VuOut", "OverIn", "OverOut", "Above"};
    for (size_t b = 0; b < fromVst3.meters.size(); ++b)
        for (int m = 0; m < 5; ++m)
            ASSERT_EQ(fromVst3.meters[b].value[m], fromLv2.meters[b].value[m]) << names[m] << " after block " << b;
    // The VST 3 edition sends Reduction normalized, the LV2 port holds dB as
    // a float: mapped back to dB and rounded to a float, the same reading.
    for (size_t b = 0; b < fromVst3.meters.size(); ++b)
        ASSERT_EQ(fromVst3.meters[b].reductionDb, fromLv2.meters[b].reductionDb) << "Reduction after block " << b;
    EXPECT_EQ(fromLv2.latency, fromVst3.latency);

    // The story reaches every meter: an equal silence would prove nothing.
    auto reached = [&](int m) {
        return std::any_of(fromLv2.meters.begin(), fromLv2.meters.end(), [m](const Meters& x) { return x.value[m] > 0.5f; });
    };
    for (int m = 0; m < 5; ++m)
        if (!c.events.empty() || m != 3) { // at the defaults the output stays below full scale
            EXPECT_TRUE(reached(m)) << names[m] << " never rose";
        }
    EXPECT_TRUE(std::any_of(fromLv2.meters.begin(), fromLv2.meters.end(),
                            [](const Meters& x) { return x.reductionDb < -3.0f; }))
        << "Reduction never fell below -3 dB";
}

std::vector<Case> cases() {
    std::vector<Case> list;
    auto add = [&](const char* name, std::vector<int> blocks, int32_t maxBlockOption = 0,
                   Buffers buffers = Buffers::Fixed) {
        Case c;
        c.name = name;
        c.blocks = std::move(blocks);
        c.initial = startSettings();
        c.events = story();
        c.maxBlockOption = maxBlockOption;
        c.buffers = buffers;
        list.push_back(c);
    };
    add("Block1", {1}, 1);
    add("OddBlocks", {7, 13, 1, 64, 333}, 333);
    add("Block441NoOption", {441});
    add("Block512", {512}, 512);
    add("Block8192InPieces", {8192});
    add("MixedMovedBuffers", {100, 3, 512, 29}, 512, Buffers::MovedEveryRun);
    add("MixedInPlace", {100, 3, 512, 29}, 512, Buffers::InPlace);
    Case defaults;
    defaults.name = "DefaultsNoChanges";
    defaults.blocks = {256};
    list.push_back(defaults);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Lv2AgainstVst3, Equivalence, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
