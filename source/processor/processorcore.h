#pragma once
// What every edition's processor holds around the engine, in no plug-in
// format's terms: the audio thread's settings, the lock-free hand-over of
// loaded states, and the engine with its activation. The VST 3 processor and
// the LV2 plug-in are thin adapters over one of these.
//
// Threads: the "audio thread" calls run while processing is active; the
// lifecycle calls (activate, deactivate) never overlap a block; loadState
// and newestState may come from another thread at any time.

#include "engine/engine.h"
#include "parameters/parametervalues.h"
#include "sharedparameters.h"

#include <atomic>
#include <cstdint>

namespace qz {

class ProcessorCore {
public:
    ProcessorCore();

    // Sample rates outside (0, kMaxSampleRate] or not finite are refused.
    static constexpr double kMaxSampleRate = 10'000'000.0;
    static bool acceptsSampleRate(double rate) { return rate > 0.0 && rate <= kMaxSampleRate; }

    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }
    // The audio thread's settings.
    const ParameterValues& values() const { return values_; }

    // Lifecycle. activate takes a loaded state still waiting, sizes the
    // engine for blocks up to maxBlockSize (limited to 1..65536; larger
    // blocks are processed in pieces) and primes it.
    void activate(int32_t maxBlockSize);
    void deactivate();
    bool isActive() const { return active_.load(); }

    // Any thread: a record read from the host. While processing runs the
    // audio thread takes it at its next block; otherwise it applies now.
    void loadState(const ParameterValues& loaded);
    // Any thread but the audio thread, after a record could not be read:
    // while inactive the settings are recomputed from the unchanged values.
    void reapplyIfInactive();
    // Any thread but the audio thread: what a saved state holds.
    ParameterValues newestState() const { return shared_.newest(); }

    // Audio thread, at the start of a block: takes a posted record and
    // applies it. True when one was taken.
    bool adoptPostedState();
    // Audio thread: takes a posted record without applying it, for a caller
    // that stores the block's own changes on top and recomputes once.
    bool takePostedState() { return shared_.takePosted(values_); }
    // Audio thread: stores one incoming normalized value (no recomputation).
    void store(uint32_t id, double normalized) { values_.store(id, normalized); }
    // Audio thread: recomputes the engine's settings from the values, with
    // prime the smoothers jump to their targets.
    void applyParameters(bool prime = false) { engine_.applyParameters(values_, prime); }
    // Audio thread: makes the settings now in force what newestState gives.
    void publish() { shared_.publish(values_); }

    // Audio thread: a block passes through unprocessed (no delay, meters 0)
    // when bypassed or when the engine is not ready (processing while
    // inactive, or memory could not be had at activation).
    bool passesThrough() const { return values_.bypass || !engine_.isReady(); }

private:
    ParameterValues values_;  // the audio thread's settings
    SharedParameters shared_; // hand-over to and from the host's other threads
    Engine engine_;
    std::atomic<bool> active_{false};
};

} // namespace qz
