// vst3-process on bad input: one line on stderr and a non-zero exit, never a
// crash. Cases that need a plug-in use the bundle the tool was built with and
// are skipped when it is not there.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    bool signalled = false;
    std::string err;
};

std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// One folder per test process: CTest runs the cases in parallel.
fs::path scratch()
{
    auto dir = fs::temp_directory_path() / ("vst3process_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

Outcome runTool(const std::vector<std::string>& args)
{
    const fs::path errFile = scratch() / "stderr.txt";
    std::string command = quoted(VST3_PROCESS_PATH);
    for (const auto& a : args)
        command += " " + quoted(a);
    command += " >/dev/null 2>" + quoted(errFile.string());
    const int status = std::system(command.c_str());
    Outcome o;
    if (WIFEXITED(status))
        o.exitCode = WEXITSTATUS(status);
    o.signalled = WIFSIGNALED(status);
    std::ifstream in(errFile);
    o.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    return o;
}

fs::path writeTone(const std::string& name, int channels, int frames = 4800)
{
    const auto path = scratch() / name;
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames * channels), 0.25f);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

void expectOneLineFailure(const Outcome& o, const std::string& fragment, const std::string& what)
{
    EXPECT_FALSE(o.signalled) << what << " crashed";
    EXPECT_NE(o.exitCode, 0) << what;
    EXPECT_NE(o.exitCode, -1) << what;
    ASSERT_FALSE(o.err.empty()) << what;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << what << ": more than one line:\n" << o.err;
    EXPECT_EQ(o.err.rfind("vst3-process: ", 0), 0u) << what << ": " << o.err;
    EXPECT_NE(o.err.find(fragment), std::string::npos) << what << ": " << o.err;
}

bool bundleBuilt()
{
    return fs::is_directory(QZ_BUNDLE_PATH);
}

} // namespace

TEST(Vst3ProcessErrors, BadCommandLinesAndFilesGiveOneLine)
{
    const auto stereo = writeTone("stereo.wav", 2).string();
    const auto three = writeTone("three.wav", 3).string();
    const auto garbage = scratch() / "garbage.wav";
    std::ofstream(garbage) << "RIFF but not really";
    const auto out = (scratch() / "out.wav").string();

    struct Row {
        std::vector<std::string> args;
        std::string fragment;
    };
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
    };
    for (const auto& row : rows) {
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
