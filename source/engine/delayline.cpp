/*
 * Keeps the straight delay buffers usable: prepare slides the kept history to the front, startKey
 * copies it into the key line, and delayLengthFor sizes the line.
 */
#include "delayline.h"

#include <cmath>
#include <cstring>

namespace qz {

void DelayLine::prepare(int32_t n) {
    const int32_t kept = delay + kDelaySlack;
    // A piece that still fits before the end leaves the buffers untouched.
    if (writeIndex + n <= kept + room)
        return;
    const size_t bytes = sizeof(double) * static_cast<size_t>(kept);
    // Copies the last delay + kDelaySlack samples; memmove because source and front may overlap.
    std::memmove(left, left + writeIndex - kept, bytes);
    std::memmove(right, right + writeIndex - kept, bytes);
    if (keyLive) {
        std::memmove(keyLeft, keyLeft + writeIndex - kept, bytes);
        std::memmove(keyRight, keyRight + writeIndex - kept, bytes);
    }
    writeIndex = kept;
}

void DelayLine::startKey() {
    const int32_t kept = delay + kDelaySlack;
    const size_t bytes = sizeof(double) * static_cast<size_t>(kept);
    std::memcpy(keyLeft + writeIndex - kept, left + writeIndex - kept, bytes);
    std::memcpy(keyRight + writeIndex - kept, right + writeIndex - kept, bytes);
}

int32_t delayLengthFor(double sampleRate, double lookAheadMs, int32_t maxSlots) {
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0))
        return 0;
    // At 44100 Hz, 5 ms is 220.5 samples; adding 0.5 before truncating gives 221 slots.
    const double slots = lookAheadMs * 0.001 * sampleRate + 0.5;
    // Written as a negation, so a not-a-number slot count also returns 0.
    if (!(slots < static_cast<double>(maxSlots) + 1.0))
        return 0;
    const auto n = static_cast<int32_t>(slots);
    return n < 1 ? 1 : n;
}

} // namespace qz
