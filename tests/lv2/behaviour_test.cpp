// The LV2 edition's own behaviour: the enable port, latency, the State
// extension with good and bad records, sample rates it refuses, and control
// values outside their range.
#include "lv2testhost.h"

#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"
#include "parameters/parametervalues.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace qz;

// A plug-in instance with every port connected, controls at their defaults.
struct Plugin {
    lv2test::World world;
    const LilvPlugin* description = world.plugin(lv2::kPluginUri);
    lv2test::Instance instance;

    explicit Plugin(lv2test::InstanceOptions options = {}) : instance(world, description, options) {
        if (instance.ok())
            instance.connectAll();
    }
    float& control(uint32_t id) { return instance.control(lv2::kStereoPorts.parameterPort(id)); }
    float* in(uint32_t c) { return instance.audio(lv2::kStereoPorts.input(c)); }
    float* out(uint32_t c) { return instance.audio(lv2::kStereoPorts.output(c)); }
    void fill(int n, float left, float right) {
        for (int i = 0; i < n; ++i) {
            in(0)[i] = left * std::sin(0.05f * i);
            in(1)[i] = right * std::sin(0.07f * i);
        }
    }
};

// What the store callback received.
struct Stored {
    uint32_t key = 0, type = 0, flags = 0;
    std::vector<uint8_t> bytes;
    int calls = 0;
};

LV2_State_Status storeInto(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t flags) {
    auto* s = static_cast<Stored*>(handle);
    s->key = key, s->type = type, s->flags = flags;
    s->bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    ++s->calls;
    return LV2_STATE_SUCCESS;
}

// What the retrieve callback hands out: one property, or none.
struct Offered {
    uint32_t key = 0, type = 0;
    std::vector<uint8_t> bytes;
    bool present = true;
};

const void* retrieveFrom(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto* o = static_cast<Offered*>(handle);
    if (!o->present || key != o->key)
        return nullptr;
    static const uint8_t nothing = 0;
    *size = o->bytes.size();
    *type = o->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return o->bytes.empty() ? &nothing : o->bytes.data();
}

std::vector<uint8_t> recordOf(const ParameterValues& values) {
    Steinberg::MemoryStream stream;
    values.writeState(&stream);
    return {stream.getData(), stream.getData() + stream.getSize()};
}

// Little-endian bytes of a value, as the record holds them.
template <typename T>
void append(std::vector<uint8_t>& bytes, T value) {
    static_assert(std::endian::native == std::endian::little);
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// The record as the first release wrote it, written out here by hand: a
// reserved 64-bit zero, Attack, Release, Threshold, Ratio and Output Gain as
// 64-bit floats, Soft Knee, Look Ahead and Bypass as 32-bit integers.
std::vector<uint8_t> earlierRecordOf(const ParameterValues& v) {
    std::vector<uint8_t> bytes;
    append(bytes, int64_t{0});
    for (double d : {v.attack, v.release, v.threshold, v.ratio, v.outputGain})
        append(bytes, d);
    append(bytes, int32_t{v.softKnee});
    append(bytes, int32_t{v.lookAhead ? 1 : 0});
    append(bytes, int32_t{v.bypass ? 1 : 0});
    return bytes;
}

Stored save(Plugin& p) {
    Stored s;
    const LV2_State_Interface* state = p.instance.stateInterface();
    EXPECT_NE(state, nullptr);
    if (state) {
        EXPECT_EQ(state->save(lilv_instance_get_handle(p.instance.get()), storeInto, &s, 0, nullptr), LV2_STATE_SUCCESS);
    }
    return s;
}

LV2_State_Status restore(Plugin& p, Offered& offered) {
    const LV2_State_Interface* state = p.instance.stateInterface();
    return state->restore(lilv_instance_get_handle(p.instance.get()), retrieveFrom, &offered, 0, nullptr);
}

TEST(Lv2Plugin, EnablePortOffGivesTheInputDelayedByTheLatencyWithMetersAtZero) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    p.instance.activate();
    std::vector<float> left, right; // every input sample so far
    const auto runBlock = [&](float l, float r) {
        p.fill(512, l, r);
        left.insert(left.end(), p.in(0), p.in(0) + 512);
        right.insert(right.end(), p.in(1), p.in(1) + 512);
        p.instance.run(512);
        EXPECT_EQ(p.instance.control(lv2::kStereoPorts.latencyPort()), 239.0f) << "the latency stays what it was";
    };
    for (int block = 0; block < 8; ++block)
        runBlock(0.9f, -0.7f); // compressing, meters up
    ASSERT_GT(p.control(kVuIn), 0.5f);
    ASSERT_LT(p.control(kReduction), -3.0f);
    p.control(kBypass) = 0.0f;
    const size_t off = left.size();
    for (int block = 0; block < 3; ++block) {
        runBlock(0.8f, 0.6f);
        for (uint32_t id = kVuIn; id <= kAbove; ++id)
            EXPECT_EQ(p.control(id), 0.0f) << id;
        EXPECT_EQ(p.control(kReduction), 0.0f) << "Reduction reads 0 dB";
    }
    // Past the 10 ms fade: the input 239 samples later, bit for bit.
    for (size_t i = 480; i < 512 * 3; ++i) {
        const size_t n = off + i;
        ASSERT_EQ(p.out(0)[n % 512], left[n - 239]) << n;
        ASSERT_EQ(p.out(1)[n % 512], right[n - 239]) << n;
    }
    // Back on: the processed signal returns (after the fade), meters too.
    p.control(kBypass) = 1.0f;
    runBlock(0.8f, 0.6f);
    EXPECT_NE(p.out(0)[500], left[left.size() - 12 - 239]);
    EXPECT_GT(p.control(kVuIn), 0.5f);
}

// Steady levels far above full scale (a hot bus, a runaway filter): past
// +30 dBFS the soft knee turns down as the hard knee does and never lifts.
TEST(Lv2Plugin, HotLevelsAreTurnedDownByBothKnees) {
    struct Row {
        float levelDb, gainDb; // threshold -20 dB, ratio 4: (1/4 - 1) (L + 20) above +30 dB
    };
    for (float soft : {0.0f, 1.0f})
        for (const Row& row : {Row{40.0f, -45.0f}, Row{80.0f, -75.0f}, Row{160.0f, -135.0f}}) {
            Plugin p;
            ASSERT_TRUE(p.instance.ok());
            p.control(kSoftKnee) = soft;
            p.control(kAttack) = 1.0f;
            p.control(kThreshold) = -20.0f;
            p.control(kRatio) = 4.0f;
            p.instance.activate();
            const float amplitude = std::pow(10.0f, row.levelDb / 20.0f);
            for (int block = 0; block < 48; ++block) { // half a second
                std::fill_n(p.in(0), 512, amplitude);
                std::fill_n(p.in(1), 512, amplitude);
                p.instance.run(512);
            }
            const float out = p.out(0)[511];
            ASSERT_TRUE(std::isfinite(out));
            EXPECT_NEAR(20.0 * std::log10(out / amplitude), row.gainDb, 0.01)
                << (soft ? "soft" : "hard") << " knee at " << row.levelDb << " dBFS";
            EXPECT_EQ(p.control(kReduction), -40.0f) << "the meter's range ends at 40 dB of reduction";
        }
}

TEST(Lv2Plugin, WithoutActivationOrAnAudioBufferNothingIsComputed) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    // run before activate: the audio passes through undelayed, meters 0.
    p.fill(256, 0.9f, 0.9f);
    p.instance.run(256);
    EXPECT_EQ(std::memcmp(p.out(0), p.in(0), 256 * sizeof(float)), 0);
    EXPECT_EQ(p.control(kVuIn), 0.0f);

    // An input left unconnected: the outputs there are silenced, meters 0.
    p.instance.activate();
    p.instance.run(256);
    ASSERT_GT(p.control(kVuIn), 0.0f);
    p.instance.connect(lv2::kStereoPorts.input(1), nullptr);
    p.instance.run(256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(p.out(0)[i], 0.0f) << i;
        ASSERT_EQ(p.out(1)[i], 0.0f) << i;
    }
    EXPECT_EQ(p.control(kVuIn), 0.0f);
}

TEST(Lv2Plugin, LatencyPortCarriesTheDelayInSamples) {
    for (const auto& [rate, latency] : {std::pair{48000.0, 239.0f}, {44100.0, 220.0f}, {96000.0, 479.0f}}) {
        lv2test::InstanceOptions options;
        options.sampleRate = rate;
        Plugin p(options);
        ASSERT_TRUE(p.instance.ok());
        p.instance.activate();
        p.instance.run(0); // a run of no samples still reports
        EXPECT_EQ(p.instance.control(lv2::kStereoPorts.latencyPort()), latency) << rate;
        p.control(kLookAhead) = 1.0f; // look-ahead never changes it
        p.instance.run(64);
        EXPECT_EQ(p.instance.control(lv2::kStereoPorts.latencyPort()), latency) << rate;
    }
}

TEST(Lv2Plugin, RefusesSampleRatesTheVst3EditionRefuses) {
    for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity(), 2e7}) {
        lv2test::InstanceOptions options;
        options.sampleRate = rate;
        Plugin p(options);
        EXPECT_FALSE(p.instance.ok()) << rate;
    }
}

TEST(Lv2State, SavesTheVst3RecordOfItsSettingsAsOneChunk) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    p.control(kAttack) = 200.0f;
    p.control(kThreshold) = -30.0f;
    p.control(kSoftKnee) = 1.0f;
    p.control(kLookAhead) = 1.0f;
    p.control(kSidechain) = 1.0f;
    p.control(kMix) = 40.0f;
    p.instance.activate();
    p.instance.run(16);
    const Stored s = save(p);
    EXPECT_EQ(s.calls, 1);
    EXPECT_STREQ(p.instance.urids().unmap(s.key), lv2::kStatePropertyUri);
    EXPECT_STREQ(p.instance.urids().unmap(s.type), LV2_ATOM__Chunk);
    EXPECT_EQ(s.flags, static_cast<uint32_t>(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));

    ParameterValues expected;
    expected.attack = 1.0;
    expected.threshold = 0.25;
    expected.softKnee = 1;
    expected.lookAhead = true;
    expected.sidechain = true;
    expected.mix = 0.4;
    EXPECT_EQ(s.bytes, recordOf(expected));
    ASSERT_EQ(s.bytes.size(), static_cast<size_t>(kStateSize));
    // The first 60 bytes are what the first release wrote for the same
    // settings, so that it still reads the record; Sidechain and Mix follow,
    // after the extension's tag and version.
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + kStateRecordSize), earlierRecordOf(expected));
    std::vector<uint8_t> extension;
    append(extension, uint32_t{0x717A0001});
    append(extension, int32_t{1});
    append(extension, 0.4);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + kStateRecordSize, s.bytes.end()), extension);
}

// A session or preset saved by an earlier release holds the 60-byte record:
// it restores, with Sidechain Internal and Mix 100 %, whatever they were.
TEST(Lv2State, AnEarlierReleasesRecordRestoresWithTheAddedSettingsAtTheirDefaults) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    const uint32_t key = p.instance.urids().map(lv2::kStatePropertyUri);
    const uint32_t chunk = p.instance.urids().map(LV2_ATOM__Chunk);
    ParameterValues keyed;
    keyed.sidechain = true;
    keyed.mix = 0.25;
    Offered current{key, chunk, recordOf(keyed)};
    ASSERT_EQ(restore(p, current), LV2_STATE_SUCCESS);
    ASSERT_EQ(save(p).bytes, recordOf(keyed));

    ParameterValues earlier; // away from the defaults in every first-release setting
    earlier.attack = 0.1;
    earlier.release = 0.2;
    earlier.threshold = 0.25;
    earlier.ratio = 0.75;
    earlier.outputGain = 0.6;
    earlier.softKnee = 1;
    earlier.lookAhead = true;
    earlier.bypass = true;
    const std::vector<uint8_t> old = earlierRecordOf(earlier);
    ASSERT_EQ(old.size(), static_cast<size_t>(kStateRecordSize));
    std::vector<uint8_t> untagged = old; // 16 bytes after it that are no extension
    untagged.insert(untagged.end(), 16, 0xAB);
    const std::vector<uint8_t> whole = recordOf(keyed);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"the 60-byte record", old},
        {"followed by bytes without the tag", untagged},
        {"followed by a cut-off extension", [&] {
             std::vector<uint8_t> cut = old;
             cut.insert(cut.end(), whole.begin() + kStateRecordSize, whole.end() - 1);
             return cut;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(restore(p, current), LV2_STATE_SUCCESS);
        Offered offered{key, chunk, row.bytes};
        EXPECT_EQ(restore(p, offered), LV2_STATE_SUCCESS);
        const std::vector<uint8_t> saved = save(p).bytes;
        EXPECT_EQ(saved, recordOf(earlier)) << "Internal and 100 %, the rest as the record says";
        ASSERT_EQ(saved.size(), static_cast<size_t>(kStateSize));
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + kStateRecordSize), old);
    }
    // The host restores the ports it saved with the record; an earlier
    // release saved none for Sidechain and Mix, which stay at their defaults
    // in a new instance: the record stays in force while processing.
    Plugin fresh;
    ASSERT_TRUE(fresh.instance.ok());
    Offered offered{fresh.instance.urids().map(lv2::kStatePropertyUri),
                    fresh.instance.urids().map(LV2_ATOM__Chunk), old};
    ASSERT_EQ(restore(fresh, offered), LV2_STATE_SUCCESS);
    fresh.control(kAttack) = lv2::portFromNormalized(kParameterSet[kAttack], earlier.attack);
    fresh.control(kRelease) = lv2::portFromNormalized(kParameterSet[kRelease], earlier.release);
    fresh.control(kThreshold) = lv2::portFromNormalized(kParameterSet[kThreshold], earlier.threshold);
    fresh.control(kRatio) = lv2::portFromNormalized(kParameterSet[kRatio], earlier.ratio);
    fresh.control(kOutputGain) = lv2::portFromNormalized(kParameterSet[kOutputGain], earlier.outputGain);
    fresh.control(kSoftKnee) = 1.0f;
    fresh.control(kLookAhead) = 1.0f;
    fresh.control(kBypass) = 0.0f;
    fresh.instance.activate();
    fresh.instance.run(64);
    EXPECT_EQ(save(fresh).bytes, recordOf(earlier));
}

TEST(Lv2State, ControlsOutsideTheirRangeAreLimitedBeforeTheyAreStored) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    p.control(kThreshold) = 1000.0f;
    p.control(kRelease) = 1.0f;
    p.control(kAttack) = std::nanf("");
    p.instance.activate();
    p.instance.run(16);
    ParameterValues expected;
    expected.threshold = 1.0;
    expected.release = 0.0;
    expected.attack = 0.5; // not-a-number: the default
    EXPECT_EQ(save(p).bytes, recordOf(expected));
}

TEST(Lv2State, RestoredRecordTakesEffect) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    ParameterValues bypassed;
    bypassed.bypass = true;
    bypassed.threshold = 0.0;
    Offered offered{p.instance.urids().map(lv2::kStatePropertyUri), p.instance.urids().map(LV2_ATOM__Chunk),
                    recordOf(bypassed)};
    EXPECT_EQ(restore(p, offered), LV2_STATE_SUCCESS);
    // The host restores the ports along with the state: the enable port off.
    p.control(kBypass) = 0.0f;
    p.control(kThreshold) = -40.0f;
    p.instance.activate();
    p.fill(512, 0.5f, 0.5f);
    p.instance.run(512);
    // Bypassed from the start: the input delayed by the latency.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(p.out(0)[i], i < 239 ? 0.0f : p.in(0)[i - 239])
            << i;
    EXPECT_EQ(save(p).bytes, recordOf(bypassed));
}

TEST(Lv2State, MissingShortOrForeignPropertiesRestoreNothingAndFail) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    p.control(kRatio) = 8.0f;
    p.instance.activate();
    p.instance.run(16);
    const std::vector<uint8_t> before = save(p).bytes;

    ParameterValues other;
    other.bypass = true;
    const std::vector<uint8_t> record = recordOf(other);
    const uint32_t key = p.instance.urids().map(lv2::kStatePropertyUri);
    const uint32_t chunk = p.instance.urids().map(LV2_ATOM__Chunk);
    const struct {
        const char* what;
        Offered offered;
        LV2_State_Status expected;
    } rows[] = {
        {"missing", {key, chunk, record, false}, LV2_STATE_ERR_NO_PROPERTY},
        {"short of the first release's 60 bytes",
         {key, chunk, std::vector<uint8_t>(record.begin(), record.begin() + kStateRecordSize - 1)},
         LV2_STATE_ERR_UNKNOWN},
        {"empty", {key, chunk, {}}, LV2_STATE_ERR_UNKNOWN},
        {"foreign type", {key, p.instance.urids().map(LV2_ATOM__String), record}, LV2_STATE_ERR_BAD_TYPE},
        {"another key", {p.instance.urids().map("urn:someone-else:state"), chunk, record}, LV2_STATE_ERR_NO_PROPERTY},
    };
    for (auto row : rows) {
        EXPECT_EQ(restore(p, row.offered), row.expected) << row.what;
        p.instance.run(16);
        EXPECT_EQ(save(p).bytes, before) << row.what;
    }
    // Bytes after the record are ignored, as by the VST 3 edition.
    Offered longer{key, chunk, record};
    longer.bytes.insert(longer.bytes.end(), {1, 2, 3, 4});
    EXPECT_EQ(restore(p, longer), LV2_STATE_SUCCESS);
    p.control(kRatio) = 4.0f; // the host restores the ports with it
    p.control(kBypass) = 0.0f;
    p.instance.run(16);
    EXPECT_EQ(save(p).bytes, record);
}

TEST(Lv2State, ControlsMovedAfterARestoreOverrideTheRestoredRecord) {
    Plugin p;
    ASSERT_TRUE(p.instance.ok());
    p.instance.activate();
    p.instance.run(16);
    ParameterValues loaded;
    loaded.threshold = 0.25; // -30 dB
    loaded.attack = 0.123456789;
    Offered offered{p.instance.urids().map(lv2::kStatePropertyUri), p.instance.urids().map(LV2_ATOM__Chunk),
                    recordOf(loaded)};
    ASSERT_EQ(restore(p, offered), LV2_STATE_SUCCESS);
    // The host sets the ports to the record's values, except one control
    // the user moves before the next run.
    p.control(kThreshold) = -30.0f;
    p.control(kAttack) = lv2::portFromNormalized(kParameterSet[kAttack], loaded.attack);
    p.control(kRatio) = 8.0f;
    p.instance.run(16);
    ParameterValues expected = loaded; // bit for bit where the ports agree
    expected.ratio = lv2::normalizedFromPort(kParameterSet[kRatio], 8.0f);
    EXPECT_EQ(save(p).bytes, recordOf(expected));
}

TEST(Lv2State, WithoutAUridMapThePluginRunsAndKeepsNoState) {
    lv2test::InstanceOptions options;
    options.withUridMap = false;
    Plugin p(options);
    ASSERT_TRUE(p.instance.ok());
    p.instance.activate();
    p.fill(128, 0.5f, 0.5f);
    p.instance.run(128);
    EXPECT_GT(p.control(kVuIn), 0.0f);
    Stored s;
    const LV2_State_Interface* state = p.instance.stateInterface();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->save(lilv_instance_get_handle(p.instance.get()), storeInto, &s, 0, nullptr),
              LV2_STATE_ERR_NO_FEATURE);
    EXPECT_EQ(s.calls, 0);
}

} // namespace
