// vst3-process on several files at once (--out-dir, --jobs): every good file
// written as a single run would write it, one line per file, a summary, and a
// failing exit when any file failed.
#include "tool_testing.h"

#include <algorithm>
#include <sstream>

using namespace tooltest;

namespace {

// Splits on newlines with no empty entry after a final newline, and keeps a last line that has
// none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class ToolBatch : public ::testing::Test {
protected:
    // Skipped without the built bundle; otherwise writes four tones, their arguments varying with
    // i, and moves each into scratch/in, whose paths become the inputs.
    void SetUp() override
    {
        if (!bundleBuilt())
            GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
        fs::remove_all(scratch() / "in");
        fs::create_directories(scratch() / "in");
        for (int i = 0; i < 4; ++i) {
            const auto made = writeTone("tone" + std::to_string(i) + ".wav", 1 + i % 2, 24000 + 4800 * i, true);
            inputs.push_back((scratch() / "in" / made.filename()).string());
            fs::rename(made, inputs.back());
        }
    }
    std::vector<std::string> inputs;
    // Passed after the file names in every run, batch and single, so both use the same settings.
    const std::vector<std::string> settings = {"--preset", "Transient Tamer", "Threshold=-24"};
};

TEST_F(ToolBatch, EveryFileAsASingleRunWouldWriteIt)
{
    const auto dir = scratch() / "out-parallel";
    fs::remove_all(dir);
    // Three jobs at a time; each written file is compared below with a single run of the same
    // input.
    std::vector<std::string> args = {"--plugin", QZ_BUNDLE_PATH, "--jobs", "3", "--out-dir", dir.string()};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), settings.begin(), settings.end());
    auto o = runTool(args);
    ASSERT_EQ(o.exitCode, 0) << o.err;

    const auto out = lines(o.out);
    for (const auto& input : inputs) {
        const auto written = dir / fs::path(input).filename();
        const auto single = scratch() / ("single-" + fs::path(input).filename().string());
        // A single run with --quiet writing to an explicit output name, the reference for the
        // batch result.
        std::vector<std::string> one = {"--plugin", QZ_BUNDLE_PATH, "--quiet", input, single.string()};
        one.insert(one.end(), settings.begin(), settings.end());
        auto s = runTool(one);
        ASSERT_EQ(s.exitCode, 0) << s.err;
        const auto batch = samples(written);
        EXPECT_FALSE(batch.empty()) << input;
        EXPECT_EQ(batch, samples(single)) << input;
        // Exactly one progress line per input, in the form "] input -> output: ".
        EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                [&](const std::string& l) {
                                    return l.find("] " + input + " -> " + written.string() + ": ") != std::string::npos;
                                }),
                  1)
            << o.out;
    }
    // The summary must match exactly, including its spacing and the counts of written and failed
    // files.
    EXPECT_NE(o.out.find("done      4 of 4 files written to " + dir.string() + ", 0 failed"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("3 at a time"), std::string::npos) << o.out;
}

TEST_F(ToolBatch, FailedFilesAreReportedAndTheOthersStillWritten)
{
    const auto dir = scratch() / "out-failing";
    fs::remove_all(dir);
    const auto broken = (scratch() / "in" / "broken.wav").string();
    std::ofstream(broken) << "not audio at all";
    // A three-channel tone, which the tool refuses with a "has 3 channels" message.
    const auto three = writeTone("three.wav", 3);
    // An output left from an earlier run is not touched by a failure that
    // happens before writing.
    fs::create_directories(dir);
    // A stale output whose content must survive the failed run unchanged.
    std::ofstream(dir / "three.wav") << "an earlier result";
    // Good and bad files are interleaved, so the run must go on past a failure and still write the
    // later good input.
    std::vector<std::string> args = {"--plugin", QZ_BUNDLE_PATH, "--out-dir", dir.string(), inputs[0], broken,
                                     inputs[1], three.string()};
    auto o = runTool(args);
    // A failed file gives exit code 1 from a normal exit, not a process killed by a signal.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_FALSE(o.signalled);
    EXPECT_TRUE(fs::exists(dir / fs::path(inputs[0]).filename()));
    EXPECT_TRUE(fs::exists(dir / fs::path(inputs[1]).filename()));
    EXPECT_FALSE(fs::exists(dir / "broken.wav"));
    EXPECT_EQ(readText(dir / "three.wav"), "an earlier result");
    const auto err = lines(o.err);
    // Standard error holds exactly three lines: the two FAILED lines and the summary.
    ASSERT_EQ(err.size(), 3u) << o.err;
    EXPECT_EQ(std::count_if(err.begin(), err.end(), [](const std::string& l) { return l.find("] FAILED ") != std::string::npos; }), 2)
        << o.err;
    EXPECT_NE(o.err.find("FAILED " + broken + ": cannot read"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("has 3 channels"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("done      2 of 4 files written to " + dir.string() + ", 2 failed"), std::string::npos) << o.err;
}

TEST_F(ToolBatch, TwoInputsWithOneOutputNameAreRefusedBeforeAnyWork)
{
    const auto dir = scratch() / "out-clash";
    fs::remove_all(dir);
    fs::create_directories(scratch() / "other");
    // A copy with the same file name in another folder would land on the same output path, so the
    // whole run is refused before any file, even inputs[1], is written.
    const auto twin = (scratch() / "other" / fs::path(inputs[0]).filename()).string();
    fs::copy_file(inputs[0], twin, fs::copy_options::overwrite_existing);
    auto o = runTool({"--plugin", QZ_BUNDLE_PATH, "--out-dir", dir.string(), inputs[0], inputs[1], twin});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("would both be written to"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / fs::path(inputs[1]).filename()));
}

} // namespace
