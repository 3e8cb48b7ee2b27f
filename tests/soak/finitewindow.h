#pragma once
// When the output of a block must be finite, given where non-finite input
// went in. Shared by the soak test and the process fuzzer.

#include <cstdint>
#include <limits>

namespace soak {

// Decides whether a block's output must be finite. A non-finite input sample
// that reaches the engine sits in the delay line and, once it leaves it,
// poisons the rest of its block, after which the engine recovers. Silent
// blocks do not feed the engine their input (it drains on silence, then
// rests), so such a sample may wait there for any length of time: only
// samples that ran through the engine count. Bypassed blocks run it too:
// their output is the delayed input, which has left the delay line by then.
// The output must be finite when the block's own input is finite and more
// than `window` (latency + largest block) engine samples have run since the
// end of the last block with a non-finite input sample.
class FiniteWindow {
public:
    explicit FiniteWindow(int64_t window) : window(window) {}

    // A longer latency or a larger block after a restart.
    void widen(int64_t atLeast) { window = atLeast > window ? atLeast : window; }

    bool outputMustBeFinite(bool blockInputFinite) const { return blockInputFinite && clock - lastBad > window; }

    // After each block: engineRan only when the block surely went through the
    // engine (not silent, samples to process).
    void noteBlock(int32_t numSamples, bool inputFinite, bool engineRan) {
        if (!inputFinite)
            lastBad = clock + numSamples;
        if (engineRan)
            clock += numSamples;
    }

private:
    int64_t window;
    int64_t clock = 0;
    int64_t lastBad = std::numeric_limits<int64_t>::min() / 2;
};

} // namespace soak
