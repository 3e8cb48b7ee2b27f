/*
 * Runs one audio file through a plug-in instance block by block and writes the result. Along the
 * way it collects input and output level tracks, the latency, an optional gain-reduction reading
 * over time, and progress output. processFile starts a ProcessRunner with the file's sample rate
 * and channel layout, and it retries a mono file as stereo when the plug-in refuses mono. Each
 * block is then read, copied into the runner's 32- or 64-bit input and key buffers, processed,
 * trimmed of latency, and written. openKey checks a key reader's channels and rate against the
 * input; processFile does not check them again.
 */
#include "file_processing.h"

#include "meter_report.h"
#include "settings_priming.h"

#include <vst3host/process_runner.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace vst3process {

using vst3host::Error;
using namespace Steinberg::Vst;

namespace {

// Copies frames into the runner's buffers and reads its output back
// interleaved. A mono file feeds both channels of a stereo arrangement.
template <class Sample>
struct Buffers;

// The specializations route in, out and key to the runner's 32- or 64-bit input, output and
// auxiliary buffers.
template <>
struct Buffers<float> {
    static float* in(vst3host::ProcessRunner& r, int c) { return r.input32(c); }
    static float* out(vst3host::ProcessRunner& r, int c) { return r.output32(c); }
    static float* key(vst3host::ProcessRunner& r, int c) { return r.aux32(c); }
};

template <>
struct Buffers<double> {
    static double* in(vst3host::ProcessRunner& r, int c) { return r.input64(c); }
    static double* out(vst3host::ProcessRunner& r, int c) { return r.output64(c); }
    static double* key(vst3host::ProcessRunner& r, int c) { return r.aux64(c); }
};

// Each bus channel c reads source channel min(c, channels - 1), so a mono source on a stereo bus
// fills both sides with channel 0. Buffers are written from index 0 for `frames` samples, which
// never exceeds the block size the runner was configured with.
template <class Sample, class Channel>
void fill(vst3host::ProcessRunner& runner, Channel channel, int busChannels, const double* interleaved,
          long long frames, int channels)
{
    for (int c = 0; c < busChannels; ++c) {
        Sample* buffer = channel(runner, c);
        const int from = std::min(c, channels - 1);
        for (long long i = 0; i < frames; ++i)
            buffer[i] = static_cast<Sample>(interleaved[i * channels + from]);
    }
}

template <class Sample>
void fillInput(vst3host::ProcessRunner& runner, const double* interleaved, long long frames, int channels)
{
    // Uses the runner's configured channel count, not the file's, so the dual-mono fallback feeds
    // the mono file to both inputs.
    fill<Sample>(runner, Buffers<Sample>::in, runner.config().numChannels, interleaved, frames, channels);
}

template <class Sample>
void fillKey(vst3host::ProcessRunner& runner, const double* interleaved, long long frames, int channels)
{
    // The aux arrangement was chosen from the key's own channel count, so its channels map one to
    // one.
    fill<Sample>(runner, Buffers<Sample>::key, channels, interleaved, frames, channels);
}

// Reads starting at `first` in the runner's output. A mono file keeps only the left output even if
// the plug-in ran in stereo, and with a single runner channel, right reads the same buffer as
// left.
template <class Sample>
void readOutput(vst3host::ProcessRunner& runner, long long first, long long frames, int channels, double* interleaved,
                LevelTrack& track)
{
    const Sample* left = Buffers<Sample>::out(runner, 0);
    const Sample* right = Buffers<Sample>::out(runner, runner.config().numChannels > 1 ? 1 : 0);
    for (long long i = 0; i < frames; ++i) {
        const double l = left[first + i];
        const double r = right[first + i];
        track.add(l, channels > 1 ? r : l);
        interleaved[i * channels] = l;
        if (channels > 1)
            interleaved[i * channels + 1] = r;
    }
}

// The id of a read-only parameter titled "Reduction" with units dB.
std::optional<Steinberg::Vst::ParamID> reductionMeterOf(const vst3host::PluginInstance& plugin)
{
    // Matched by title and units, so a plug-in without such a meter gives nullopt and no reduction
    // curve is gathered.
    for (const auto& p : plugin.parameters())
        if (p.isReadOnly() && p.title == "Reduction" && p.units == "dB")
            return p.info.id;
    return std::nullopt;
}

} // namespace

vst3host::Status openKey(AudioReader& key, const std::string& path, const AudioFormat& input)
{
    if (!key.error().empty())
        return Error {"--key: " + key.error()};
    const auto& format = key.format();
    if (format.channels < 1 || format.channels > 2)
        return Error {"--key: " + path + " has " + std::to_string(format.channels)
                      + " channels; only mono and stereo keys are supported"};
    if (format.sampleRate != input.sampleRate)
        return Error {"--key: " + path + " is at " + std::to_string(format.sampleRate) + " Hz and the input at "
                      + std::to_string(input.sampleRate) + " Hz; the key must have the input's sample rate"};
    return {};
}

vst3host::Status processFile(vst3host::PluginInstance& plugin, AudioReader& reader, AudioWriter& writer,
                             const FileProcessingOptions& options, FileProcessingResult& result, AudioReader* key)
{
    const auto& format = reader.format();
    const int channels = format.channels;
    // The level window is a hundredth of a second, for example 480 frames at 48 kHz, and at least
    // 1 frame.
    const int window = std::max(1, format.sampleRate / 100);
    result.input = LevelTrack(window);
    result.output = LevelTrack(window);

    vst3host::ProcessRunner runner(plugin);
    vst3host::ProcessConfig config;
    config.sampleRate = format.sampleRate;
    config.maxBlockSize = options.blockSize;
    config.use64Bit = options.use64Bit;
    config.processMode = Steinberg::Vst::kOffline;
    // Without a key, keyChannels is 0, so keyFrames below is empty and never touched.
    const int keyChannels = key ? key->format().channels : 0;
    if (key)
        config.auxArrangement = keyChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    config.mainArrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    auto started = startWithSettings(runner, plugin, config, options.settings);
    // The retry runs only for mono files; if it fails too, its own status is returned, and
    // dualMono is set only on success.
    if (!started && channels == 1) {
        // A plug-in that only takes stereo gets the mono file on both sides.
        config.mainArrangement = SpeakerArr::kStereo;
        started = startWithSettings(runner, plugin, config, options.settings);
        result.dualMono = started.ok();
    }
    if (!started)
        return started;
    result.latency = runner.latencySamples();

    MeterReport meters(plugin, format.sampleRate, options.reportMeters ? stdout : nullptr, options.levelReadings);
    const auto reductionId = reductionMeterOf(plugin);
    std::vector<double> in(static_cast<size_t>(options.blockSize) * static_cast<size_t>(channels));
    std::vector<double> out(in.size());
    std::vector<double> keyFrames(static_cast<size_t>(options.blockSize) * static_cast<size_t>(keyChannels));
    bool keyDone = key == nullptr;
    // Output samples still inside the latency never reach the output level track, and they reach
    // the file only when latency isn't compensated.
    long long toSkip = result.latency; // output samples that precede the input's first
    // Flushing feeds latency samples of silence after the input, which makes up what was skipped
    // at the start. For example, with a latency of 64 and 1000 input frames, 936 frames come from
    // the input blocks and 64 from the flush, giving 1000 in all.
    long long flushLeft = options.compensateLatency ? result.latency : 0;
    long long framesProcessed = 0;
    int lastPercent = -1;
    bool inputDone = false;

    while (true) {
        long long frames = 0;
        if (!inputDone) {
            frames = reader.read(in.data(), options.blockSize);
            // Zero and negative reads both end the input; no read error is recorded.
            if (frames <= 0) {
                inputDone = true;
                frames = 0;
            }
        }
        // Flush blocks are zero-filled and at most blockSize long; without compensation flushLeft
        // starts at 0, so the loop ends with the input.
        if (inputDone) {
            if (flushLeft <= 0)
                break;
            frames = std::min<long long>(flushLeft, options.blockSize);
            std::fill(in.begin(), in.end(), 0.0);
            flushLeft -= frames;
        } else {
            result.framesRead += frames;
            for (long long i = 0; i < frames; ++i) {
                const double l = in[static_cast<size_t>(i * channels)];
                result.input.add(l, channels > 1 ? in[static_cast<size_t>(i * channels + 1)] : l);
            }
        }

        // This also runs for flush blocks, so the zeros reach the plug-in.
        if (options.use64Bit)
            fillInput<double>(runner, in.data(), frames, channels);
        else
            fillInput<float>(runner, in.data(), frames, channels);
        if (key) {
            // The key lines up with the input, also through the latency
            // flushed after it (a longer key sounds on there, as it would
            // in a session); past its end it is silence.
            long long got = 0;
            // Once a read returns fewer frames than asked, the key counts as ended and isn't read
            // again.
            if (!keyDone) {
                got = std::max(0LL, key->read(keyFrames.data(), frames));
                keyDone = got < frames;
            }
            // Everything after the frames read is zeroed, so a short last key block and every
            // later block are silent.
            std::fill(keyFrames.begin() + got * keyChannels, keyFrames.end(), 0.0);
            if (options.use64Bit)
                fillKey<double>(runner, keyFrames.data(), frames, keyChannels);
            else
                fillKey<float>(runner, keyFrames.data(), frames, keyChannels);
        }
        if (runner.process(static_cast<Steinberg::int32>(frames)) != Steinberg::kResultOk)
            return Error {"the plug-in failed to process a block"};
        framesProcessed += frames;
        // Meter reports cover real input only, not the flush.
        if (!inputDone)
            meters.afterBlock(runner.outputChanges(), framesProcessed);
        if (reductionId && plugin.controller()) {
            // The gain it reads was applied to the output up to here, which
            // the level tracks hold `latency` samples earlier.
            auto* c = plugin.controller();
            // For example, after 4800 frames at 48 kHz with a latency of 480, the reading is
            // placed at 0.09 s; readings at or before the latency are dropped.
            const double seconds =
                static_cast<double>(framesProcessed - static_cast<long long>(result.latency)) / format.sampleRate;
            if (seconds > 0.0)
                result.reductionMeter.emplace_back(seconds,
                                                   c->normalizedParamToPlain(*reductionId, c->getParamNormalized(*reductionId)));
        }

        // Output before the latency has passed only appears in the file when
        // not compensating; the level track always starts after it.
        long long first = 0;
        // With a latency of 700 and blocks of 512, the whole first block is skipped (rest 0), then
        // 188 frames of the second, where first becomes 188.
        if (toSkip > 0) {
            const long long skipped = std::min(toSkip, frames);
            if (!options.compensateLatency) {
                // A throwaway track keeps latency output out of result.output while it is still
                // written to the file.
                LevelTrack ignored;
                if (options.use64Bit)
                    readOutput<double>(runner, 0, skipped, channels, out.data(), ignored);
                else
                    readOutput<float>(runner, 0, skipped, channels, out.data(), ignored);
                if (!writer.write(out.data(), skipped))
                    return Error {writer.error()};
                result.framesWritten += skipped;
            }
            toSkip -= skipped;
            first = skipped;
        }
        const long long rest = frames - first;
        if (rest > 0) {
            if (options.use64Bit)
                readOutput<double>(runner, first, rest, channels, out.data(), result.output);
            else
                readOutput<float>(runner, first, rest, channels, out.data(), result.output);
            if (!writer.write(out.data(), rest))
                return Error {writer.error()};
            result.framesWritten += rest;
        }

        // Progress needs a known length, and the percentage is capped at 100 if more frames arrive
        // than the header stated.
        if (options.progress != Progress::None && format.frames > 0) {
            const int percent = static_cast<int>(100 * std::min(result.framesRead, format.frames) / format.frames);
            // Terminal mode rewrites one line on every new percentage. Lines mode prints once per
            // new tens step below 100, from 10 to 90: 0 is never printed, because lastPercent
            // starts at -1 and -1 / 10 truncates to 0.
            if (options.progress == Progress::Terminal && percent != lastPercent) {
                std::fprintf(stderr, "\rprocessing %3d %%", percent);
                std::fflush(stderr);
                lastPercent = percent;
            } else if (options.progress == Progress::Lines && percent / 10 != lastPercent / 10 && percent < 100) {
                std::fprintf(stderr, "processing %3d %%\n", percent / 10 * 10);
                lastPercent = percent;
            }
        }
    }
    // Overwrites the progress line with 20 spaces and returns to its start.
    if (options.progress == Progress::Terminal)
        std::fprintf(stderr, "\r%*s\r", 20, "");
    result.input.finish();
    result.output.finish();
    result.meterLines = meters.linesPrinted();
    // An error return before this point leaves the writer to be closed by its destructor, and any
    // close error is then lost.
    runner.stop();
    if (!writer.close())
        return Error {writer.error()};
    return {};
}

} // namespace vst3process
