// Running vst3-process from a test: its exit, stdout and stderr, and small
// audio files to feed it.
#pragma once

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    bool signalled = false;
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& s)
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
inline fs::path scratch()
{
    auto dir = fs::temp_directory_path() / ("vst3process_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Outcome runTool(const std::vector<std::string>& args)
{
    const fs::path outFile = scratch() / "stdout.txt";
    const fs::path errFile = scratch() / "stderr.txt";
    std::string command = quoted(VST3_PROCESS_PATH);
    for (const auto& a : args)
        command += " " + quoted(a);
    command += " >" + quoted(outFile.string()) + " 2>" + quoted(errFile.string());
    const int status = std::system(command.c_str());
    Outcome o;
    if (WIFEXITED(status))
        o.exitCode = WEXITSTATUS(status);
    o.signalled = WIFSIGNALED(status);
    o.out = readText(outFile);
    o.err = readText(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return o;
}

// A steady tone (frames of 0.25 on every channel), or with drums: a burst
// every 0.25 s over a quiet tone, so compressors have work to do.
inline fs::path writeTone(const std::string& name, int channels, int frames = 4800, bool drums = false)
{
    const auto path = scratch() / name;
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames * channels), 0.25f);
    if (drums)
        for (int i = 0; i < frames; ++i) {
            const int t = i % 12000;
            const double v = 0.05 * std::sin(0.03 * i) + (t < 2400 ? 0.9 * std::exp(-t / 600.0) * std::sin(0.2 * t) : 0.0);
            for (int c = 0; c < channels; ++c)
                data[static_cast<size_t>(i * channels + c)] = static_cast<float>(v);
        }
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

// A float WAV whose sample at (frame, channel) is signal(frame, channel).
template <class Signal>
fs::path writeSignal(const std::string& name, int channels, int frames, Signal signal, int rate = 48000)
{
    const auto path = scratch() / name;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] = static_cast<float>(signal(i, c));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

// The samples of an audio file, interleaved (file bytes differ between runs:
// libsndfile dates its PEAK chunk).
inline std::vector<float> samples(const fs::path& path)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return {};
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    return data;
}

// Channels and frames of an audio file (0 and 0 when it cannot be read).
inline std::pair<int, long long> shape(const fs::path& path)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {0, 0};
    sf_close(f);
    return {info.channels, static_cast<long long>(info.frames)};
}

inline bool bundleBuilt()
{
    return fs::is_directory(QZ_BUNDLE_PATH);
}

} // namespace tooltest
