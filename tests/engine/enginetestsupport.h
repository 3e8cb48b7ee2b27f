/*
 * Test signals and plain-unit settings are built here, and one block loop drives either qz::Engine
 * or LiteralEngine, collecting the output and one meter reading per block. Settings::values turns
 * milliseconds, dB and percent into the normalized ParameterValues both engines take. The activate
 * overloads set the sample rate before activation. run copies the input into the sample type under
 * test, calls an optional hook before each block and reads the meters after it.
 */
#pragma once
// Signals, settings and a block runner shared by the engine tests: the same
// runner drives qz::Engine and the literal transcription.

#include "engine/engine.h"
#include "literalengine.h"
#include "parameters/parameterset.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace qz::test {

// l and r are expected to have the same length; size() reports l's alone.
struct Stereo {
    std::vector<double> l, r;
    size_t size() const { return l.size(); }
};

// 20 dB per decade of amplitude: -20 dB gives 0.1, +6 dB about 1.995.
inline double dbToLinear(double dB) { return std::pow(10.0, dB * 0.05); }
inline double linearToDb(double x) { return 20.0 * std::log10(x); }

// Normalized values from plain ones, through the one parameter table.
struct Settings {
    // Plain-unit defaults: a preset built with designated initializers changes only the fields it
    // names and keeps these for the rest.
    double attackMs = 100.0;
    double releaseMs = 500.0;
    double thresholdDb = -20.0;
    double ratio = 4.0;
    double outputGainDb = 0.0;
    bool softKnee = false;
    bool lookAhead = false;
    double mixPercent = 100.0;

    // Each field goes through the same kParameterSet entry the engine uses, so a test written in
    // dB or ms lands on the normalized value the engine will map back.
    ParameterValues values() const {
        ParameterValues v;
        v.attack = toNormalized(kParameterSet[kAttack], attackMs);
        v.release = toNormalized(kParameterSet[kRelease], releaseMs);
        v.threshold = toNormalized(kParameterSet[kThreshold], thresholdDb);
        v.ratio = toNormalized(kParameterSet[kRatio], ratio);
        v.outputGain = toNormalized(kParameterSet[kOutputGain], outputGainDb);
        // ParameterValues keeps the knee as an integer: 1 for soft, 0 for hard.
        v.softKnee = softKnee ? 1 : 0;
        v.lookAhead = lookAhead;
        v.mix = toNormalized(kParameterSet[kMix], mixPercent);
        return v;
    }
};

// --- signals ---
inline Stereo sine(size_t n, double amplitude, double hz, double rate, double rightFactor = 1.0) {
    Stereo s{std::vector<double>(n), std::vector<double>(n)};
    for (size_t i = 0; i < n; ++i) {
        // The phase comes from the sample index, so a longer signal begins with exactly the
        // samples of a shorter one.
        s.l[i] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
        s.r[i] = rightFactor * s.l[i];
    }
    return s;
}
inline Stereo constant(size_t n, double left, double right) {
    return {std::vector<double>(n, left), std::vector<double>(n, right)};
}
// The same seed always yields the same samples; left and right take alternate draws from one
// generator, so they differ.
inline Stereo noise(size_t n, double amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    Stereo s{std::vector<double>(n), std::vector<double>(n)};
    for (size_t i = 0; i < n; ++i) {
        s.l[i] = dist(gen);
        s.r[i] = dist(gen);
    }
    return s;
}
// Tone bursts: loud for `on` samples, quiet for `off`, repeating.
inline Stereo bursts(size_t n, double loud, double quiet, size_t on, size_t off, double rate) {
    Stereo s = sine(n, 1.0, 997.0, rate, -0.7);
    for (size_t i = 0; i < n; ++i) {
        // The envelope repeats every on + off samples: with on = 100 and off = 300, sample 350
        // sits at 350 in the cycle and gets the quiet level.
        const double a = (i % (on + off)) < on ? loud : quiet;
        s.l[i] *= a;
        s.r[i] *= a;
    }
    return s;
}

// --- running ---
struct Recorded {
    Stereo out;
    // Has one entry per processed block, taken just after that block, in block order.
    std::vector<MeterValues> meters; // one per block
};

inline MeterValues metersOf(const Engine& e) { return e.meters(); }
inline MeterValues metersOf(const LiteralEngine& e) {
    // Copies the transcription's public meter fields in the order vuIn, vuOut, overIn, overOut,
    // above, reductionDb, liftDb.
    return {e.vuIn, e.vuOut, e.overIn, e.overOut, e.above, e.reductionDb, e.liftDb};
}

template <typename Sample, typename E>
void processOne(E& engine, const Sample* const* in, Sample* const* out, int32_t n,
                const Sample* const* key = nullptr) {
    // The sample width picks the entry point: 4-byte samples use processBlock32, all others
    // processBlock64.
    if constexpr (sizeof(Sample) == 4)
        engine.processBlock32(in, out, n, key);
    else
        engine.processBlock64(in, out, n, key);
}

// Runs `in` through the engine in blocks whose sizes cycle through `blocks`.
// `beforeBlock` (optional) is called with the start sample of every block;
// `key` (optional, as long as `in`) is the detector's key.
template <typename Sample, typename E>
Recorded run(E& engine, const Stereo& in, const std::vector<int32_t>& blocks,
             const std::function<void(size_t)>& beforeBlock = {}, const Stereo* key = nullptr) {
    const size_t n = in.size();
    // The input is converted to the tested sample type once, so a float run sees input already
    // rounded to float.
    std::vector<Sample> inL(in.l.begin(), in.l.end()), inR(in.r.begin(), in.r.end());
    std::vector<Sample> keyL, keyR;
    if (key) {
        keyL.assign(key->l.begin(), key->l.end());
        keyR.assign(key->r.begin(), key->r.end());
    }
    std::vector<Sample> outL(n), outR(n);
    Recorded rec;
    size_t pos = 0;
    // blocks must be non-empty and hold positive sizes: the size is taken modulo blocks.size(),
    // and a zero entry would never advance pos.
    for (size_t b = 0; pos < n; ++b) {
        // The last block is cut to what is left: 1000 samples with {512} run as 512 and then 488.
        const auto len = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), n - pos));
        // Called before the block is processed, so parameter changes made here already apply to
        // that block.
        if (beforeBlock)
            beforeBlock(pos);
        const Sample* ins[2] = {inL.data() + pos, inR.data() + pos};
        Sample* outs[2] = {outL.data() + pos, outR.data() + pos};
        // Key pointers advance with the input, so the key must be at least as long as the input.
        const Sample* keys[2] = {key ? keyL.data() + pos : nullptr, key ? keyR.data() + pos : nullptr};
        processOne<Sample>(engine, ins, outs, len, key ? keys : nullptr);
        rec.meters.push_back(metersOf(engine));
        pos += static_cast<size_t>(len);
    }
    rec.out.l.assign(outL.begin(), outL.end());
    rec.out.r.assign(outR.begin(), outR.end());
    return rec;
}

// An engine made active at `rate` with `settings`.
inline void activate(Engine& e, const Settings& settings, double rate = 48000.0, int32_t maxBlock = 512) {
    // The rate has to be in place before activate, which sizes the engine from it.
    e.setSampleRate(rate);
    e.activate(maxBlock, settings.values());
}
inline void activate(LiteralEngine& e, const Settings& settings, double rate = 48000.0) {
    // sampleRate and values are set before setActive(true), because that call computes the delay
    // line and every pole from them.
    e.sampleRate = rate;
    e.values = settings.values();
    e.setActive(true);
}

} // namespace qz::test
