// qz-demo-signal: writes a stereo test signal that makes a compressor work —
// drum-like transients over sustained tones whose level changes from section
// to section, with a swell and a last chord left alone to show the release.
//
//   qz-demo-signal OUTPUT.wav [--seconds S] [--rate HZ]
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Used as the phase step 2πf/rate in every voice, so each oscillator advances by exactly one cycle
// per 1/f seconds.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Same noise on every run, so the demo's figures repeat.
class Noise {
public:
    // Advances a 64-bit linear congruential state, which wraps modulo 2^64 through unsigned
    // overflow. Shifting right by 11 keeps the top 53 bits, which a double holds exactly; dividing
    // by 2^53 gives [0, 1), and ×2−1 maps that to [−1, 1). Each Noise starts from the same state,
    // so snare and hat calls, sharing one object, draw the same values on every run.
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x5eed1234abcdULL;
};

double dbToGain(double db)
{
    // Converts decibels to linear amplitude: 0 dB gives 1, −6 dB about 0.501, −20 dB gives 0.1.
    return std::pow(10.0, db / 20.0);
}

struct Stereo {
    std::vector<double> left, right;
    // Equal-power pan: the angle runs from 0 at pan −1 to π/2 at pan +1. At pan 0 both gains are
    // cos(π/4) = sin(π/4) ≈ 0.707, so left² + right² stays 1. Samples past the buffer end are
    // dropped, so a hit near the end is cut off instead of writing out of range.
    void add(size_t i, double v, double pan) // pan -1 left .. +1 right
    {
        if (i >= left.size())
            return;
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        left[i] += v * std::cos(angle);
        right[i] += v * std::sin(angle);
    }
};

void kick(Stereo& out, double rate, double at, double gain)
{
    // The start is truncated to a whole sample, and the hit lasts 0.45 s, which is 21600 samples
    // at 48 kHz.
    const auto start = static_cast<size_t>(at * rate);
    double phase = 0.0;
    for (size_t n = 0; n < static_cast<size_t>(0.45 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        // The pitch falls from 155 Hz at t = 0 towards 45 Hz with a 30 ms time constant. Phase is
        // accumulated rather than computed as freq·t, so the sweep stays continuous.
        const double freq = 45.0 + 110.0 * std::exp(-t / 0.03);
        phase += kTwoPi * freq / rate;
        // The click falls linearly from 0.5 to 0 over the first 2 ms, which is 96 samples at 48
        // kHz.
        const double click = t < 0.002 ? (1.0 - t / 0.002) * 0.5 : 0.0;
        out.add(start + n, gain * (std::sin(phase) * std::exp(-t / 0.16) + click), 0.0);
    }
}

void snare(Stereo& out, Noise& noise, double rate, double at, double gain)
{
    const auto start = static_cast<size_t>(at * rate);
    double low = 0.0;
    for (size_t n = 0; n < static_cast<size_t>(0.3 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double white = noise.next();
        // One-pole low-pass with coefficient 0.3. The rattle below is white minus this, which
        // leaves the high part of the noise.
        low += 0.3 * (white - low);
        const double body = std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.05);
        const double rattle = (white - low) * std::exp(-t / 0.09);
        out.add(start + n, gain * (0.6 * body + 0.8 * rattle), 0.1);
    }
}

void hat(Stereo& out, Noise& noise, double rate, double at, double gain)
{
    const auto start = static_cast<size_t>(at * rate);
    double previous = 0.0;
    for (size_t n = 0; n < static_cast<size_t>(0.08 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double white = noise.next();
        // A first difference: each output is this sample minus the last one.
        const double high = white - previous; // crude high-pass
        previous = white;
        out.add(start + n, gain * 0.5 * high * std::exp(-t / 0.02), 0.45);
    }
}

// A soft chord (three voices with a few harmonics) following a level curve in dB.
template <class LevelDb>
void chord(Stereo& out, double rate, double from, double to, const double (&freqs)[3], LevelDb levelDb)
{
    const auto start = static_cast<size_t>(from * rate);
    const auto end = static_cast<size_t>(to * rate);
    for (size_t i = start; i < end; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double local = t - from;
        // The fade is the smallest of 1, a 20 ms ramp in and a 50 ms ramp out before `to`. For
        // example, 10 ms after the start it is 0.5.
        const double fade = std::min({1.0, local / 0.02, (to - t) / 0.05});
        double left = 0.0, right = 0.0;
        for (int v = 0; v < 3; ++v) {
            const double f = freqs[v];
            // The oscillators use absolute time t, while the level curve gets `local`, the time
            // since this chord began.
            const double s = std::sin(kTwoPi * f * t) + 0.35 * std::sin(kTwoPi * 2.0 * f * t + 0.4)
                           + 0.15 * std::sin(kTwoPi * 3.0 * f * t + 1.1);
            // The three voices sit at pan −0.5, 0 and +0.5.
            const double pan = (v - 1) * 0.5;
            left += s * std::cos((pan + 1.0) * std::numbers::pi / 4.0);
            right += s * std::sin((pan + 1.0) * std::numbers::pi / 4.0);
        }
        const double g = fade * dbToGain(levelDb(local)) / 2.2;
        out.left[i] += g * left;
        out.right[i] += g * right;
    }
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "qz-demo-signal: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    double seconds = 8.0;
    int rate = 48000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value is accepted only if strtod consumes the whole argument and the result is greater
        // than 0. The !(v > 0) form also rejects NaN. --seconds is capped at 3600, while --rate is
        // range-checked and then truncated to an int.
        if ((arg == "--seconds" || arg == "--rate") && i + 1 < argc) {
            char* end = nullptr;
            const double v = std::strtod(argv[++i], &end);
            if (!end || *end || !(v > 0))
                return fail("bad value for " + arg + ": " + argv[i]);
            if (arg == "--seconds")
                seconds = std::min(v, 3600.0);
            else if (v < 8000 || v > 384000)
                return fail("--rate must lie between 8000 and 384000");
            else
                rate = static_cast<int>(v);
        } else if (arg == "--help" || arg == "-h") {
            std::puts("usage: qz-demo-signal OUTPUT.wav [--seconds S] [--rate HZ]");
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else if (path.empty()) {
            path = arg;
        } else {
            return fail("only one output file, got " + arg);
        }
    }
    if (path.empty())
        return fail("usage: qz-demo-signal OUTPUT.wav [--seconds S] [--rate HZ]");

    const double r = rate;
    // Frames are truncated from seconds × rate: 8 s at 48000 Hz gives 384000.
    const auto frames = static_cast<size_t>(seconds * r);
    Stereo out {std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
    Noise noise;

    // Sections of two seconds (at the default length): quiet pad with light
    // drums, loud pad, full kit over a medium pad, then a swell and a lone
    // chord whose tail shows the release.
    const double section = seconds / 4.0;
    // The beat is fixed in seconds, so a longer --seconds gives more beats per section rather than
    // a slower groove.
    const double beat = 0.25; // 240 ms-ish grooves read well at 8 s
    const double a[3] = {220.0, 277.18, 329.63};
    const double d[3] = {146.83, 220.0, 293.66};
    const double e[3] = {164.81, 246.94, 329.63};
    chord(out, r, 0.0, section, a, [](double) { return -30.0; });
    chord(out, r, section, 2 * section, d, [](double) { return -12.0; });
    chord(out, r, 2 * section, 3 * section, e, [](double) { return -22.0; });
    // The swell rises linearly from −40 to −4 dB over the first 60 % of the section, then holds.
    // With 2 s sections it reaches −22 dB at 0.6 s and −4 dB at 1.2 s.
    chord(out, r, 3 * section, 4 * section, a,
          [section](double t) { return t < 0.6 * section ? -40.0 + 36.0 * t / (0.6 * section) : -4.0; });

    // Drums stop after three and a half sections, so the last half section holds the chord alone.
    // The step is rounded from t/beat so that drift from repeated += stays out of the pattern:
    // kick on steps 0 mod 4, snare on 2 mod 4, and a hat on every step, 4 dB quieter on odd steps.
    for (double t = 0.0; t < 3 * section + 0.5 * section; t += beat) {
        const int step = static_cast<int>(std::lround(t / beat));
        const double level = t < section ? -14.0 : (t < 2 * section ? -8.0 : -2.0);
        if (step % 4 == 0)
            kick(out, r, t, dbToGain(level));
        if (step % 4 == 2)
            snare(out, noise, r, t, dbToGain(level - 3.0));
        hat(out, noise, r, t, dbToGain(level - 16.0 + (step % 2 ? -4.0 : 0.0)));
    }

    double peak = 0.0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
    // Scales the peak to −1 dBFS (gain ≈ 0.891). An all-silent or empty signal keeps a gain of 1
    // instead of dividing by zero.
    const double norm = peak > 0 ? dbToGain(-1.0) / peak : 1.0;

    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return fail("cannot write " + path + ": " + sf_strerror(nullptr));
    std::vector<double> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = out.left[i] * norm;
        interleaved[2 * i + 1] = out.right[i] * norm;
    }
    // The count is in frames of two samples each. The file is closed before the count is checked,
    // so a short write still releases it.
    const auto written = sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    if (written != static_cast<sf_count_t>(frames))
        return fail("cannot write " + path);
    std::printf("wrote %s: %.2f s, %d Hz, stereo, peak -1.0 dBFS\n", path.c_str(), seconds, rate);
    return 0;
}
