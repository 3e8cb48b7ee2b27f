// vst3-process with mono files and with a sidechain key (--key): a mono file
// runs the plug-in's mono arrangement and sounds as one channel of the
// stereo run; a loud key ducks a quiet input when Sidechain is External
// (through the preset, the option or the parameter) and changes nothing when
// it is Internal; keys of another length are padded or cut; bad keys are
// refused with one line.
#include "tool_testing.h"

#include <algorithm>
#include <cmath>

using namespace tooltest;

namespace {

// The rate matches the 48000 Hz that writeTone and writeSignal write by default, and kFrames is
// two seconds of it.
constexpr int kRate = 48000;
constexpr int kFrames = 2 * kRate;
constexpr double kPi = 3.14159265358979323846;

// This is a 220 Hz sine at 0.01, the same on every channel; the channel argument is ignored so it
// fits the writeSignal callback.
double quiet(int i, int) { return 0.01 * std::sin(2 * kPi * 220.0 * i / kRate); }
// This is a 100 Hz sine whose channels differ, 0.8 on channel 0 and -0.7 on the others, so a
// stereo key is not two copies of one channel.
double loud(int i, int c) { return (c == 0 ? 0.8 : -0.7) * std::sin(2 * kPi * 100.0 * i / kRate); }

// RMS of channel 0 over frames [from, to).
double rms(const std::vector<float>& interleaved, int channels, int from, int to)
{
    // Only channel 0 is read, at index i * channels. With two channels and [24000, 96000), it sums
    // the even indices 48000 to 191998. The range must not be empty or the division is by zero.
    double sum = 0.0;
    for (int i = from; i < to; ++i) {
        const double v = interleaved[static_cast<size_t>(i * channels)];
        sum += v * v;
    }
    return std::sqrt(sum / (to - from));
}

// Takes every channels-th sample starting at index 0, giving the first channel of an interleaved
// buffer; with 2 channels, indices 0, 2, 4 and so on.
std::vector<float> channel0(const std::vector<float>& interleaved, int channels)
{
    std::vector<float> out;
    for (size_t i = 0; i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(interleaved[i]);
    return out;
}

class ToolKey : public ::testing::Test {
protected:
    // Every case here runs the plug-in, so the whole fixture is skipped when the bundle is
    // missing.
    void SetUp() override
    {
        if (!bundleBuilt())
            GTEST_SKIP() << "no bundle at " << QZ_BUNDLE_PATH;
    }
    // Runs the tool and returns the output's samples (empty on failure).
    std::vector<float> process(const fs::path& input, const std::string& output, std::vector<std::string> extra)
    {
        // --compensate-latency is what lets the output be checked for the input's length below and
        // compared sample by sample with other runs.
        std::vector<std::string> args = {"--plugin", QZ_BUNDLE_PATH, "--quiet", "--compensate-latency",
                                         input.string(), (scratch() / output).string()};
        // The extra arguments go after the two file names, so parameter assignments and options
        // follow the files on the command line.
        args.insert(args.end(), extra.begin(), extra.end());
        const auto o = runTool(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        // An empty vector signals failure to callers, which stop on it with ASSERT_FALSE(empty()).
        if (o.exitCode != 0)
            return {};
        // shape returns {channels, frames}, and {0, 0} if the output cannot be opened.
        const auto [channels, frames] = shape(scratch() / output);
        EXPECT_EQ(channels, shape(input).first) << output << ": the output has the input's channels";
        EXPECT_EQ(frames, shape(input).second) << output << ": the output has the input's length";
        return samples(scratch() / output);
    }
};

TEST_F(ToolKey, MonoFileSoundsAsOneChannelOfTheStereoRun)
{
    // writeTone writes the same value to every channel, so the mono file equals each channel of
    // the stereo file; frames = kRate gives one second of drums.
    const auto mono = writeTone("drums-mono.wav", 1, kRate, true);
    const auto stereo = writeTone("drums-stereo.wav", 2, kRate, true);
    const auto monoKey = writeSignal("key-mono.wav", 1, kRate, loud);
    // The first row uses the defaults. The others cover parameters, a factory preset, 64-bit
    // processing, an odd block size of 37 and a mono key. The same extra arguments go to both
    // runs.
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"Threshold=-30", "Ratio=8", "Soft Knee=on", "Look Ahead=on"},
        {"--preset", "Parallel Squash"},
        {"--double", "Attack=1", "Release=60", "Threshold=-35"},
        {"--block", "37", "Threshold=-30"},
        {"--key", monoKey.string(), "Threshold=-30", "Ratio=8"},
    };
    for (const auto& extra : settings) {
        std::string what = "settings:";
        for (const auto& s : extra)
            what += " " + s;
        SCOPED_TRACE(what);
        const auto fromMono = process(mono, "mono-out.wav", extra);
        const auto fromStereo = process(stereo, "stereo-out.wav", extra);
        ASSERT_FALSE(fromMono.empty());
        ASSERT_FALSE(fromStereo.empty());
        // Exact equality: the mono run must match channel 0 of the stereo run bit for bit, not
        // just closely.
        EXPECT_EQ(fromMono, channel0(fromStereo, 2));
        // Even the empty, default row must alter the signal, or the equality above could hold with
        // the plug-in doing nothing.
        EXPECT_NE(fromMono, samples(mono)) << "the settings must change the signal";
    }
}

TEST_F(ToolKey, LoudKeyDucksAQuietInputOnlyWhenExternal)
{
    const auto stereo = writeSignal("quiet-stereo.wav", 2, kFrames, quiet);
    const auto mono = writeSignal("quiet-mono.wav", 1, kFrames, quiet);
    const auto key = writeSignal("key-stereo.wav", 2, kFrames, loud).string();
    const auto monoKey = writeSignal("key-mono.wav", 1, kFrames, loud).string();
    // The long key is twice the input's length and the short key is 12000 frames (0.25 s). This
    // tests both cutting and padding.
    const auto longKey = writeSignal("key-long.wav", 2, 2 * kFrames, loud).string();
    // Loud for the first quarter second, then nothing: padding after it.
    const auto shortKey = writeSignal("key-short.wav", 2, kRate / 4, loud).string();

    // "plain" sets no Sidechain value, so in those rows External comes from --key or from an
    // explicit parameter.
    const std::vector<std::string> preset = {"--preset", "Sidechain Duck"};
    const std::vector<std::string> plain = {"Threshold=-30", "Ratio=8", "Release=100"};
    // Takes a by value, so the caller's vector is left unchanged and a new concatenation is
    // returned.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Ducked compares levels, AsWithoutKey demands identical samples, and DuckedThenRecovered
    // checks a loud window and a later quiet one.
    enum class Expect { Ducked, AsWithoutKey, DuckedThenRecovered };
    struct Row {
        std::string what;
        fs::path input;
        std::vector<std::string> settings; // the run without key uses these too
        std::vector<std::string> keyArgs;
        Expect expect;
    };
    const std::vector<Row> rows = {
        {"External through the preset", stereo, preset, {"--key", key}, Expect::Ducked},
        {"External through the option, mono key", stereo, plain, {"--key", monoKey}, Expect::Ducked},
        {"External as a parameter", stereo, plain, {"--key", key, "Sidechain=External"}, Expect::Ducked},
        {"64-bit samples", stereo, with({"--double"}, plain), {"--key", key}, Expect::Ducked},
        {"a key longer than the input is cut", stereo, plain, {"--key", longKey}, Expect::Ducked},
        {"mono input, stereo key", mono, plain, {"--key", key}, Expect::Ducked},
        {"mono input, mono key", mono, preset, {"--key", monoKey}, Expect::Ducked},
        {"Internal as a parameter", stereo, plain, {"--key", key, "Sidechain=Internal"}, Expect::AsWithoutKey},
        {"Internal after the preset", stereo, preset, {"Sidechain=off", "--key", key}, Expect::AsWithoutKey},
        {"a shorter key is padded with silence", stereo, plain, {"--key", shortKey}, Expect::DuckedThenRecovered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The channel count comes from the input, so rms strides correctly over mono and stereo
        // outputs alike.
        const int channels = shape(row.input).first;
        const auto without = process(row.input, "without-key.wav", row.settings);
        const auto keyed = process(row.input, "keyed.wav", with(row.settings, row.keyArgs));
        ASSERT_FALSE(without.empty());
        ASSERT_FALSE(keyed.empty());
        // The quiet input alone stays under the threshold.
        EXPECT_NEAR(rms(without, channels, kRate / 2, kFrames), rms(samples(row.input), channels, kRate / 2, kFrames),
                    0.1 * rms(samples(row.input), channels, kRate / 2, kFrames));
        switch (row.expect) {
        case Expect::Ducked:
            // Over [24000, 96000), from half a second to the end, channel 0 of the keyed run must
            // be under 30% of the unkeyed run's RMS.
            EXPECT_LT(rms(keyed, channels, kRate / 2, kFrames), 0.3 * rms(without, channels, kRate / 2, kFrames));
            break;
        case Expect::AsWithoutKey:
            // An Internal sidechain must ignore the key entirely, so the samples must match
            // exactly rather than within a tolerance.
            EXPECT_EQ(keyed, without);
            break;
        case Expect::DuckedThenRecovered:
            // The key is loud over frames 0 to 12000. The window [6000, 12000) must be ducked, and
            // [48000, 96000), starting 0.75 s after the key falls silent, must be within 2% of the
            // unkeyed run.
            EXPECT_LT(rms(keyed, channels, kRate / 8, kRate / 4), 0.3 * rms(without, channels, kRate / 8, kRate / 4));
            EXPECT_NEAR(rms(keyed, channels, kRate, kFrames), rms(without, channels, kRate, kFrames),
                        0.02 * rms(without, channels, kRate, kFrames));
            break;
        }
    }
}

// With --compensate-latency the plug-in's latency is flushed after the
// input: a longer key sounds on there, and only the output's last latency's
// worth of samples can show it. A key that starts just before the input ends
// ducks those samples; cut at the input's end, it leaves them alone.
TEST_F(ToolKey, LongerKeySoundsThroughTheFlushedLatency)
{
    const auto input = writeSignal("quiet-stereo.wav", 2, kRate, quiet);
    // The onset is frame 47900, only 100 frames before the one-second input ends.
    const int onset = kRate - 100;
    auto lateKey = [&](int i, int c) { return i < onset ? 0.0 : loud(i, c); };
    // Both keys share the same late onset; the long one runs to 2 s, and the cut one ends with the
    // input at 1 s.
    const auto longKey = writeSignal("key-late-long.wav", 2, 2 * kRate, lateKey).string();
    const auto cutKey = writeSignal("key-late-cut.wav", 2, kRate, lateKey).string();
    const auto withLong = process(input, "late-long.wav", {"--preset", "Sidechain Duck", "--key", longKey});
    const auto withCut = process(input, "late-cut.wav", {"--preset", "Sidechain Duck", "--key", cutKey});
    ASSERT_EQ(withLong.size(), withCut.size());
    // This is 48000 frames times 2 channels interleaved, so the outputs have exactly the input's
    // length.
    ASSERT_EQ(withLong.size(), static_cast<size_t>(2 * kRate));
    // The look-ahead's 5 ms (240 samples) before the end are all that differ.
    const auto tail = static_cast<std::ptrdiff_t>(2 * (kRate - 240));
    // The first 47760 frames (95520 interleaved samples) must be identical, since before them the
    // two keys hold the same samples.
    EXPECT_TRUE(std::equal(withLong.begin(), withLong.begin() + tail, withCut.begin()));
    // Over the last 50 frames [47950, 48000), the long key's extra samples must pull channel 0
    // under 90% of the cut key's RMS.
    EXPECT_LT(rms(withLong, 2, kRate - 50, kRate), 0.9 * rms(withCut, 2, kRate - 50, kRate));
}

TEST_F(ToolKey, BadKeysAreRefusedWithOneLine)
{
    // The input is 4800 frames (0.1 s), and each bad key below is written at that length.
    const auto input = writeSignal("quiet-stereo.wav", 2, kRate / 10, quiet).string();
    const auto out = (scratch() / "refused.wav").string();
    const auto otherRate = writeSignal("key-44k.wav", 2, kRate / 10, loud, 44100).string();
    const auto threeChannels = writeSignal("key-3ch.wav", 3, kRate / 10, loud).string();
    const auto garbage = scratch() / "key-garbage.wav";
    std::ofstream(garbage) << "RIFF but not really";
    struct Row {
        std::vector<std::string> args;
        std::string fragment;
    };
    // The last row runs in batch mode, where the expected text is only "FAILED" instead of a
    // one-line message.
    const std::vector<Row> rows = {
        {{"--key", (scratch() / "no-key.wav").string()}, "--key: no such file: "},
        {{"--key", otherRate}, "is at 44100 Hz and the input at 48000 Hz; the key must have the input's sample rate"},
        {{"--key", threeChannels}, "has 3 channels; only mono and stereo keys are supported"},
        {{"--key", garbage.string()}, "--key: cannot read"},
        {{"--key", otherRate, "--out-dir", (scratch() / "keyed-batch").string()}, "FAILED"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"--plugin", QZ_BUNDLE_PATH, "--quiet"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        // The input always comes after the row's arguments; an output file name is added only
        // outside batch mode.
        args.push_back(input);
        const bool batch = std::find(row.args.begin(), row.args.end(), "--out-dir") != row.args.end();
        if (!batch)
            args.push_back(out);
        // Removing any earlier output makes the existence check at the end reflect only this run.
        fs::remove(out);
        const auto o = runTool(args);
        EXPECT_FALSE(o.signalled) << row.fragment;
        EXPECT_EQ(o.exitCode, 1) << row.fragment;
        EXPECT_NE(o.err.find(row.fragment), std::string::npos) << o.err;
        // Batch runs skip the one-line and prefix checks; their stderr only has to contain
        // "FAILED".
        if (!batch) {
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "more than one line:\n" << o.err;
            EXPECT_EQ(o.err.rfind("vst3-process: ", 0), 0u) << o.err;
        }
        EXPECT_FALSE(fs::exists(out)) << "no output written for " << row.fragment;
    }
}

} // namespace
