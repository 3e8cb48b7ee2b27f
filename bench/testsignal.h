#pragma once
// The peer benchmark's test signal: stereo, 48 kHz, about a minute of pink
// noise, sine tones and tone bursts at levels from -40 to -3 dBFS (peak),
// in segments of half a second to three seconds. The same every run.

#include <cstddef>
#include <vector>

namespace qzbench {

struct TestSignal {
    double sampleRate = 48000.0;
    std::vector<float> left, right;
    std::vector<double> left64, right64; // the same samples, widened
    size_t frames() const { return left.size(); }
};

TestSignal makeTestSignal(double seconds = 60.0, double sampleRate = 48000.0);

// Channel c (0 left, 1 right) at the width of Sample (float or double).
template <typename Sample>
const std::vector<Sample>& channel(const TestSignal& s, int c) {
    if constexpr (sizeof(Sample) == sizeof(float))
        return c == 0 ? s.left : s.right;
    else
        return c == 0 ? s.left64 : s.right64;
}

} // namespace qzbench
