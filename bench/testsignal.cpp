/*
 * Builds the same stereo test signal on every run, segment by segment: a fixed-seed generator
 * draws each segment's length, peak level, frequency and phase, the segment is filled with noise,
 * a sine or tone bursts in rotation, and then scaled to its drawn peak. The double samples are
 * kept, and the float channels are narrowed from them afterwards, so both widths carry the same
 * signal.
 */
#include "testsignal.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace qzbench {

namespace {

// Pink noise: white noise through Paul Kellet's economy filter (within
// 0.5 dB of -3 dB per octave above 10 Hz at 44.1 kHz and up).
class PinkNoise {
public:
    explicit PinkNoise(uint32_t seed) : gen(seed), white(-1.0, 1.0) {}
    double next() {
        const double w = white(gen);
        // Three leaky one-pole states with different decays, summed with a share of the white
        // sample; the states persist between calls, so successive samples stay correlated.
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return b0 + b1 + b2 + w * 0.1848;
    }

private:
    std::mt19937 gen;
    std::uniform_real_distribution<double> white;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
};

// Scales frames [from, to) of both channels by one factor so that the larger magnitude of either
// channel equals peak, which keeps the stereo balance; a silent range is left as it is rather than
// divided by zero.
void normalizePeak(std::vector<double>& l, std::vector<double>& r, size_t from, size_t to, double peak) {
    double m = 0.0;
    for (size_t i = from; i < to; ++i)
        m = std::max({m, std::fabs(l[i]), std::fabs(r[i])});
    if (m <= 0.0)
        return;
    const double k = peak / m;
    for (size_t i = from; i < to; ++i) {
        l[i] *= k;
        r[i] *= k;
    }
}

} // namespace

TestSignal makeTestSignal(double seconds, double sampleRate) {
    const auto frames = static_cast<size_t>(seconds * sampleRate);
    std::vector<double> l(frames), r(frames);
    std::mt19937 gen(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    PinkNoise pinkL(1), pinkR(2);
    size_t pos = 0;
    for (int segment = 0; pos < frames; ++segment) {
        // Between 0.5 and 3 s, cut to what is left so the last segment ends exactly at frames; at
        // 48 kHz a draw of 0.2 gives 1.0 s, or 48000 frames.
        const size_t length = std::min(frames - pos, static_cast<size_t>(sampleRate * (0.5 + 2.5 * unit(gen))));
        const double peakDb = -40.0 + 37.0 * unit(gen);
        // Spread evenly on a log scale: a draw of 0.5 gives 60 × √80, about 537 Hz.
        const double hz = 60.0 * std::pow(80.0, unit(gen)); // 60 Hz to 4.8 kHz
        const double phase = 2.0 * M_PI * unit(gen);
        switch (segment % 3) {
        case 0: // pink noise, the channels partly correlated
            for (size_t i = pos; i < pos + length; ++i) {
                const double common = pinkL.next();
                l[i] = common;
                r[i] = 0.7 * common + 0.3 * pinkR.next();
            }
            break;
        case 1: // a sine, the right channel shifted in phase
            for (size_t i = pos; i < pos + length; ++i) {
                const double t = static_cast<double>(i - pos) / sampleRate;
                l[i] = std::sin(2.0 * M_PI * hz * t);
                r[i] = std::sin(2.0 * M_PI * hz * t + phase);
            }
            break;
        case 2: { // tone bursts: 30 to 200 ms on, then 40 dB quieter for as long
            const auto period = static_cast<size_t>(sampleRate * (0.06 + 0.34 * unit(gen)));
            for (size_t i = pos; i < pos + length; ++i) {
                const double t = static_cast<double>(i - pos) / sampleRate;
                // The first half of each period is full level and the second half 0.01 (-40 dB);
                // with a period of 4800 frames, frames 0 to 2399 are on and 2400 to 4799 are
                // quiet.
                const double gate = (i - pos) % period < period / 2 ? 1.0 : 0.01;
                l[i] = gate * std::sin(2.0 * M_PI * hz * t);
                r[i] = gate * 0.8 * std::sin(2.0 * M_PI * hz * t);
            }
            break;
        }
        }
        // Converts the drawn level from dB to a linear peak, so -20 dB gives 0.1.
        normalizePeak(l, r, pos, pos + length, std::pow(10.0, peakDb / 20.0));
        pos += length;
    }
    TestSignal s;
    s.sampleRate = sampleRate;
    s.left64 = std::move(l);
    s.right64 = std::move(r);
    s.left.assign(s.left64.begin(), s.left64.end());
    s.right.assign(s.right64.begin(), s.right64.end());
    return s;
}

} // namespace qzbench
