// vst3-process on bad input: one line on stderr and a non-zero exit, never a
// crash. Cases that need a plug-in use the bundle the tool was built with and
// are skipped when it is not there.
#include "tool_testing.h"

#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tooltest;

namespace {

// Checks that a run failed cleanly. The process must have exited on its own with a non-zero code,
// and stderr must be exactly one line that starts with the tool's name and contains the expected
// fragment. The label names the case in every failure message.
void expectOneLineFailure(const Outcome& o, const std::string& fragment, const std::string& what)
{
    EXPECT_FALSE(o.signalled) << what << " crashed";
    EXPECT_NE(o.exitCode, 0) << what;
    // runTool leaves exitCode at -1 when the process did not exit normally, so this check
    // separates a real error exit from a run that never exited.
    EXPECT_NE(o.exitCode, -1) << what;
    // The test has to stop here on empty stderr. For an empty string, size() - 1 wraps to npos,
    // which is also what find returns, so the one-line check below would pass.
    ASSERT_FALSE(o.err.empty()) << what;
    // The first newline must be the last character. "vst3-process: no such file" followed by a
    // newline passes, "a", newline, "b", newline fails because its first newline is at index 1,
    // and a message with no trailing newline fails too.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << what << ": more than one line:\n" << o.err;
    // rfind with start position 0 can only match at index 0, so this is a starts-with test.
    EXPECT_EQ(o.err.rfind("vst3-process: ", 0), 0u) << what << ": " << o.err;
    EXPECT_NE(o.err.find(fragment), std::string::npos) << what << ": " << o.err;
}


} // namespace

TEST(Vst3ProcessErrors, BadCommandLinesAndFilesGiveOneLine)
{
    // These are a valid stereo input, a three-channel input and a .wav name holding only text, so
    // that each row fails for the one reason it names.
    const auto stereo = writeTone("stereo.wav", 2).string();
    const auto three = writeTone("three.wav", 3).string();
    const auto garbage = scratch() / "garbage.wav";
    std::ofstream(garbage) << "RIFF but not really";
    const auto out = (scratch() / "out.wav").string();

    struct Row {
        std::vector<std::string> args;
        std::string fragment;
    };
    // Each row pairs arguments with a fragment of the expected message. Most rows pass a real
    // input and output, so only the named option is wrong. For example, --plugin given the stereo
    // WAV gets as far as loading and fails there. The last row gives --key with --save-preset but
    // no audio files.
    const std::vector<Row> rows = {
        {{}, "need an input and an output file"},
        {{"--frobnicate", stereo, out}, "unknown option --frobnicate"},
        {{"--block", "0", stereo, out}, "--block needs a whole number"},
        {{"--block", "12x", stereo, out}, "--block needs a whole number"},
        {{"--block"}, "option --block needs a value"},
        {{stereo, out, "extra.wav"}, "too many file names"},
        {{(scratch() / "missing.wav").string(), out}, "no such file"},
        {{garbage.string(), out}, "cannot read"},
        {{three, out}, "has 3 channels; only mono and stereo"},
        {{stereo, (scratch() / "out.xyz").string()}, "cannot tell the output format"},
        {{stereo, out, "--plot", "picture.jpg"}, "--plot writes PNG"},
        {{"--plugin", (scratch() / "Nothing.vst3").string(), stereo, out}, "no such plug-in"},
        {{"--plugin", stereo, stereo, out}, "cannot load"},
        {{"--list", "--plugin", (scratch() / "Nothing.vst3").string()}, "no such plug-in"},
        {{"--out-dir"}, "option --out-dir needs a value"},
        {{"--out-dir", (scratch() / "batch").string()}, "--out-dir needs at least one input file"},
        {{"--out-dir", (scratch() / "batch").string(), "--jobs", "0", stereo}, "--jobs needs a whole number"},
        {{"--jobs", "2", stereo, out}, "--jobs goes with --out-dir"},
        {{"--out-dir", (scratch() / "batch").string(), "--plot", "p.png", stereo}, "--plot draws one file"},
        {{"--preset"}, "option --preset needs a value"},
        {{"--save-preset", ""}, "--save-preset needs a value"},
        {{"--key"}, "option --key needs a value"},
        {{"--key", "", stereo, out}, "--key needs a value"},
        {{"--key", stereo, "--save-preset", (scratch() / "k.vstpreset").string()}, "--key needs an input and an output file"},
    };
    for (const auto& row : rows) {
        // Builds the command line as text for the failure messages; an empty row gives just the
        // tool's name.
        std::string what = "vst3-process";
        for (const auto& a : row.args)
            what += " " + a;
        expectOneLineFailure(runTool(row.args), row.fragment, what);
    }
}

TEST(Vst3ProcessErrors, BadParametersGiveOneLine)
{
    if (!bundleBuilt())
        GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
    const auto stereo = writeTone("stereo.wav", 2).string();
    const auto out = (scratch() / "out.wav").string();
    struct Row {
        std::string assignment;
        std::string fragment;
    };
    const std::vector<Row> rows = {
        {"Loudness=3", "unknown parameter \"Loudness\""},
        {"Threshold=loud", "invalid value \"loud\" for \"Threshold\""},
        {"Threshold=", "no value given for \"Threshold\""},
        {"Soft Knee=maybe", "invalid value \"maybe\" for \"Soft Knee\" (use on or off)"},
        {"VuIn=0.5", "parameter \"VuIn\" is read-only"},
        {"Reduction=-3", "parameter \"Reduction\" is read-only"},
    };
    for (const auto& row : rows) {
        const auto o = runTool({"--plugin", QZ_BUNDLE_PATH, stereo, out, row.assignment});
        expectOneLineFailure(o, row.fragment, row.assignment);
    }
}

TEST(Vst3ProcessErrors, AcceptsTitlesInAnyCaseAndValuesWithUnits)
{
    if (!bundleBuilt())
        GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
    const auto mono = writeTone("mono.wav", 1).string();
    const auto out = (scratch() / "mono-out.wav").string();
    const auto o = runTool({"--plugin", QZ_BUNDLE_PATH, "--quiet", "--compensate-latency", mono, out,
                            "threshold=-30dB", "Look Ahead=on", "Ratio=8"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    SF_INFO in {}, result {};
    SNDFILE* a = sf_open(mono.c_str(), SFM_READ, &in);
    SNDFILE* b = sf_open(out.c_str(), SFM_READ, &result);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(result.channels, 1) << "mono in, mono out";
    EXPECT_EQ(result.frames, in.frames) << "compensated output keeps the input's length";
    sf_close(a);
    sf_close(b);
}
