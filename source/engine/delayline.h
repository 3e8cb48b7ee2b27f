#pragma once
// The 5 ms delay line: one ring buffer per channel, written before it is read
// so that with D = N - 1 the read slot is the oldest one.

#include <cstdint>

namespace qz {

struct DelayLine {
    int32_t length = 221;  // N slots
    int32_t delay = 220;   // D = N - 1, the latency
    int32_t writeIndex = 0;
    double* left = nullptr;  // N slots each, owned by the engine's memory
    double* right = nullptr;
};

// Slots for a sample rate: lookAheadMs rounded to whole samples, halves up,
// at least 1 (so rates below 100 Hz still delay by 0 samples). Returns 0 for
// rates that are not finite and positive or would need more than maxSlots.
int32_t delayLengthFor(double sampleRate, double lookAheadMs, int32_t maxSlots);

} // namespace qz
