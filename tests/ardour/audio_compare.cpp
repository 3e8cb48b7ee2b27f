// Small audio-file helper for the check against Ardour:
//   qz-audio-compare frames FILE              prints "FRAMES RATE CHANNELS"
//   qz-audio-compare to-float IN OUT.wav      copies IN as 32-bit float WAV
//   qz-audio-compare to-double IN OUT.wav     copies IN as 64-bit float WAV
//   qz-audio-compare join OUT.wav IN...       the channels of every IN in turn
//                                             (same rate and length) as one
//                                             32-bit float WAV: a file with
//                                             an LV2 plug-in's key channels
//                                             after its main ones, for lv2apply
//   qz-audio-compare channels IN OUT.wav FIRST COUNT
//                                             copies COUNT channels from FIRST
//                                             (0-based) as 32-bit float WAV
//   qz-audio-compare reverse IN OUT.wav       IN backwards as 32-bit float WAV
//                                             (a key as long as IN that is loud
//                                             where IN is not)
//   qz-audio-compare delay IN OUT.wav N       IN after N frames of silence, as
//                                             32-bit float WAV (N frames longer)
//   qz-audio-compare compare REFERENCE ACTUAL [--tolerance T] [--max-shift N]
// compare reports the largest sample difference with the files lined up as
// they are and, when that is out of tolerance, the offset in [-N, N] frames
// that would line them up best, so a latency mistake shows as a number.
// Exit status: 0 equal within tolerance, 1 different, 2 bad use or file.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Audio {
    int rate = 0;
    int channels = 0;
    long long frames = 0;
    std::vector<double> samples; // interleaved
};

bool readAudio(const std::string& path, Audio& audio)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "qz-audio-compare: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    audio.rate = info.samplerate;
    audio.channels = info.channels;
    audio.frames = info.frames;
    audio.samples.assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0.0);
    const sf_count_t got = sf_readf_double(file, audio.samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames) {
        std::fprintf(stderr, "qz-audio-compare: %s ends early\n", path.c_str());
        return false;
    }
    return true;
}

bool writeWav(const std::string& path, const Audio& audio, int subtype = SF_FORMAT_FLOAT)
{
    SF_INFO info {};
    info.samplerate = audio.rate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "qz-audio-compare: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // The conversion to float happens here, once: both hosts then read the
    // same float samples.
    const sf_count_t put = sf_writef_double(file, audio.samples.data(), audio.frames);
    sf_close(file);
    return put == audio.frames;
}

// Appends the channels of part after those out has (the first part sets
// the rate and the length).
bool appendChannels(Audio& out, const Audio& part)
{
    if (out.channels == 0) {
        out = part;
        return true;
    }
    if (part.rate != out.rate || part.frames != out.frames)
        return false;
    const int channels = out.channels + part.channels;
    std::vector<double> samples(static_cast<size_t>(out.frames) * static_cast<size_t>(channels));
    for (long long i = 0; i < out.frames; ++i) {
        for (int c = 0; c < out.channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = out.samples[static_cast<size_t>(i * out.channels + c)];
        for (int c = 0; c < part.channels; ++c)
            samples[static_cast<size_t>(i * channels + out.channels + c)] =
                part.samples[static_cast<size_t>(i * part.channels + c)];
    }
    out.channels = channels;
    out.samples = std::move(samples);
    return true;
}

struct Difference {
    double largest = 0.0;
    long long atFrame = 0;
    double sumSquares = 0.0;
    long long compared = 0;
};

// Compares reference frame i with actual frame i + shift over the frames
// both files have.
Difference differenceAt(const Audio& reference, const Audio& actual, long long shift, long long limit)
{
    Difference d;
    const int channels = reference.channels;
    const long long first = shift < 0 ? -shift : 0;
    const long long end = std::min({reference.frames, actual.frames - shift, first + limit});
    for (long long i = first; i < end; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double e = std::fabs(reference.samples[static_cast<size_t>(i * channels + c)] -
                                       actual.samples[static_cast<size_t>((i + shift) * channels + c)]);
            d.sumSquares += e * e;
            if (e > d.largest) {
                d.largest = e;
                d.atFrame = i;
            }
        }
        ++d.compared;
    }
    return d;
}

double peak(const Audio& audio)
{
    double p = 0.0;
    for (double s : audio.samples)
        p = std::max(p, std::fabs(s));
    return p;
}

int compare(const std::string& referencePath, const std::string& actualPath, double tolerance, long long maxShift)
{
    Audio reference;
    Audio actual;
    if (!readAudio(referencePath, reference) || !readAudio(actualPath, actual))
        return 2;
    if (reference.rate != actual.rate || reference.channels != actual.channels) {
        std::printf("format differs: %d Hz %d ch against %d Hz %d ch\n", reference.rate, reference.channels,
                    actual.rate, actual.channels);
        return 1;
    }
    std::printf("reference %lld frames, peak %.6f; actual %lld frames, peak %.6f\n", reference.frames,
                peak(reference), actual.frames, peak(actual));

    const Difference d = differenceAt(reference, actual, 0, reference.frames);
    const double rms = d.compared > 0 ? std::sqrt(d.sumSquares / (d.compared * reference.channels)) : 0.0;
    std::printf("aligned: %lld frames compared, largest difference %.3g at frame %lld, rms difference %.3g\n",
                d.compared, d.largest, d.atFrame, rms);
    const bool sameLength = reference.frames == actual.frames;
    if (!sameLength)
        std::printf("lengths differ by %lld frames\n", actual.frames - reference.frames);
    if (d.largest <= tolerance && sameLength && d.compared > 0) {
        std::printf("equal within %.3g\n", tolerance);
        return 0;
    }

    // Out of tolerance: look for the offset that fits best over the first
    // second, to tell a shift from a real difference.
    const long long window = std::min<long long>(reference.frames, reference.rate);
    long long bestShift = 0;
    double best = d.largest;
    for (long long s = -maxShift; s <= maxShift; ++s) {
        const Difference trial = differenceAt(reference, actual, s, window);
        if (trial.compared > window / 2 && trial.largest < best) {
            best = trial.largest;
            bestShift = s;
        }
    }
    if (bestShift != 0) {
        const Difference shifted = differenceAt(reference, actual, bestShift, reference.frames);
        std::printf("best offset: actual is %lld frames %s the reference; then largest difference %.3g\n",
                    bestShift < 0 ? -bestShift : bestShift, bestShift > 0 ? "behind" : "ahead of",
                    shifted.largest);
    } else {
        std::printf("no offset within %lld frames fits better\n", maxShift);
    }
    std::printf("NOT equal within %.3g\n", tolerance);
    return 1;
}

bool extractChannels(const Audio& in, int first, int count, Audio& out)
{
    if (first < 0 || count < 1 || first + count > in.channels)
        return false;
    out.rate = in.rate;
    out.channels = count;
    out.frames = in.frames;
    out.samples.resize(static_cast<size_t>(in.frames) * static_cast<size_t>(count));
    for (long long i = 0; i < in.frames; ++i)
        for (int c = 0; c < count; ++c)
            out.samples[static_cast<size_t>(i * count + c)] =
                in.samples[static_cast<size_t>(i * in.channels + first + c)];
    return true;
}

void reverseFrames(Audio& audio)
{
    const auto channels = static_cast<size_t>(audio.channels);
    for (long long a = 0, b = audio.frames - 1; a < b; ++a, --b)
        std::swap_ranges(audio.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(a) * channels),
                         audio.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(a + 1) * channels),
                         audio.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(b) * channels));
}

void delayFrames(Audio& audio, long long frames)
{
    audio.samples.insert(audio.samples.begin(), static_cast<size_t>(frames) * static_cast<size_t>(audio.channels), 0.0);
    audio.frames += frames;
}

int usage()
{
    std::fprintf(stderr, "usage: qz-audio-compare frames FILE\n"
                         "       qz-audio-compare to-float IN OUT.wav\n"
                         "       qz-audio-compare to-double IN OUT.wav\n"
                         "       qz-audio-compare join OUT.wav IN...\n"
                         "       qz-audio-compare channels IN OUT.wav FIRST COUNT\n"
                         "       qz-audio-compare reverse IN OUT.wav\n"
                         "       qz-audio-compare delay IN OUT.wav N\n"
                         "       qz-audio-compare compare REFERENCE ACTUAL [--tolerance T] [--max-shift N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "frames" && argc == 3) {
        Audio audio;
        if (!readAudio(argv[2], audio))
            return 2;
        std::printf("%lld %d %d\n", audio.frames, audio.rate, audio.channels);
        return 0;
    }
    if (command == "to-float" && argc == 4) {
        Audio audio;
        if (!readAudio(argv[2], audio) || !writeWav(argv[3], audio))
            return 2;
        return 0;
    }
    if (command == "to-double" && argc == 4) {
        Audio audio;
        if (!readAudio(argv[2], audio) || !writeWav(argv[3], audio, SF_FORMAT_DOUBLE))
            return 2;
        return 0;
    }
    if (command == "reverse" && argc == 4) {
        Audio audio;
        if (!readAudio(argv[2], audio))
            return 2;
        reverseFrames(audio);
        return writeWav(argv[3], audio) ? 0 : 2;
    }
    if (command == "delay" && argc == 5) {
        char* end = nullptr;
        const long long frames = std::strtoll(argv[4], &end, 10);
        if (!end || *end != '\0' || frames < 0)
            return usage();
        Audio audio;
        if (!readAudio(argv[2], audio))
            return 2;
        delayFrames(audio, frames);
        return writeWav(argv[3], audio) ? 0 : 2;
    }
    if (command == "channels" && argc == 6) {
        Audio audio;
        Audio part;
        if (!readAudio(argv[2], audio))
            return 2;
        if (!extractChannels(audio, std::atoi(argv[4]), std::atoi(argv[5]), part)) {
            std::fprintf(stderr, "qz-audio-compare: %s has no channels %s to %s\n", argv[2], argv[4], argv[5]);
            return 2;
        }
        return writeWav(argv[3], part) ? 0 : 2;
    }
    if (command == "join" && argc >= 4) {
        Audio joined;
        for (int i = 3; i < argc; ++i) {
            Audio part;
            if (!readAudio(argv[i], part))
                return 2;
            if (!appendChannels(joined, part)) {
                std::fprintf(stderr, "qz-audio-compare: %s differs from %s in rate or length\n", argv[i], argv[3]);
                return 2;
            }
        }
        return writeWav(argv[2], joined) ? 0 : 2;
    }
    if (command == "compare" && argc >= 4) {
        double tolerance = 1e-6;
        long long maxShift = 2048;
        for (int i = 4; i < argc; ++i) {
            const std::string option = argv[i];
            if (i + 1 >= argc)
                return usage();
            if (option == "--tolerance")
                tolerance = std::atof(argv[++i]);
            else if (option == "--max-shift")
                maxShift = std::atoll(argv[++i]);
            else
                return usage();
        }
        return compare(argv[2], argv[3], tolerance, maxShift);
    }
    return usage();
}
