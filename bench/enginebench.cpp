// ns per stereo frame of Engine::processBlock64/32 against the literal
// transcription, in five settings and three block sizes, plus a minute of
// digital silence (which must cost no more than sound: no denormals).
// The "frame" counter is time per stereo frame.
#include "engine/engine.h"
#include "literalengine.h"
#include "parameters/parameterset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using qz::Engine;
using qz::ParameterValues;
using qz::test::LiteralEngine;

constexpr double kRate = 48000.0;
constexpr size_t kSignalFrames = 48000; // one second, looped

struct Setting {
    const char* name;
    double attackMs, releaseMs, thresholdDb, ratio;
    bool softKnee, lookAhead;
    double amplitude; // of the test signal: a sine with a little noise

    ParameterValues values() const {
        ParameterValues v;
        v.attack = qz::toNormalized(qz::kParameterSet[qz::kAttack], attackMs);
        v.release = qz::toNormalized(qz::kParameterSet[qz::kRelease], releaseMs);
        v.threshold = qz::toNormalized(qz::kParameterSet[qz::kThreshold], thresholdDb);
        v.ratio = qz::toNormalized(qz::kParameterSet[qz::kRatio], ratio);
        v.softKnee = softKnee ? 1 : 0;
        v.lookAhead = lookAhead;
        return v;
    }
};

const Setting kSettings[] = {
    {"DefaultsBelowThreshold", 100.0, 500.0, -20.0, 4.0, false, false, 0.01},
    {"HeavyHardKnee", 5.0, 100.0, -40.0, 20.0, false, false, 0.7},
    {"SoftKneeRegion", 20.0, 300.0, -20.0, 4.0, true, false, 0.12},
    {"SoftKneeHeavy", 5.0, 100.0, -40.0, 20.0, true, false, 0.7},
    {"LookAhead", 1.0, 100.0, -30.0, 8.0, false, true, 0.5},
};

template <typename Sample>
struct Signal {
    std::vector<Sample> l, r;
    explicit Signal(double amplitude) : l(kSignalFrames), r(kSignalFrames) {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> noise(-0.1, 0.1);
        for (size_t i = 0; i < kSignalFrames; ++i) {
            const double x = std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kRate);
            l[i] = static_cast<Sample>(amplitude * (x + noise(gen)));
            r[i] = static_cast<Sample>(amplitude * (0.8 * x + noise(gen)));
        }
    }
};

void prepare(Engine& e, const Setting& s, int32_t block) {
    e.setSampleRate(kRate);
    e.activate(block, s.values());
}
void prepare(LiteralEngine& e, const Setting& s, int32_t) {
    e.sampleRate = kRate;
    e.values = s.values();
    e.setActive(true);
}

template <typename Sample, typename E>
void process(E& e, const Sample* const* in, Sample* const* out, int32_t n) {
    if constexpr (sizeof(Sample) == 4)
        e.processBlock32(in, out, n);
    else
        e.processBlock64(in, out, n);
}

template <typename E, typename Sample>
void runSetting(benchmark::State& state, const Setting& setting, int32_t block) {
    E engine;
    prepare(engine, setting, block);
    const Signal<Sample> signal(setting.amplitude);
    std::vector<Sample> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    Sample* outs[2] = {outL.data(), outR.data()};
    size_t pos = 0;
    for (auto _ : state) {
        if (pos + static_cast<size_t>(block) > kSignalFrames)
            pos = 0;
        const Sample* ins[2] = {signal.l.data() + pos, signal.r.data() + pos};
        process<Sample>(engine, ins, outs, block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        pos += static_cast<size_t>(block);
    }
    state.counters["frame"] =
        benchmark::Counter(static_cast<double>(block), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// One minute of zeros per iteration, in blocks of 512.
template <typename E, typename Sample>
void runSilence(benchmark::State& state) {
    constexpr int32_t block = 512;
    constexpr size_t minute = 60 * 48000;
    E engine;
    prepare(engine, kSettings[0], block);
    std::vector<Sample> zeros(block, Sample(0)), outL(block), outR(block);
    const Sample* ins[2] = {zeros.data(), zeros.data()};
    Sample* outs[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        for (size_t done = 0; done < minute; done += block)
            process<Sample>(engine, ins, outs, block);
        benchmark::DoNotOptimize(outL.data());
    }
    state.counters["frame"] = benchmark::Counter(
        static_cast<double>(minute), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename E, typename Sample>
void registerAll(const std::string& kind) {
    for (const Setting& s : kSettings)
        for (int32_t block : {32, 512, 4096})
            benchmark::RegisterBenchmark((kind + "/" + s.name + "/" + std::to_string(block)).c_str(),
                                         [&s, block](benchmark::State& st) { runSetting<E, Sample>(st, s, block); });
    benchmark::RegisterBenchmark((kind + "/SilenceMinute/512").c_str(), runSilence<E, Sample>)->Iterations(3);
}

} // namespace

int main(int argc, char** argv) {
    registerAll<Engine, double>("Engine64");
    registerAll<LiteralEngine, double>("Literal64");
    registerAll<Engine, float>("Engine32");
    registerAll<LiteralEngine, float>("Literal32");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
