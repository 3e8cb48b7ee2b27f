// The factory preset table and the files the build writes from it.
#include "presets/factorypresetfiles.h"
#include "presets/factorypresets.h"

#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The preset folder under test: the build's, or QZ_TEST_PRESET_DIR (an
// installed copy, for the package checks).
fs::path presetFolder() {
    // An unset or empty variable falls back to the build's folder, QZ_PRESETS_DIR.
    const char* installed = std::getenv("QZ_TEST_PRESET_DIR");
    return installed && *installed ? fs::path(installed) : fs::path(QZ_PRESETS_DIR);
}

std::vector<uint8_t> readAll(const fs::path& path) {
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which
    // then fails any comparison with real contents.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FactoryPresets, NamesAreUniqueAndSafeAsFileNamesEverywhere) {
    std::set<std::string> lower;
    for (const auto& p : qz::kFactoryPresets) {
        const std::string name = p.name;
        ASSERT_FALSE(name.empty());
        EXPECT_NE(name.front(), ' ') << name;
        EXPECT_NE(name.back(), ' ') << name;
        EXPECT_NE(name.back(), '.') << name;
        for (char c : name) {
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f) << name;
            EXPECT_EQ(std::string("/\\:*?\"<>|").find(c), std::string::npos) << name;
        }
        // Uniqueness is checked on the lower-case form, so two names that differ only in case
        // fail. findFactoryPreset must find each preset from that lower-case form.
        std::string l;
        for (char c : name)
            l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lower.insert(l).second) << "two presets named " << name;
        EXPECT_EQ(qz::findFactoryPreset(l), &p);
        EXPECT_NE(std::string(p.purpose), "");
    }
    EXPECT_EQ(qz::findFactoryPreset("no such preset"), nullptr);
}

// Every value lies inside its parameter's range and is one the editor can
// show exactly (no hidden digits behind the shown precision).
TEST(FactoryPresets, ValuesAreInsideTheRangesAndShownExactly) {
    for (const auto& p : qz::kFactoryPresets) {
        // The five plain values follow the order of parameter ids 0 to 4, so plain[id] pairs with
        // kParameterSet[id].
        const double plain[] = {p.attackMs, p.releaseMs, p.thresholdDb, p.ratio, p.outputGainDb};
        for (int id = 0; id < 5; ++id) {
            const auto& def = qz::kParameterSet[static_cast<size_t>(id)];
            EXPECT_GE(plain[id], def.min) << p.name << " " << id;
            EXPECT_LE(plain[id], def.max) << p.name << " " << id;
            // Rounding to def.precision decimals must give back the same value. With precision 1,
            // 12.5 passes (125 rounds to 125) but 12.55 would not.
            const double scale = std::pow(10.0, def.precision);
            EXPECT_EQ(std::round(plain[id] * scale) / scale, plain[id]) << p.name << " " << id;
            const double n = qz::toNormalized(def, plain[id]);
            // The tolerance is relative for magnitudes above 1 and an absolute 1e-9 below that.
            EXPECT_NEAR(qz::toPlain(def, n), plain[id], 1e-9 * std::max(1.0, std::abs(plain[id])));
        }
        EXPECT_FALSE(p.bypass) << p.name;
    }
}

TEST(FactoryPresets, BuildFolderHoldsExactlyTheTablesFiles) {
    const fs::path folder = presetFolder();
    std::set<std::string> found;
    // Only files ending in .vstpreset are counted; anything else in the folder is ignored.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".vstpreset")
            found.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const auto& p : qz::kFactoryPresets) {
        expected.insert(qz::factoryPresetFileName(p));
        // A missing file reads as empty and fails here as well as in the comparison of the name
        // sets.
        EXPECT_EQ(readAll(folder / qz::factoryPresetFileName(p)), qz::factoryPresetFile(p)) << p.name;
    }
    EXPECT_EQ(found, expected);
}

TEST(FactoryPresets, FilesCarryTheStateRecordAndTheMetaData) {
    for (const auto& p : qz::kFactoryPresets) {
        // The file is read against the processor's class id text, which it must carry.
        const auto read = qz::readVstPresetFile((presetFolder() / qz::factoryPresetFileName(p)).string(),
                                                qz::processorClassIdText());
        ASSERT_TRUE(read.preset) << p.name << ": " << read.message;
        EXPECT_EQ(read.preset->componentState, qz::stateRecordBytes(qz::presetValues(p)));
        // 76 bytes: the base record plus the extension.
        EXPECT_EQ(read.preset->componentState.size(), static_cast<size_t>(qz::kStateSize));
        EXPECT_FALSE(read.preset->controllerState) << "the controller keeps no state of its own";
        ASSERT_TRUE(read.preset->metaInfo);
        EXPECT_EQ(qz::vstPresetMetaAttribute(*read.preset->metaInfo, "Name"), p.name);
        EXPECT_EQ(qz::vstPresetMetaAttribute(*read.preset->metaInfo, "PlugInName"), "qz HV2R");
        EXPECT_EQ(qz::vstPresetMetaAttribute(*read.preset->metaInfo, "PlugInCategory"), "Fx|Dynamics");
        EXPECT_EQ(qz::vstPresetMetaAttribute(*read.preset->metaInfo, "MediaType"), "VstPreset");
    }
}

TEST(FactoryPresets, ClassIdIsTheProcessors) {
    // The fixed class id text that readVstPresetFile checks each preset file against.
    EXPECT_EQ(qz::processorClassIdText(), "5A8C3E217B4F4D929E16A0C341D7B58E");
}

} // namespace
