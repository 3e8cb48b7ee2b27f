/*
 * Keeps the bypass crossfade in step with the engine's latency. prepare allocates one zeroed block
 * that holds both channel histories. setTarget fills the history from the engine's delay line when
 * the switch leaves the idle state. mix then plays the history as a ring of `delay` samples per
 * channel and moves position one step per sample toward the target, blending the processed and the
 * delayed signal. settle jumps straight to the end of the fade.
 */
#include "timedbypass.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace qz {

bool TimedBypass::prepare(const Engine& engine, bool bypassed) {
    release();
    delay = std::max(engine.delaySamples(), 0);
    // Example: a delay of 64 gives 130 slots, and history[1] starts at slot 65.
    const auto slots = static_cast<size_t>(delay) * 2 + 2;
    try {
        memory.reset(new double[slots]()); // a silent history
    } catch (const std::bad_alloc&) {
        return false;
    }
    history[0] = memory.get();
    history[1] = memory.get() + delay + 1;
    next = 0;
    // At 48000 Hz this is lround(480) = 480 samples; the max keeps it at least 1 at very low
    // rates.
    fadeLength = std::max(1, static_cast<int32_t>(std::lround(kFadeMs * 0.001 * engine.sampleRate())));
    target = bypassed;
    // Starting bypassed puts the fade at its end, so the output is the delayed input from the
    // first sample.
    position = bypassed ? fadeLength : 0;
    return true;
}

void TimedBypass::release() {
    memory.reset();
    history[0] = history[1] = nullptr;
    delay = next = position = 0;
    target = false;
}

void TimedBypass::startHistory(const Engine& engine) {
    engine.delayedInput(history[0], history[1]);
    next = 0;
}

void TimedBypass::setTarget(bool bypassed, const Engine& engine) {
    if (bypassed == target)
        return;
    if (idle())
        startHistory(engine);
    target = bypassed;
}

void TimedBypass::settle(const Engine& engine) {
    if (idle())
        return;
    // If the switch is set but the fade has not advanced yet, the history is first filled from the
    // delay line.
    if (position == 0)
        startHistory(engine);
    position = target ? fadeLength : 0;
}

template <typename Sample>
void TimedBypass::mix(Sample* const* out, const double* const* dry, int32_t n) {
    const double step = 1.0 / static_cast<double>(fadeLength);
    // Mono gives its one channel twice: it must fade once.
    const int channels = out[1] == out[0] ? 1 : 2;
    for (int32_t i = 0; i < n; ++i) {
        double delayed[2];
        for (int c = 0; c < 2; ++c) {
            if (delay == 0) {
                delayed[c] = dry[c][i];
            } else {
                // The oldest sample is read before the newest overwrites it, so the ring yields
                // the input from `delay` samples ago.
                delayed[c] = history[c][next];
                history[c][next] = dry[c][i];
            }
        }
        if (delay != 0 && ++next == delay)
            next = 0;

        if (target ? position < fadeLength : position > 0)
            position += target ? 1 : -1;
        if (position == fadeLength) {
            for (int c = 0; c < channels; ++c)
                out[c][i] = static_cast<Sample>(delayed[c]);
        } else if (position > 0) {
            // Example: with fadeLength 480 and position 240, m is 0.5, an equal blend. At position
            // 0 the output is left as processed.
            const double m = static_cast<double>(position) * step;
            for (int c = 0; c < channels; ++c)
                out[c][i] = static_cast<Sample>(static_cast<double>(out[c][i]) * (1.0 - m) + delayed[c] * m);
        }
    }
}

template void TimedBypass::mix<float>(float* const*, const double* const*, int32_t);
template void TimedBypass::mix<double>(double* const*, const double* const*, int32_t);

} // namespace qz
