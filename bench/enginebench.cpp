// ns per stereo frame of Engine::processBlock64/32 against the literal
// transcription, in five settings and three block sizes, plus a minute of
// digital silence (which must cost no more than sound: no denormals).
// Then the engine alone on the peer benchmark's test signal (testsignal.h):
// the settings the whole-bundle benchmark uses, each code path this CPU runs,
// parameter automation (a change of every writable parameter in every block
// of 32) against the same blocks without changes, and the sample rates
// 44.1, 48, 96 and 192 kHz. The "frame" counter is time per stereo frame.
//
// Built with QZ_BENCH_WITHOUT_CODE_PATHS it leaves out what needs the
// engine's choice of code paths, so the same settings and signal also
// measure an engine from before there were any (an older tree's qz_engine,
// bench/RESULTS.md shows how).
#include "benchsettings.h"
#include "engine/engine.h"
#include "literalengine.h"
#include "parameters/parameterset.h"
#include "testsignal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qz::Engine;
#ifndef QZ_BENCH_WITHOUT_CODE_PATHS
using qz::EngineCodePath;
#else
enum class EngineCodePath { Default };
#endif
using qz::ParameterValues;
using qzbench::Setting;
using qzbench::kTestSignalSettings;
using qz::test::LiteralEngine;

constexpr double kRate = 48000.0;
constexpr size_t kSignalFrames = 48000; // one second, looped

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

// The peer benchmark's test signal, 20 s, one per sample rate.
const qzbench::TestSignal& testSignal(double rate) {
    static std::map<double, std::unique_ptr<qzbench::TestSignal>> signals;
    auto& s = signals[rate];
    if (!s)
        s = std::make_unique<qzbench::TestSignal>(qzbench::makeTestSignal(20.0, rate));
    return *s;
}

void prepare(Engine& e, const Setting& s, int32_t block, double rate = kRate) {
    e.setSampleRate(rate);
    e.activate(block, s.values());
}
void prepare(LiteralEngine& e, const Setting& s, int32_t, double rate = kRate) {
    e.sampleRate = rate;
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

void perFrame(benchmark::State& state, double framesPerIteration) {
    state.counters["frame"] = benchmark::Counter(
        framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    perFrame(state, block);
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
    perFrame(state, static_cast<double>(minute));
}

// The test signal in blocks, round and round. With `automate`, before every
// block the five continuous parameters move a little and all eight writable
// ones are applied again, as a host's automation of each of them would.
// What the engine is given besides the stereo input: nothing, one channel
// (mono), a key (the signal from another point in it), or a 50 % mix.
enum class Routing { Stereo, Mono, Keyed, Mixed };
const char* routingName(Routing r) {
    switch (r) {
    case Routing::Stereo: return "Stereo";
    case Routing::Mono: return "Mono";
    case Routing::Keyed: return "Keyed";
    case Routing::Mixed: return "Mix50";
    }
    return "?";
}

template <typename Sample>
void runTestSignal(benchmark::State& state, const Setting& setting, int32_t block, double rate,
                   EngineCodePath path, bool automate, Routing routing = Routing::Stereo) {
    const qzbench::TestSignal& signal = testSignal(rate);
    Engine engine;
#ifndef QZ_BENCH_WITHOUT_CODE_PATHS
    if (!engine.useCodePath(path)) {
        state.SkipWithError("this CPU does not run that code path");
        return;
    }
#else
    (void)path;
#endif
    engine.setChannelCount(routing == Routing::Mono ? 1 : 2);
    prepare(engine, setting, block, rate);
    if (routing == Routing::Mixed) {
        ParameterValues v = setting.values();
        v.mix = 0.5;
        engine.applyParameters(v, true);
    }
    const std::vector<Sample>& l = qzbench::channel<Sample>(signal, 0);
    const std::vector<Sample>& r = qzbench::channel<Sample>(signal, 1);
    std::vector<Sample> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    Sample* outs[2] = {outL.data(), outR.data()};
    const ParameterValues base = setting.values();
    ParameterValues moving = base;
    size_t pos = 0;
    uint32_t blockIndex = 0;
    for (auto _ : state) {
        if (pos + static_cast<size_t>(block) > l.size())
            pos = 0;
        if (automate) {
            const double x = 0.04 * std::sin(2.0 * M_PI * static_cast<double>(blockIndex++ % 4096) / 4096.0);
            moving.attack = base.attack + x;
            moving.release = base.release + x;
            moving.threshold = base.threshold + x;
            moving.ratio = base.ratio + x;
            moving.outputGain = base.outputGain + x;
            engine.applyParameters(moving, false);
        }
        const Sample* ins[2] = {l.data() + pos, r.data() + pos};
        if (routing == Routing::Keyed) {
            const size_t at = (pos + l.size() / 2) % (l.size() - static_cast<size_t>(block));
            const Sample* key[2] = {l.data() + at, r.data() + at};
            if constexpr (sizeof(Sample) == 4)
                engine.processBlock32(ins, outs, block, key);
            else
                engine.processBlock64(ins, outs, block, key);
        } else {
            process<Sample>(engine, ins, outs, block);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        pos += static_cast<size_t>(block);
    }
    perFrame(state, block);
}

template <typename E, typename Sample>
void registerAll(const std::string& kind) {
    for (const Setting& s : kSettings)
        for (int32_t block : {32, 512, 4096})
            benchmark::RegisterBenchmark((kind + "/" + s.name + "/" + std::to_string(block)).c_str(),
                                         [&s, block](benchmark::State& st) { runSetting<E, Sample>(st, s, block); });
    benchmark::RegisterBenchmark((kind + "/SilenceMinute/512").c_str(), runSilence<E, Sample>)->Iterations(3);
}

template <typename Sample>
void registerTestSignal(const std::string& bits) {
#ifndef QZ_BENCH_WITHOUT_CODE_PATHS
    const EngineCodePath fastest = [] {
        Engine e;
        return e.codePath();
    }();
#else
    const EngineCodePath fastest = EngineCodePath::Default;
#endif
    for (const Setting& s : kTestSignalSettings)
        for (int32_t block : {32, 256})
            benchmark::RegisterBenchmark(("TestSignal" + bits + "/" + s.name + "/" + std::to_string(block)).c_str(),
                                         [&s, block, fastest](benchmark::State& st) {
                                             runTestSignal<Sample>(st, s, block, kRate, fastest, false);
                                         });
#ifndef QZ_BENCH_WITHOUT_CODE_PATHS
    // Every code path, in each setting.
    for (EngineCodePath path : qz::kBuiltCodePaths)
        if (Engine::codePathAvailable(path))
            for (const Setting& s : kTestSignalSettings)
                benchmark::RegisterBenchmark(
                    ("CodePath" + bits + "/" + Engine::codePathName(path) + "/" + s.name + "/256").c_str(),
                    [path, &s](benchmark::State& st) { runTestSignal<Sample>(st, s, 256, kRate, path, false); });
#endif
    // Routing: mono, a key and a mix against plain stereo, each setting.
    for (Routing routing : {Routing::Stereo, Routing::Mono, Routing::Keyed, Routing::Mixed})
        for (const Setting& s : kTestSignalSettings)
            benchmark::RegisterBenchmark(
                ("Routing" + bits + "/" + routingName(routing) + "/" + s.name + "/256").c_str(),
                [routing, &s, fastest](benchmark::State& st) {
                    runTestSignal<Sample>(st, s, 256, kRate, fastest, false, routing);
                });
    // Automation: the same blocks of 32 with and without a change of every
    // writable parameter in each.
    for (bool automate : {false, true})
        benchmark::RegisterBenchmark(("Automation" + bits + "/" + kTestSignalSettings[0].name + "/32/" +
                                      (automate ? "EveryBlock" : "None"))
                                         .c_str(),
                                     [automate, fastest](benchmark::State& st) {
                                         runTestSignal<Sample>(st, kTestSignalSettings[0], 32, kRate, fastest,
                                                               automate);
                                     });
    // Sample rates: the cost per frame must not grow with the rate.
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        benchmark::RegisterBenchmark(("SampleRate" + bits + "/" + kTestSignalSettings[0].name + "/256/" +
                                      std::to_string(static_cast<int>(rate)))
                                         .c_str(),
                                     [rate, fastest](benchmark::State& st) {
                                         runTestSignal<Sample>(st, kTestSignalSettings[0], 256, rate, fastest,
                                                               false);
                                     });
}

} // namespace

int main(int argc, char** argv) {
    registerAll<Engine, double>("Engine64");
    registerAll<LiteralEngine, double>("Literal64");
    registerAll<Engine, float>("Engine32");
    registerAll<LiteralEngine, float>("Literal32");
    registerTestSignal<double>("64");
    registerTestSignal<float>("32");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
