#pragma once
// Bypass that keeps time. While bypassed the output is the input delayed by
// the latency, as the processed signal is, so a host that compensates the
// latency keeps the track where it was whichever way the switch stands; a
// switch crossfades between the processed and the delayed input over 10 ms,
// so it never clicks. The engine keeps running underneath (its delay line
// and detector stay current), so leaving bypass brings back nothing stale.
//
// The delayed input comes from a history of the last `delay` input samples
// per channel, kept only while bypassed or fading; a fade from the processed
// signal starts it from the engine's delay line.

#include "engine/engine.h"

#include <cstdint>
#include <memory>

namespace qz {

class TimedBypass {
public:
    static constexpr double kFadeMs = 10.0;

    // Not on the audio thread: sizes the history for the engine's delay (the
    // engine must be ready) and starts settled at `bypassed` with a silent
    // history. False when memory could not be had.
    bool prepare(const Engine& engine, bool bypassed);
    void release();

    // Audio thread. True while the output is the processed signal alone.
    bool idle() const { return !target && position == 0; }
    // A new position of the switch; a fade starts from where the last one is.
    void setTarget(bool bypassed, const Engine& engine);
    // Ends a fade at once (for silence, where there is nothing to fade).
    void settle(const Engine& engine);

    // Replaces the n processed samples in out[0], out[1] by the mix for the
    // fade's position, given the same n samples of input (dry[0], dry[1]).
    // Mono passes its channel as both (out[1] == out[0]).
    template <typename Sample>
    void mix(Sample* const* out, const double* const* dry, int32_t n);

private:
    void startHistory(const Engine& engine);

    std::unique_ptr<double[]> memory;
    double* history[2] = {nullptr, nullptr};
    int32_t delay = 0;
    int32_t next = 0; // the oldest sample of the history
    int32_t fadeLength = 1;
    int32_t position = 0; // 0: processed, fadeLength: delayed input
    bool target = false;
};

} // namespace qz
