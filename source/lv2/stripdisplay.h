#pragma once
// The picture Ardour shows in its mixer strip for the LV2 edition: the static
// curve for the current threshold, ratio and knee, a dot on it at the input
// level, and the gain-reduction bar (layout in striplayout.h).
//
// Threads: run() hands each block's readings to update() on the audio thread,
// which never allocates, locks or waits; it publishes them through a sequence
// counter and asks the host for a redraw at most kRedrawRateHz times a second,
// and only when something the picture shows has changed. The host calls
// render() on its user-interface thread; it draws with cairo into an image it
// keeps until the size changes or the display is destroyed.

#include "engine/gaincurve.h"
#include "inlinedisplayext.h"
#include "striplayout.h"

#include <atomic>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace qz::lv2 {

// The settings the picture depends on.
struct StripSettings {
    double thresholdDb = -20.0;
    double ratio = 4.0;
    bool softKnee = false;
    bool bypassed = false;
    bool operator==(const StripSettings&) const = default;
};

// Everything the picture shows.
struct StripReadings {
    double inputDb = kStripFloorDb; // the input meter, kStripFloorDb to 0
    double reductionDb = 0.0;       // 0 or more
    StripSettings settings;
};

// The compressor's static curve for a set of settings, from the gain
// computer's own rules (gaincurve.h): the gain it applies to a steady signal
// whose detector level is the given input level.
class StaticCurve {
public:
    StaticCurve() { prepare(StripSettings{}); }
    // No allocation: the audio thread prepares one when the settings change.
    void prepare(const StripSettings& settings);
    // The gain in dB (below 0 where the curve compresses) at inputDb.
    double gainDb(double inputDb) const;

private:
    GainCurve curve;
    double thresholdLinear = 0.1;
    bool softKnee = false;
};

class StripDisplay {
public:
    static constexpr double kRedrawRateHz = 30.0;

    StripDisplay() = default;
    ~StripDisplay();
    StripDisplay(const StripDisplay&) = delete;
    StripDisplay& operator=(const StripDisplay&) = delete;

    // Set-up, before any run: the host's redraw request (null when the host
    // offers none: render still works, nothing is requested), and the sample
    // rate, which sets the least distance between requests in samples.
    void setHost(const InlineDisplayQueueDraw* queueDraw) { host = queueDraw; }
    void setSampleRate(double sampleRate);

    // Set-up: the readings before the first run, which a render shows
    // without being asked for.
    void start(const StripReadings& now);
    // Audio thread, once per run of numSamples samples: the readings after it.
    void update(const StripReadings& now, uint32_t numSamples);

    // The host's thread: the picture of the newest readings for the space
    // offered, or null when there is none (no width or height, or no memory).
    InlineDisplayImage* render(uint32_t maxWidth, uint32_t maxHeight);

    // Any thread: the newest readings published.
    StripReadings published() const;

private:
    // A seqlock: the audio thread writes the fields between two increments
    // of the sequence, the reader retries while it is odd or has moved.
    struct Shared {
        std::atomic<uint32_t> sequence{0};
        std::atomic<double> inputDb{kStripFloorDb};
        std::atomic<double> reductionDb{0.0};
        std::atomic<double> thresholdDb{StripSettings{}.thresholdDb};
        std::atomic<double> ratio{StripSettings{}.ratio};
        std::atomic<bool> softKnee{false};
        std::atomic<bool> bypassed{false};
    };
    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

    // What a redraw would show differently, to a tenth of a dB for levels.
    static bool differsOnScreen(const StripReadings& a, const StripReadings& b);
    void publish(const StripReadings& now);
    void draw(const StripReadings& readings, const StripLayout& layout);

    // Audio thread.
    const InlineDisplayQueueDraw* host = nullptr;
    uint64_t redrawInterval = 1600; // samples
    uint64_t sinceRequest = ~uint64_t{0} / 2;
    StripReadings requested; // what the last request was for

    Shared shared;

    // Host's thread.
    cairo_surface_t* surface = nullptr;
    InlineDisplayImage image{};
    StripReadings drawn;
    bool drawnValid = false;
};

} // namespace qz::lv2
