// vst3-process with presets: factory presets by name, preset files, changes
// on top, --save-preset (also saved, reloaded and saved again), and preset
// files that are not what they claim.
#include "tool_testing.h"

#include "parameters/parameterset.h"
#include "presets/factorypresetfiles.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <optional>
#include <regex>

using namespace tooltest;

namespace {

class ToolPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bundleBuilt())
            GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
        // This is one second of stereo drums at 48000 Hz, rewritten before each case in the
        // process's scratch folder.
        input = writeTone("drums.wav", 2, 48000, true).string();
    }
    // There is no --compensate-latency here, so outputs are compared only with other runs made the
    // same way. A failing exit is reported but the Outcome is still returned.
    Outcome process(const std::string& output, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"--plugin", QZ_BUNDLE_PATH, "--quiet", input, output};
        args.insert(args.end(), extra.begin(), extra.end());
        auto o = runTool(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        return o;
    }
    std::string input;
};

TEST_F(ToolPresets, FactoryPresetByNameIsItsTableSettings)
{
    // findFactoryPreset returns nullptr for an unknown name, hence the assertion before p is
    // dereferenced.
    const auto* p = qz::findFactoryPreset("Podcast Voice");
    ASSERT_NE(p, nullptr);
    const auto a = (scratch() / "preset.wav").string();
    const auto b = (scratch() / "explicit.wav").string();
    // The name is given in mixed case, so this run also checks that preset names are matched
    // without regard to case.
    process(a, {"--preset", "podcast VOICE"});
    // Each table field is spelled out as an assignment; std::to_string prints six decimals, e.g. a
    // ratio of 4 becomes "Ratio=4.000000".
    process(b, {"Attack=" + std::to_string(p->attackMs), "Release=" + std::to_string(p->releaseMs),
                "Threshold=" + std::to_string(p->thresholdDb), "Ratio=" + std::to_string(p->ratio),
                "Output Gain=" + std::to_string(p->outputGainDb), std::string("Soft Knee=") + (p->softKnee ? "on" : "off"),
                std::string("Look Ahead=") + (p->lookAhead ? "on" : "off")});
    const auto withPreset = samples(a);
    ASSERT_FALSE(withPreset.empty());
    // The preset by name and the spelled-out settings must give the very same samples.
    EXPECT_EQ(withPreset, samples(b));
    EXPECT_NE(withPreset, samples(input)) << "the preset must change the signal";
}

TEST_F(ToolPresets, SettingsAfterThePresetChangeIt)
{
    const auto a = (scratch() / "changed.wav").string();
    const auto b = (scratch() / "same-explicit.wav").string();
    const auto c = (scratch() / "unchanged.wav").string();
    // The preset comes first, then Ratio and Attack override two of its values.
    process(a, {"--preset", "Drum Bus Punch", "Ratio=8", "Attack=2"});
    // These are the two overrides plus the values this test expects Drum Bus Punch to hold for the
    // rest, so the outputs match only if the later assignments replace the preset's.
    process(b, {"Attack=2", "Release=120", "Threshold=-20", "Ratio=8", "Output Gain=2"});
    process(c, {"--preset", "Drum Bus Punch"});
    EXPECT_EQ(samples(a), samples(b));
    // Without the overrides the preset must sound different, which shows the overrides took
    // effect.
    EXPECT_NE(samples(a), samples(c));
}

TEST_F(ToolPresets, SavedPresetReproducesTheFactoryFileAndTheSound)
{
    const auto* p = qz::findFactoryPreset("Vocal Leveler");
    ASSERT_NE(p, nullptr);
    // The preset is named after the file: the same name gives the same bytes.
    const auto same = scratch() / "Vocal Leveler.vstpreset";
    // There are no audio files here: --save-preset alone writes the preset without processing
    // anything.
    auto o = runTool({"--plugin", QZ_BUNDLE_PATH, "--preset", "Vocal Leveler", "--save-preset", same.string()});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // readText returns the file's bytes as a string; they are copied into a byte vector for the
    // comparison.
    const auto bytes = readText(same);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), qz::factoryPresetFile(*p));

    // Changed, saved while processing, then loaded from the file.
    const auto mine = (scratch() / "mine.vstpreset").string();
    const auto a = (scratch() / "saved-run.wav").string();
    const auto b = (scratch() / "loaded-run.wav").string();
    // The preset, two changes and --save-preset go in one run, so file a is written with the
    // changed settings it was processed with.
    process(a, {"--preset", "Vocal Leveler", "Threshold=-30", "Look Ahead=on", "--save-preset", mine});
    process(b, {"--preset", mine});
    // Loading the saved file must reproduce the saved run sample for sample.
    EXPECT_EQ(samples(a), samples(b));
    const auto read = qz::readVstPresetFile(mine, qz::processorClassIdText());
    ASSERT_TRUE(read.preset) << read.message;
    // The preset's Name comes from the file name without extension: "mine.vstpreset" gives "mine".
    EXPECT_EQ(qz::vstPresetMetaAttribute(*read.preset->metaInfo, "Name"), "mine");
    // The expected record is the factory values with the run's two changes; the test expects
    // Threshold=-30 to be stored as 0.25.
    auto values = qz::presetValues(*p);
    values.threshold = 0.25;
    values.lookAhead = true;
    EXPECT_EQ(read.preset->componentState, qz::stateRecordBytes(values));
}

// The settings a preset file holds, read from its state record.
std::optional<qz::ParameterValues> presetSettings(const fs::path& path)
{
    const auto read = qz::readVstPresetFile(path.string(), qz::processorClassIdText());
    // The EXPECT reports a read failure with its message before nullopt is returned.
    EXPECT_TRUE(read.preset) << path << ": " << read.message;
    if (!read.preset)
        return std::nullopt;
    // The component bytes are copied into a stream because readState reads from an IBStream;
    // const_cast is needed because write takes a non-const pointer.
    Steinberg::MemoryStream stream;
    const auto& record = read.preset->componentState;
    stream.write(const_cast<uint8_t*>(record.data()), static_cast<Steinberg::int32>(record.size()), nullptr);
    // Writing leaves the stream's position at the end, so it is rewound before readState reads
    // from the start.
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    qz::ParameterValues values;
    // A record that readState rejects gives nullopt, like an unreadable file.
    if (values.readState(&stream) != Steinberg::kResultOk)
        return std::nullopt;
    return values;
}

// Every writable setting away from its default, with Bypass on and off:
// saved, loaded into a new run and saved again. The loaded settings are the
// ones given (switches exactly, the rest within 1e-12 of their range: the
// record keeps doubles) and the second file is the first byte for byte.
TEST_F(ToolPresets, SavedPresetReloadsExactlyAndSavesTheSameBytes)
{
    // Each setting holds the parameter id, the text given to the tool and the plain value expected
    // back after loading.
    struct Setting {
        qz::ParamId id;
        std::string assignment;
        double plain;
    };
    // Both Bypass states are run, because a single value could match its default and go untested.
    for (const bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "Bypass on" : "Bypass off");
        const std::vector<Setting> settings = {
            {qz::kAttack, "Attack=12.3", 12.3},
            {qz::kRelease, "Release=1234", 1234.0},
            {qz::kThreshold, "Threshold=-31.7", -31.7},
            {qz::kRatio, "Ratio=7.25", 7.25},
            {qz::kOutputGain, "Output Gain=4.6", 4.6},
            {qz::kSoftKnee, "Soft Knee=on", 1.0},
            {qz::kLookAhead, "Look Ahead=on", 1.0},
            {qz::kSidechain, "Sidechain=External", 1.0},
            {qz::kMix, "Mix=37.5", 37.5},
            {qz::kBypass, bypass ? "Bypass=on" : "Bypass=off", bypass ? 1.0 : 0.0},
        };
        // The save command has no audio files, so only the preset is written.
        std::vector<std::string> save = {"--plugin", QZ_BUNDLE_PATH, "--save-preset"};
        // Every writable parameter, each away from its default but Bypass.
        for (const auto& definition : qz::kParameterSet) {
            // Read-only parameters are skipped because the tool refuses assignments to them.
            if (definition.flags & qz::ParamFlags::kIsReadOnly)
                continue;
            const auto s = std::find_if(settings.begin(), settings.end(),
                                        [&](const Setting& s) { return s.id == definition.id; });
            // A writable parameter with no row fails here, so a new parameter must be added to the
            // table.
            ASSERT_NE(s, settings.end()) << "no setting for parameter " << definition.id;
            // Bypass is exempt because it takes both values across the loop; every other value
            // must differ from its default.
            EXPECT_TRUE(s->id == qz::kBypass || s->plain != definition.defaultPlain) << s->assignment;
        }
        // The same file name in two folders: the preset is named after it.
        const auto first = scratch() / "first" / "Round Trip.vstpreset";
        const auto second = scratch() / "second" / "Round Trip.vstpreset";
        // Both folders must exist before the tool can write into them.
        fs::create_directories(first.parent_path());
        fs::create_directories(second.parent_path());
        save.push_back(first.string());
        for (const auto& s : settings)
            save.push_back(s.assignment);
        auto o = runTool(save);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        // The second run loads the first file and saves it again unchanged; its file name is the
        // same, so the Name stored in both files matches.
        o = runTool({"--plugin", QZ_BUNDLE_PATH, "--preset", first.string(), "--save-preset", second.string()});
        ASSERT_EQ(o.exitCode, 0) << o.err;

        const auto loaded = presetSettings(second);
        ASSERT_TRUE(loaded);
        for (const auto& s : settings) {
            // kParameterSet is indexed by the parameter id, so s.id picks that parameter's
            // definition.
            const auto& definition = qz::kParameterSet[s.id];
            // The normalized value from the record is converted back to plain units with the
            // definition's range.
            const double got = qz::toPlain(definition, loaded->normalized(s.id));
            // Toggles must come back exactly. Others may differ by 1e-12 times their range; a
            // range of 1000 allows 1e-9.
            if (definition.kind == qz::ParamKind::Toggle)
                EXPECT_EQ(got, s.plain) << s.assignment;
            else
                EXPECT_NEAR(got, s.plain, 1e-12 * (definition.max - definition.min)) << s.assignment;
        }
        const auto bytes = readText(first);
        EXPECT_FALSE(bytes.empty());
        // The first save must match the second byte for byte, so loading and saving again changes
        // nothing in the file.
        EXPECT_TRUE(bytes == readText(second)) << "the second save differs from the first";
    }
}

TEST_F(ToolPresets, ListShowsTheFactoryPresets)
{
    auto o = runTool({"--plugin", QZ_BUNDLE_PATH, "--list"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_NE(o.out.find("factory presets (--preset NAME):"), std::string::npos) << o.out;
    // Each preset's name must appear indented by two spaces and followed by a space, and its
    // purpose text must appear somewhere in the output.
    for (const auto& p : qz::kFactoryPresets) {
        EXPECT_NE(o.out.find(std::string("  ") + p.name + " "), std::string::npos) << p.name;
        EXPECT_NE(o.out.find(p.purpose), std::string::npos) << p.name;
    }
}

TEST_F(ToolPresets, MetersShowTheLevelBesideTheReading)
{
    // Without --quiet the tool prints meter readings on stdout, which this test parses.
    auto o = runTool({"--plugin", QZ_BUNDLE_PATH, input, (scratch() / "meters.wav").string()});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // "VuIn -26.4 dB (0.5600)": the level is 60 x (reading - 1).
    const std::regex line(R"(VuIn (-?[0-9]+\.[0-9]|-inf) dB \(([01]\.[0-9]{4})\)  VuOut (-?[0-9]+\.[0-9]|-inf) dB \(([01]\.[0-9]{4})\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.out, m, line)) << o.out;
    // Groups 1 and 2 are VuIn's level and reading; VuOut's groups are not checked.
    const double level = std::stod(m[1]);
    const double reading = std::stod(m[2]);
    // The level is rounded to 0.1 dB (error up to 0.05) and the reading to 0.0001 (error up to
    // 0.00005, times 60 is 0.003). For example, a reading of 0.5600 gives 60 × (0.56 - 1) = -26.4.
    EXPECT_NEAR(level, 60.0 * (reading - 1.0), 0.051 + 60 * 0.00005);
    // Reduction is in dB itself (the gain applied, "-6.2 dB"), no level
    // reading beside it; the drums are compressed by a few dB.
    const std::regex reduction(R"(Reduction (-?[0-9]+\.[0-9]) dB\n)");
    std::vector<double> readings;
    // Every Reduction line in the output is collected, not just the first.
    for (auto it = std::sregex_iterator(o.out.begin(), o.out.end(), reduction); it != std::sregex_iterator(); ++it)
        readings.push_back(std::stod((*it)[1]));
    ASSERT_FALSE(readings.empty()) << o.out;
    // The deepest reduction must go below -1 dB.
    EXPECT_LT(*std::min_element(readings.begin(), readings.end()), -1.0) << o.out;
}

TEST_F(ToolPresets, BadPresetsGiveOneClearLine)
{
    // The bytes of the first factory preset serve as a valid file that the bad cases below alter.
    const auto valid = qz::factoryPresetFile(qz::kFactoryPresets[0]);
    // The bytes are written in binary mode, so they reach the file unchanged.
    auto file = [](const std::string& name, std::vector<uint8_t> bytes) {
        const auto path = scratch() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    auto foreign = valid;
    // In the .vstpreset layout, bytes 8 to 39 hold the class ID as text after 'VST3' and a 4-byte
    // version, so changing byte 8 alters the class ID.
    foreign[8] = '0';
    // The preset is built from default values, then its component state is cut to 20 bytes, so the
    // file's structure is sound but the plug-in must refuse the record.
    auto shortComp = qz::makeVstPreset(qz::ParameterValues {}, "short");
    shortComp.componentState.resize(20);
    struct Row {
        std::string preset;
        std::string fragment;
    };
    // Each row reaches a different stage: the factory name lookup, opening the file, header
    // length, magic bytes, class ID, truncated data and the processor state.
    const std::vector<Row> rows = {
        {"Loudest Possible", "no factory preset named \"Loudest Possible\" (factory presets: Transparent Start, "},
        {(scratch() / "missing.vstpreset").string(), "cannot open"},
        {file("text.vstpreset", {'h', 'e', 'l', 'l', 'o'}), "fewer than a preset's 48-byte header"},
        {file("riff.vstpreset", std::vector<uint8_t>(64, 'R')), "does not start with 'VST3'"},
        {file("foreign.vstpreset", foreign), "belongs to another plug-in"},
        {file("cut.vstpreset", std::vector<uint8_t>(valid.begin(), valid.end() - 7)), "cut short"},
        {file("short.vstpreset", qz::writeVstPreset(shortComp)), "refused the preset's processor state (20 bytes)"},
    };
    for (const auto& row : rows) {
        auto o = runTool({"--plugin", QZ_BUNDLE_PATH, "--preset", row.preset, input, (scratch() / "x.wav").string()});
        EXPECT_FALSE(o.signalled) << row.preset;
        // The exit code must be exactly 1, not just non-zero.
        EXPECT_EQ(o.exitCode, 1) << row.preset;
        // There is no prefix check here, only that stderr is a single line ending in a newline.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << row.preset << ":\n" << o.err;
        EXPECT_NE(o.err.find(row.fragment), std::string::npos) << row.preset << ": " << o.err;
    }
}

} // namespace
