// Preset files loaded into the built bundle through our host library, as a
// host loads them: the 'Comp' chunk to the processor's setState and the
// controller's setComponentState.
#include "bundle.h"

#include "presets/factorypresetfiles.h"

#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace {

fs::path presetFolder() {
    const char* installed = std::getenv("QZ_TEST_PRESET_DIR");
    return installed && *installed ? fs::path(installed) : fs::path(QZ_PRESETS_DIR);
}

// Loads a preset into both halves of the plug-in; false if either refuses.
void loadPreset(vst3host::PluginInstance& plugin, const qz::VstPreset& preset) {
    ASSERT_EQ(plugin.component()->setState(e2e::streamOf(preset.componentState)), kResultOk);
    ASSERT_EQ(plugin.controller()->setComponentState(e2e::streamOf(preset.componentState)), kResultOk);
}

std::string shown(vst3host::PluginInstance& plugin, Vst::ParamID id) {
    auto text = plugin.valueToText(id, plugin.controller()->getParamNormalized(id));
    return text ? *text : "?";
}

std::string formatted(double value, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

TEST(PresetLoading, EveryFactoryPresetGivesExactlyItsTableSettings) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    for (const auto& p : qz::kFactoryPresets) {
        SCOPED_TRACE(p.name);
        auto plugin = e2e::createPlugin(module);
        ASSERT_TRUE(plugin);
        const auto read = qz::readVstPresetFile((presetFolder() / qz::factoryPresetFileName(p)).string(),
                                                vst3host::classIdText(module->findClass(kVstAudioEffectClass)->cid));
        ASSERT_TRUE(read.preset) << read.message;
        loadPreset(*plugin, *read.preset);

        // The processor now saves exactly the preset's record.
        EXPECT_EQ(e2e::stateBytes(plugin->component()), read.preset->componentState);

        // The controller holds the table's values, normalized by the
        // parameters' mappings, and shows them as the table writes them.
        const auto values = qz::presetValues(p);
        auto* c = plugin->controller();
        EXPECT_EQ(c->getParamNormalized(e2e::kAttack), values.attack);
        EXPECT_EQ(c->getParamNormalized(e2e::kRelease), values.release);
        EXPECT_EQ(c->getParamNormalized(e2e::kThreshold), values.threshold);
        EXPECT_EQ(c->getParamNormalized(e2e::kRatio), values.ratio);
        EXPECT_EQ(c->getParamNormalized(e2e::kOutputGain), values.outputGain);
        EXPECT_EQ(c->getParamNormalized(e2e::kSoftKnee), p.softKnee ? 1.0 : 0.0);
        EXPECT_EQ(c->getParamNormalized(e2e::kLookAhead), p.lookAhead ? 1.0 : 0.0);
        EXPECT_EQ(c->getParamNormalized(e2e::kBypass), p.bypass ? 1.0 : 0.0);
        EXPECT_EQ(shown(*plugin, e2e::kAttack), formatted(p.attackMs, 1));
        EXPECT_EQ(shown(*plugin, e2e::kRelease), formatted(p.releaseMs, 0));
        EXPECT_EQ(shown(*plugin, e2e::kThreshold), formatted(p.thresholdDb, 1));
        EXPECT_EQ(shown(*plugin, e2e::kRatio), formatted(p.ratio, 2));
        EXPECT_EQ(shown(*plugin, e2e::kOutputGain), formatted(p.outputGainDb, 1));
        EXPECT_EQ(shown(*plugin, e2e::kSoftKnee), p.softKnee ? "On" : "Off");
        EXPECT_EQ(shown(*plugin, e2e::kLookAhead), p.lookAhead ? "On" : "Off");
    }
}

// Peak of the last of 48 blocks of a loud steady tone (-6 dBFS RMS).
double settledPeak(e2e::Rig& rig, const qz::VstPreset* preset) {
    double peak = 0;
    for (int block = 0; block < 48; ++block) {
        if (preset && block == 4)
            loadPreset(*rig.plugin, *preset);
        rig.fillInput(512, [&](int, int i) { return 0.7 * std::sin(0.05 * (block * 512 + i)); });
        EXPECT_EQ(rig.runner->process(512), kResultOk);
        peak = 0;
        for (int i = 0; i < 512; ++i)
            peak = std::max(peak, std::abs(rig.output(0, i)));
    }
    return peak;
}

TEST(PresetLoading, PresetLoadedWhileProcessingTakesEffect) {
    const auto* squash = qz::findFactoryPreset("Parallel Squash");
    ASSERT_NE(squash, nullptr);
    const auto preset = qz::readVstPreset(qz::factoryPresetFile(*squash));
    ASSERT_TRUE(preset.preset);
    e2e::Rig plain, loaded;
    ASSERT_TRUE(plain.runner && loaded.runner);
    const double defaultPeak = settledPeak(plain, nullptr);
    const double presetPeak = settledPeak(loaded, &*preset.preset);
    EXPECT_EQ(e2e::stateBytes(loaded.component()), preset.preset->componentState);
    // A -6 dB tone: the defaults (-20 dB at 4:1) take 10.6 dB off; the
    // preset squashes it by 27 dB (-36 dB at 10:1) and blends 40 % of that
    // with 60 % of the dry tone (-4.2 dB), then adds 4 dB: about 10.4 dB
    // louder than the defaults.
    EXPECT_NEAR(20 * std::log10(presetPeak / defaultPeak), 10.4, 1.0);
}

// A preset written from whatever state the processor holds (values out of
// range, not-a-number, odd switch integers included) reads back as the same
// bytes, and loading it gives the processor that state again.
TEST(PresetLoading, PresetWrittenFromAnyStateReadsBackByteForByte) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    std::mt19937_64 random(2024);
    for (int round = 0; round < 40; ++round) {
        // Noise as an earlier release's 60 bytes: saved again with the added
        // settings at their defaults.
        std::vector<uint8_t> record(60);
        for (auto& b : record)
            b = static_cast<uint8_t>(random());
        const auto defaults = qz::stateRecordBytes(qz::ParameterValues{});
        record.insert(record.end(), defaults.begin() + 60, defaults.end());
        if (round % 2 == 0) { // plausible records too, not only noise
            qz::ParameterValues v;
            std::uniform_real_distribution<double> unit(-0.5, 1.5);
            v.attack = unit(random);
            v.release = round % 4 == 0 ? std::nan("") : unit(random);
            v.threshold = unit(random);
            v.ratio = unit(random);
            v.outputGain = unit(random);
            v.softKnee = static_cast<int32_t>(random() % 5) - 2;
            v.lookAhead = random() % 2;
            v.bypass = random() % 2;
            v.sidechain = random() % 2;
            v.mix = round % 6 == 0 ? std::nan("") : unit(random);
            record = qz::stateRecordBytes(v);
        }
        std::fill(record.begin(), record.begin() + 8, 0); // the writer writes the reserved word as 0
        // Switch integers come back as 0 or 1.
        for (size_t at : {52, 56}) {
            int32_t v = 0;
            std::memcpy(&v, record.data() + at, 4);
            v = v > 0 ? 1 : 0;
            std::memcpy(record.data() + at, &v, 4);
        }
        auto plugin = e2e::createPlugin(module);
        ASSERT_TRUE(plugin);
        ASSERT_EQ(plugin->component()->setState(e2e::streamOf(record)), kResultOk);
        const auto saved = e2e::stateBytes(plugin->component());
        ASSERT_EQ(saved, record) << round;

        qz::VstPreset preset;
        preset.classId = vst3host::classIdText(module->findClass(kVstAudioEffectClass)->cid);
        preset.componentState = saved;
        preset.metaInfo = qz::vstPresetMetaInfo("State " + std::to_string(round), "qz HV2R", "Fx|Dynamics");
        const auto file = qz::writeVstPreset(preset);
        const auto read = qz::readVstPreset(file, preset.classId);
        ASSERT_TRUE(read.preset) << read.message;
        EXPECT_EQ(qz::writeVstPreset(*read.preset), file);

        auto other = e2e::createPlugin(module);
        ASSERT_TRUE(other);
        loadPreset(*other, *read.preset);
        EXPECT_EQ(e2e::stateBytes(other->component()), saved) << round;
    }
}

TEST(PresetLoading, ShortComponentStateIsRefusedAndChangesNothing) {
    e2e::Rig rig({}, false);
    ASSERT_TRUE(rig.plugin);
    const auto before = e2e::stateBytes(rig.component());
    auto preset = qz::makeVstPreset(qz::presetValues(qz::kFactoryPresets[1]), "cut");
    preset.componentState.resize(59);
    const auto read = qz::readVstPreset(qz::writeVstPreset(preset));
    ASSERT_TRUE(read.preset); // a well-formed file; the plug-in judges the record
    EXPECT_EQ(rig.component()->setState(e2e::streamOf(read.preset->componentState)), kResultFalse);
    EXPECT_EQ(rig.plugin->controller()->setComponentState(e2e::streamOf(read.preset->componentState)), kResultFalse);
    EXPECT_EQ(e2e::stateBytes(rig.component()), before);
}

} // namespace
