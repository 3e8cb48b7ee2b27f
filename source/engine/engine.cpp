// Engine lifecycle: initialization, activation (memory, sizes, coefficients,
// the code path), deactivation, and the thin entry points of the block loops.
#include "engine.h"

#include "enginestate.h"
#include "parameters/parameterset.h"

#include <algorithm>
#include <new>

namespace qz {
namespace {

// 5 ms at about 200 MHz: beyond any real sample rate, still a sane size.
constexpr int32_t kMaxDelaySlots = 1 << 20;

// The delay line moves its history to the front once every `room` samples
// or so: with room at least four times the delay and four pieces, that copy
// costs at most a quarter of a sample per sample.
int32_t delayRoom(int32_t delay) { return 4 * std::max(kMaxPieceSamples, delay); }

// The fastest of the wanted path and those below it that the CPU runs.
EngineCodePath usablePath(EngineCodePath wanted) {
    for (int32_t p = static_cast<int32_t>(wanted); p > 0; --p)
        if (cpuRuns(static_cast<EngineCodePath>(p)))
            return static_cast<EngineCodePath>(p);
    return EngineCodePath::Reference;
}

BlockLoops loopsFor(EngineCodePath path) {
    return path == EngineCodePath::Reference ? referenceBlockLoops() : vectorBlockLoops(path);
}

} // namespace

Engine::Engine() : s(new EngineState) {
    s->path = usablePath(s->preferredPath);
    s->loops = loopsFor(s->path);
}

Engine::~Engine() { delete s; }

void Engine::initialize() {
    const EngineCodePath preferred = s->preferredPath;
    const int32_t channels = s->channels;
    *s = EngineState{};
    s->preferredPath = preferred;
    s->channels = channels;
    s->path = usablePath(preferred);
    s->loops = loopsFor(s->path);
}

void Engine::setSampleRate(double sampleRate) { s->sampleRate = sampleRate; }

double Engine::sampleRate() const { return s->sampleRate; }

bool Engine::activate(int32_t /*maxBlockSize*/, const ParameterValues& values) {
    s->ready = false;
    s->envelopeScratch = s->thresholdScratch = s->gainScratch = s->lnGainScratch = s->mixScratch = nullptr;
    s->memory.reset();
    s->delay.left = s->delay.right = s->delay.keyLeft = s->delay.keyRight = nullptr;

    const int32_t slots = delayLengthFor(s->sampleRate, EngineTimes::kLookAheadMs, kMaxDelaySlots);
    if (slots == 0)
        return false;
    const int32_t delay = slots - 1;
    const int32_t room = delayRoom(delay);
    const size_t channel = static_cast<size_t>(delay) + static_cast<size_t>(room) + 2 * DelayLine::kDelaySlack;
    const size_t meterTables = 4 * (static_cast<size_t>(kMaxPieceSamples) + 1);
    const size_t tables = meterTables + static_cast<size_t>(reductionTableSize(kMaxPieceSamples));
    const size_t scratch = static_cast<size_t>(kMaxPieceSamples) + 8;
    try {
        // Zeroed: the delay line starts silent. Main and key lines, two channels each.
        s->memory.reset(new double[4 * channel + tables + 5 * scratch]());
    } catch (const std::bad_alloc&) {
        return false;
    }

    s->aboveNow = false;
    s->detector.reset();
    s->detectorInput = 0.0; // what the silent delay line gives first
    s->holdCounter = 0;

    double* p = s->memory.get();
    s->delay.length = slots;
    s->delay.delay = delay;
    s->delay.room = room;
    s->delay.writeIndex = delay + DelayLine::kDelaySlack; // behind it, silence
    s->delay.left = p;
    s->delay.right = p + channel;
    s->delay.keyLeft = p + 2 * channel;
    s->delay.keyRight = p + 3 * channel;
    s->delay.keyLive = false;
    p += 4 * channel;

    s->holdWindowSamples = static_cast<int32_t>(EngineTimes::kHoldWindowMs * 0.001 * s->sampleRate + 0.5);
    s->meterFastCoef = makeOnePole(EngineTimes::kMeterFastMs, s->sampleRate);
    s->meterSlowCoef = makeOnePole(EngineTimes::kMeterSlowMs, s->sampleRate);
    s->meterTables = makeMeterTables(p, s->meterFastCoef, s->meterSlowCoef, kMaxPieceSamples);
    s->reductionFall =
        makeReductionFall(p + meterTables, onePoleCoefficient(kReductionFallMs, s->sampleRate), kMaxPieceSamples);
    s->heldReduction = 0.0;
    p += tables;
    s->envelopeScratch = p;
    s->thresholdScratch = p + scratch;
    s->gainScratch = p + 2 * scratch;
    s->lnGainScratch = p + 3 * scratch;
    s->mixScratch = p + 4 * scratch;
    s->smoothingCoef = makeOnePole(EngineTimes::kSmoothingMs, s->sampleRate);
    s->smoothingPowers = PolePowers8::of(s->smoothingCoef.pole);

    s->path = usablePath(s->preferredPath);
    s->loops = loopsFor(s->path);
    applyParameters(values, true);
    s->grid.lanes = 0;
    resetGrid(*s);
    s->meters = MeterValues{};
    s->ready = true;
    return true;
}

void Engine::deactivate() {
    s->ready = false;
    s->envelopeScratch = s->thresholdScratch = s->gainScratch = s->lnGainScratch = s->mixScratch = nullptr;
    s->memory.reset();
    s->delay.left = s->delay.right = s->delay.keyLeft = s->delay.keyRight = nullptr;
    s->delay.keyLive = false;
    s->meters = MeterValues{};
}

bool Engine::isReady() const { return s->ready; }

void Engine::setChannelCount(int32_t channels) { s->channels = channels == 1 ? 1 : 2; }

int32_t Engine::channelCount() const { return s->channels; }

void Engine::processBlock32(const float* const* in, float* const* out, int32_t numSamples,
                            const float* const* key) {
    if (numSamples > 0)
        processEngineBlock(*s, in, out, numSamples, key);
}

void Engine::processBlock64(const double* const* in, double* const* out, int32_t numSamples,
                            const double* const* key) {
    if (numSamples > 0)
        processEngineBlock(*s, in, out, numSamples, key);
}

int32_t Engine::delaySamples() const { return s->delay.delay; }

bool Engine::isAtRest() const {
    // At -120 dBFS the envelope is 60 dB below where the lowest threshold's
    // knee begins: the gain is 1, and what is left of the release could only
    // shift the first attack on new audio by a millionth of full scale.
    constexpr double kRestLevel = 1e-6;
    const Detector& d = s->detector;
    return s->smoothedThreshold == s->settings.thresholdLinear &&
           s->smoothedOutputGain == s->settings.outputGainLinear && s->smoothedMix == s->settings.mix &&
           d.envelope <= kRestLevel &&
           d.detectorLevel <= kRestLevel;
}

void Engine::delayedInput(double* left, double* right) const {
    const DelayLine& d = s->delay;
    const int32_t first = d.writeIndex - d.delay;
    for (int32_t i = 0; i < d.delay; ++i) {
        left[i] = dryInput(d.left[first + i]);
        right[i] = dryInput(d.right[first + i]);
    }
}

const MeterValues& Engine::meters() const { return s->meters; }

double reductionReading(const MeterValues& meters) {
    const ParameterDefinition& d = kParameterSet[kReduction];
    const double dB = meters.liftDb - meters.reductionDb;
    return dB < d.min ? d.min : dB > d.max ? d.max : dB;
}

void Engine::clearMeters() { s->meters = MeterValues{}; }

void Engine::setMeters(const MeterValues& values) { s->meters = values; }

bool Engine::codePathAvailable(EngineCodePath path) { return cpuRuns(path); }

const char* Engine::codePathName(EngineCodePath path) {
    switch (path) {
    case EngineCodePath::Reference:
        return "Reference";
    case EngineCodePath::Sse2:
        return "SSE2";
    case EngineCodePath::Avx2:
        return "AVX2";
    case EngineCodePath::Avx512:
        return "AVX-512";
    case EngineCodePath::Neon:
        return "NEON";
    case EngineCodePath::NeonPairs:
        return "NEON pairs";
    }
    return "?";
}

bool Engine::useCodePath(EngineCodePath path) {
    if (!cpuRuns(path))
        return false;
    s->preferredPath = path;
    // The loops keep different running state (the vector loops their grid):
    // a running engine changes path at its next activation.
    if (!s->ready) {
        s->path = path;
        s->loops = loopsFor(path);
    }
    return true;
}

EngineCodePath Engine::codePath() const { return s->path; }

} // namespace qz
