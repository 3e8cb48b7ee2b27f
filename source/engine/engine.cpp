// Engine lifecycle: initialization, activation (memory, sizes, coefficients),
// deactivation, and the thin entry points of the block loops.
#include "engine.h"

#include "enginestate.h"

#include <algorithm>
#include <new>

namespace qz {
namespace {

// Pieces larger than this gain nothing and only leave the caches.
constexpr int32_t kMaxPieceSamples = 2048;
// The piece size when the host names no usable maximum block size.
constexpr int32_t kDefaultPieceSamples = 1024;
// 5 ms at about 200 MHz: beyond any real sample rate, still a sane size.
constexpr int32_t kMaxDelaySlots = 1 << 20;

int32_t pieceCapacity(int32_t maxBlockSize) {
    const int32_t n = maxBlockSize < 1 ? kDefaultPieceSamples : std::min(maxBlockSize, kMaxPieceSamples);
    return (n + 3) / 4 * 4; // whole vectors for the gain stage
}

} // namespace

Engine::Engine() : s(new EngineState) {}

Engine::~Engine() { delete s; }

void Engine::initialize() { *s = EngineState{}; }

void Engine::setSampleRate(double sampleRate) { s->sampleRate = sampleRate; }

double Engine::sampleRate() const { return s->sampleRate; }

bool Engine::activate(int32_t maxBlockSize, const ParameterValues& values) {
    s->ready = false;
    s->memory.reset();
    s->delay.left = s->delay.right = nullptr;
    s->scratch = BlockScratch{};

    const int32_t slots = delayLengthFor(s->sampleRate, EngineTimes::kLookAheadMs, kMaxDelaySlots);
    if (slots == 0)
        return false;
    const int32_t capacity = pieceCapacity(maxBlockSize);
    // Arrays a little more than the capacity apart, so that equal indexes of
    // different arrays do not share their low 12 address bits (4K aliasing).
    const size_t stride = static_cast<size_t>(capacity) + 8;
    const size_t total = 2 * static_cast<size_t>(slots) + 6 * stride;
    try {
        s->memory.reset(new double[total]()); // zeroed: the delay line starts silent
    } catch (const std::bad_alloc&) {
        return false;
    }

    s->aboveNow = false;
    s->detector.reset();
    s->holdCounter = 0;

    double* p = s->memory.get();
    s->delay.length = slots;
    s->delay.delay = slots - 1;
    s->delay.writeIndex = 0;
    s->delay.left = p;
    s->delay.right = p + slots;
    p += 2 * static_cast<size_t>(slots);
    s->scratch.capacity = capacity;
    s->scratch.threshold = p;
    s->scratch.outputGain = p + 1 * stride;
    s->scratch.envelope = p + 2 * stride;
    s->scratch.left = p + 3 * stride;
    s->scratch.right = p + 4 * stride;
    s->scratch.inputMax = p + 5 * stride;

    s->holdWindowSamples = static_cast<int32_t>(EngineTimes::kHoldWindowMs * 0.001 * s->sampleRate + 0.5);
    s->meterFastCoef = makeOnePole(EngineTimes::kMeterFastMs, s->sampleRate);
    s->meterSlowCoef = makeOnePole(EngineTimes::kMeterSlowMs, s->sampleRate);
    s->smoothingCoef = makeOnePole(EngineTimes::kSmoothingMs, s->sampleRate);

    applyParameters(values, true);
    s->meters = MeterValues{};
    s->gainStage = selectGainStage();
    s->ready = true;
    return true;
}

void Engine::deactivate() {
    s->ready = false;
    s->memory.reset();
    s->delay.left = s->delay.right = nullptr;
    s->scratch = BlockScratch{};
    s->meters = MeterValues{};
}

bool Engine::isReady() const { return s->ready; }

void Engine::processBlock32(const float* const* in, float* const* out, int32_t numSamples) {
    if (numSamples > 0)
        processEngineBlock(*s, in, out, numSamples);
}

void Engine::processBlock64(const double* const* in, double* const* out, int32_t numSamples) {
    if (numSamples > 0)
        processEngineBlock(*s, in, out, numSamples);
}

int32_t Engine::delaySamples() const { return s->delay.delay; }

const MeterValues& Engine::meters() const { return s->meters; }

void Engine::clearMeters() { s->meters = MeterValues{}; }

} // namespace qz
