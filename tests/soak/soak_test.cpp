// Long-run stability: the built bundle, driven through our host library for a
// bounded time with random audio, random automation of every settable
// parameter, random bypass, random block sizes and sample sizes, and state
// loads both between blocks and from a second thread at random moments.
//
// Checks: every process call answers kResultOk, every output sample is finite
// once the input has been finite for longer than latency + one block, every
// meter value sent lies in [0, 1], getState always writes a whole record and
// the controller's values stay in [0, 1].
//
// SOAK_SECONDS sets the running time (default 30), SOAK_SEED the seed.

#include "finitewindow.h"
#include "soakchecks.h"
#include "soaksignal.h"
#include "soakstate.h"

#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/process_runner.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Any unset, unparseable, zero or negative SOAK_SECONDS falls back to 30 seconds, since atof
// yields 0 for text it cannot read: "abc" gives 0, and "-5" gives -5; both become 30.
double secondsFromEnvironment() {
    const char* text = std::getenv("SOAK_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 30.0;
}

uint64_t seedFromEnvironment() {
    const char* text = std::getenv("SOAK_SEED");
    // Base 0 lets strtoull take decimal, 0x-prefixed hex or 0-prefixed octal; text it cannot parse
    // yields seed 0.
    return text ? std::strtoull(text, nullptr, 0) : 0x5eed'2024ull;
}

IPtr<MemoryStream> streamOf(const std::vector<uint8_t>& bytes) {
    auto stream = owned(new MemoryStream);
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    // Rewinds after writing so that setState reads the record from its first byte rather than from
    // the end.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// setState with a random record; returns a problem or an empty string.
std::string loadRandomState(IComponent* component, std::mt19937_64& rng) {
    const auto record = soak::randomStateRecord(rng);
    const tresult result = component->setState(streamOf(record.bytes));
    // Records shorter than kRecordSize must be refused with kResultFalse. Longer ones, with
    // trailing bytes or the 16-byte extension, must be accepted.
    const tresult expected = record.complete ? kResultOk : kResultFalse;
    if (result != expected)
        return "setState of " + std::to_string(record.bytes.size()) + " bytes answered " + std::to_string(result);
    MemoryStream written;
    // Whatever was loaded or refused, getState must then write the full kWrittenSize bytes,
    // extension included.
    if (component->getState(&written) != kResultOk || written.getSize() != soak::kWrittenSize)
        return "getState did not write a whole record";
    return {};
}

// Parameters a host may automate: everything that is not read-only.
std::vector<ParamID> settableParameters(const vst3host::PluginInstance& plugin) {
    std::vector<ParamID> ids;
    for (const auto& p : plugin.parameters())
        if (!p.isReadOnly())
            ids.push_back(p.info.id);
    return ids;
}

// Only otherThreadLoads is atomic because the loader thread increments it; every other count is
// touched only by the thread running the segments.
struct Counts {
    int64_t blocks = 0, samples = 0, segments = 0, automationPoints = 0, bypassChanges = 0;
    int64_t audioThreadLoads = 0, finiteChecks = 0;
    std::atomic<int64_t> otherThreadLoads{0};
};

class SoakRun {
public:
    // The deadline is fixed once at construction and shared by every segment: 0.5 seconds gives a
    // 500 ms deadline.
    SoakRun(uint64_t seed, double seconds)
        : rng(seed), deadline(std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0))) {}

    void run() {
        auto module = vst3host::Module::load(QZ_BUNDLE_PATH);
        ASSERT_TRUE(module) << module.error();
        auto plugin = vst3host::PluginInstance::create(module.value());
        ASSERT_TRUE(plugin) << plugin.error();
        ASSERT_NE(plugin.value()->controller(), nullptr);
        settable = settableParameters(*plugin.value());
        ASSERT_FALSE(settable.empty());

        // Each pass starts a fresh runner with a new random configuration, so one plug-in instance
        // sees many restarts with different rates, block sizes and sample sizes.
        while (std::chrono::steady_clock::now() < deadline && !tooManyFailures())
            runSegment(*plugin.value());

        std::printf("soak: %lld segments, %lld blocks, %lld samples, %lld automation points, "
                    "%lld bypass changes, %lld + %lld state loads, %lld blocks checked for finite output\n",
                    static_cast<long long>(counts.segments), static_cast<long long>(counts.blocks),
                    static_cast<long long>(counts.samples), static_cast<long long>(counts.automationPoints),
                    static_cast<long long>(counts.bypassChanges), static_cast<long long>(counts.audioThreadLoads),
                    static_cast<long long>(counts.otherThreadLoads.load()),
                    static_cast<long long>(counts.finiteChecks));
        EXPECT_GT(counts.blocks, 0);
        // With 1000 blocks this needs at least 251 checked blocks, so a window that never admits a
        // check cannot pass unnoticed.
        EXPECT_GT(counts.finiteChecks, counts.blocks / 4) << "too few blocks could be checked";
    }

private:
    // Stops the run after ten failures, so a broken build reports a handful of problems rather
    // than one per block.
    bool tooManyFailures() const { return failures >= 10; }
    void fail(const std::string& what) {
        ++failures;
        ADD_FAILURE() << what << " (segment " << counts.segments << ", block " << counts.blocks << ")";
    }

    vst3host::ProcessConfig randomConfig() {
        static constexpr double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
        static constexpr int32 sizes[] = {1, 17, 64, 256, 512, 1024, 4096, 8192};
        vst3host::ProcessConfig config;
        config.sampleRate = rates[rng() % std::size(rates)];
        config.maxBlockSize = sizes[rng() % std::size(sizes)];
        config.use64Bit = rng() % 2 == 0;
        config.processMode = rng() % 2 ? kRealtime : kOffline;
        return config;
    }

    void runSegment(vst3host::PluginInstance& plugin) {
        ++counts.segments;
        vst3host::ProcessRunner runner(plugin);
        const auto config = randomConfig();
        const auto status = runner.start(config);
        if (!status) {
            fail("start: " + status.error());
            return;
        }
        runner.setInPlace(rng() % 3 == 0);
        // The window spans latency plus the largest block: a latency of 128 with a maximum block
        // of 512 gives 640 engine samples.
        const int64_t window = static_cast<int64_t>(runner.latencySamples()) + config.maxBlockSize;
        soak::FiniteWindow finite(window);
        soak::SignalSource source(rng);

        // The second thread loads states while blocks run, as a host's user
        // interface thread does when the user picks a preset.
        std::atomic<bool> stopLoader{false};
        std::atomic<int64_t> loadsStarted{0}, loadsFinished{0};
        std::atomic<int> loaderFailures{0};
        std::string loaderProblem;
        // The loader gets its own generator, seeded by one draw from rng, because mt19937_64 is
        // not safe to share between threads. Its timing is not reproducible, only its sequence of
        // records.
        std::thread loader([&, seed = rng()] {
            std::mt19937_64 loaderRng(seed);
            while (!stopLoader.load()) {
                // Sleeps between 0 and 19999 microseconds between loads, so loads land at varying
                // points relative to blocks.
                std::this_thread::sleep_for(std::chrono::microseconds(loaderRng() % 20000));
                // Counting starts before and finishes after each load, so the audio thread can
                // tell whether a load overlapped a block.
                ++loadsStarted;
                const auto problem = loadRandomState(plugin.component(), loaderRng);
                ++loadsFinished;
                ++counts.otherThreadLoads;
                // The post-increment is zero only on the first failure, so only the first
                // problem's text is kept; the total goes in the count.
                if (!problem.empty() && loaderFailures++ == 0)
                    loaderProblem = problem;
            }
        });

        // A segment runs between 200 and 3199 blocks unless the deadline or the failure cap ends
        // it sooner.
        const int64_t blocks = 200 + static_cast<int64_t>(rng() % 3000);
        int64_t position = 0;
        for (int64_t b = 0; b < blocks && !tooManyFailures(); ++b) {
            // The clock is read only once every 64 blocks.
            if ((b & 63) == 0 && std::chrono::steady_clock::now() >= deadline)
                break;
            // n can be 0, so processing is also exercised with an empty block.
            const int32 n = randomBlockSize(config.maxBlockSize);
            const bool inputFinite = fillInput(runner, source, n);
            addAutomation(runner, n);
            if (rng() % 200 == 0) {
                const auto problem = loadRandomState(plugin.component(), rng);
                ++counts.audioThreadLoads;
                if (!problem.empty())
                    fail(problem);
            }
            // Decided before noteBlock records this block: the window is judged on earlier blocks,
            // plus whether this block's own input is finite.
            const bool mustBeFinite = finite.outputMustBeFinite(inputFinite);
            const int64_t loadsBefore = loadsStarted.load();
            // A load already in progress makes the block unsure even if it finishes before the
            // check after process.
            const bool noLoadRunning = loadsBefore == loadsFinished.load();
            if (runner.process(n) != kResultOk)
                fail("process answered an error");
            // Automation is cleared after each block so it is not replayed in the next one.
            runner.inputChanges().clear();
            // getState tells whether the block was bypassed, provided no load
            // from the other thread came in between.
            const bool bypassed = stateBypass(plugin.component());
            // Sure only when no load was running before process and none started before getState
            // read the bypass switch.
            const bool sure = noLoadRunning && loadsStarted.load() == loadsBefore;
            // Bits 1 and 2 are the left and right silence flags set by fillInput; the block counts
            // as silent only with both set.
            const bool silent = (runner.inputBus().silenceFlags & 3) == 3;
            // The engine clock advances only for blocks known to have run through the engine:
            // sure, not bypassed, not silent and not empty.
            finite.noteBlock(n, inputFinite, sure && !bypassed && !silent && n > 0);
            if (mustBeFinite) {
                checkOutput(runner, position, n);
                ++counts.finiteChecks;
            }
            // Meter values are checked on every block, including those whose output need not be
            // finite.
            if (const auto problem = soak::checkMeterChanges(runner.outputChanges()); !problem.empty())
                fail(problem);
            position += n;
            ++counts.blocks;
            counts.samples += n;
        }

        // The loader captures this function's locals and the plugin by reference, so it must be
        // joined before they leave scope and before the runner stops.
        stopLoader = true;
        loader.join();
        if (loaderFailures > 0)
            fail("state loads on the second thread: " + std::to_string(loaderFailures.load()) +
                 " failed, the first: " + loaderProblem);
        runner.stop();
        // Run after each segment, so out-of-range automation and damaged state records have had
        // their effect on the controller.
        checkController(plugin);
    }

    // One block in ten is empty and two in ten are the maximum; the rest are uniform in
    // 1..maxBlock. With maxBlock 1, a block is always 0 or 1 samples.
    int32 randomBlockSize(int32 maxBlock) {
        const auto pick = rng() % 10;
        if (pick == 0)
            return 0;
        if (pick < 3)
            return maxBlock;
        return 1 + static_cast<int32>(rng() % static_cast<uint64_t>(maxBlock));
    }

    // Fills both input channels; true when every sample is finite.
    bool fillInput(vst3host::ProcessRunner& runner, soak::SignalSource& source, int32 n) {
        bool leftSilent = true, rightSilent = true, allFinite = true;
        const bool is64 = runner.config().use64Bit;
        for (int32 i = 0; i < n; ++i) {
            double l = 0, r = 0;
            source.next(l, r);
            if (is64) {
                runner.input64(0)[i] = l;
                runner.input64(1)[i] = r;
            } else {
                runner.input32(0)[i] = static_cast<float>(l);
                runner.input32(1)[i] = static_cast<float>(r);
                // Reads the stored floats back, so finiteness and silence are judged on what the
                // plug-in receives; a double too small for float reads back as 0 and counts as
                // silent.
                l = runner.input32(0)[i];
                r = runner.input32(1)[i];
            }
            allFinite = allFinite && std::isfinite(l) && std::isfinite(r);
            leftSilent = leftSilent && l == 0.0;
            rightSilent = rightSilent && r == 0.0;
        }
        // Hosts flag zero buffers as silent, mostly both channels at once.
        uint64_t flags = 0;
        // One block in four sends no silence flags even when its buffers are zero, so unflagged
        // zeros are exercised as well.
        if (rng() % 4 != 0) {
            if (leftSilent)
                flags |= 1;
            if (rightSilent)
                flags |= 2;
        }
        runner.setInputSilenceFlags(flags);
        return allFinite;
    }

    static bool stateBypass(IComponent* component) {
        MemoryStream stream;
        if (component->getState(&stream) != kResultOk || stream.getSize() != soak::kWrittenSize)
            return true; // unknown: counts as not run through the engine
        int32_t bypass = 0;
        // Offset 56 is the third of the three switch integers, which randomStateRecord places from
        // byte 48.
        std::memcpy(&bypass, stream.getData() + 56, 4);
        return bypass != 0;
    }

    void addAutomation(vst3host::ProcessRunner& runner, int32 n) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Bypass flips in about one block in fifty, at a random sample offset within the block.
        if (rng() % 50 == 0) {
            bypass = !bypass;
            // An empty block uses offset 0, since rng() % n would divide by zero.
            runner.inputChanges().add(12, bypass ? 1.0 : 0.0, n > 0 ? static_cast<int32>(rng() % n) : 0);
            ++counts.bypassChanges;
        }
        // Two blocks in three get no automation beyond a possible bypass change.
        if (rng() % 3 != 0)
            return;
        const int queues = 1 + static_cast<int>(rng() % 4);
        for (int q = 0; q < queues; ++q) {
            const ParamID id = settable[rng() % settable.size()];
            const int points = 1 + static_cast<int>(rng() % 4);
            for (int p = 0; p < points; ++p) {
                double value = unit(rng);
                // One point in fifty lies outside [0, 1], which checkController later expects to
                // find clamped.
                if (rng() % 50 == 0)
                    value = rng() % 2 ? -0.25 : 1.25; // a sloppy host
                const int32 offset = n > 0 ? static_cast<int32>(rng() % n) : 0;
                runner.inputChanges().add(id, value, offset);
                ++counts.automationPoints;
            }
            if (id == 12)
                bypass = runner.inputChanges().find(12)->lastValue() > 0.5;
        }
    }

    void checkOutput(vst3host::ProcessRunner& runner, int64_t position, int32 n) {
        const bool is64 = runner.config().use64Bit;
        // Returns at the first non-finite sample, so a block adds at most one failure.
        for (int32 c = 0; c < 2; ++c)
            for (int32 i = 0; i < n; ++i) {
                // position + i is the sample's index within the segment.
                const double v = is64 ? runner.output64(c)[i] : runner.output32(c)[i];
                if (!std::isfinite(v)) {
                    fail("output channel " + std::to_string(c) + " sample " + std::to_string(position + i) +
                         " is " + std::to_string(v) + " after finite input");
                    return;
                }
            }
    }

    void checkController(vst3host::PluginInstance& plugin) {
        auto* controller = plugin.controller();
        for (int32 i = 0; i < controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            controller->getParameterInfo(i, info);
            const double v = controller->getParamNormalized(info.id);
            // Written as a negation so that not-a-number also fails.
            if (!(v >= 0.0 && v <= 1.0))
                fail("controller parameter " + std::to_string(info.id) + " holds " + std::to_string(v));
        }
    }

    std::mt19937_64 rng;
    std::chrono::steady_clock::time_point deadline;
    std::vector<ParamID> settable;
    Counts counts;
    int failures = 0;
    // The last bypass value this run sent; it carries over from one segment to the next.
    bool bypass = false;
};

} // namespace

// The seed and duration are printed first, so a failing run can be repeated with the same
// SOAK_SEED.
TEST(Soak, RandomAudioAutomationBypassAndStateLoadsStayFinite) {
    const uint64_t seed = seedFromEnvironment();
    const double seconds = secondsFromEnvironment();
    std::printf("soak: seed %llu, %.0f s (SOAK_SEED, SOAK_SECONDS)\n", static_cast<unsigned long long>(seed),
                seconds);
    SoakRun(seed, seconds).run();
}
