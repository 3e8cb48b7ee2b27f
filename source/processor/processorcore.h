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
#include "timedbypass.h"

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
    // when the engine is not ready (processing while inactive, or memory
    // could not be had at activation).
    bool passesThrough() const { return !engine_.isReady(); }

    // While inactive: the main buses' channels, 2 (stereo) or 1 (mono).
    void setChannelCount(int32_t channels) { engine_.setChannelCount(channels); }
    int32_t channelCount() const { return engine_.channelCount(); }

    // Audio thread, with a ready engine: one block of channels 0 and 1 (0
    // alone in mono; out may be in) through the engine and Bypass.
    // key: null when no key is connected, else its two channels (a mono key
    // given twice); the detector hears it while Sidechain is External.
    // keySilent: the host flags the key silent (it is then fed as zeros).
    // inputSilent: the host says
    // the input is silence; the engine is then fed silence (whatever the
    // buffers hold), so what the delay line still holds comes out and the
    // detector releases as it would on zeros, and the output is exactly 0
    // from the point where the delay line holds silence only. Meters are
    // cleared while Bypass is on.
    template <typename Sample>
    void process(const Sample* const* in, Sample* const* out, int32_t numSamples, bool inputSilent,
                 const Sample* const* key = nullptr, bool keySilent = false);
    // Audio thread: whether a key given now would be heard (Sidechain is
    // External).
    bool listensToKey() const { return values_.sidechain; }
    // Audio thread: whether a silent block would change nothing: the delay
    // line holds silence only and the engine is at rest. Such a block need
    // not be processed (clear the outputs, flag them silent, clear the
    // meters, skipSilentBlock).
    bool isDrained() const { return silentSamples_ >= engine_.delaySamples() && engine_.isAtRest(); }
    // Audio thread: the state of a silent block that was not processed.
    void skipSilentBlock();

private:
    // The largest piece processed at once (what the scratch space holds).
    static constexpr int32_t kPiece = 512;

    template <typename Sample>
    void processPiece(const Sample* const* in, Sample* const* out, int32_t n, const Sample* const* key);

    ParameterValues values_;  // the audio thread's settings
    SharedParameters shared_; // hand-over to and from the host's other threads
    Engine engine_;
    TimedBypass bypass_;
    // Silent samples fed to the engine since it last had audio; from the
    // delay on, the delay line holds silence.
    int64_t silentSamples_ = 0;
    double dry_[2][kPiece] = {};      // a piece's input, kept from in-place output
    const double zeros_[kPiece] = {}; // silence to feed, as doubles or floats
    std::atomic<bool> active_{false};
};

} // namespace qz
