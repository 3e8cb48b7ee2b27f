// What VST 3 validators check, run against the built bundle: lifecycle
// cycles, bus consistency, every arrangement pair, block sizes, flush calls,
// activation cycles at changing rates, parameter consistency, automation,
// and processing while another thread saves and loads states.
#include "bundle.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each of twenty rounds creates the first class as IComponent and the second as IEditController.
// It runs three initialize and terminate cycles with no host context: initialize brings two input
// buses and 16 parameters, and terminate takes both to zero. The round then releases both objects.
TEST(Conformance, RepeatedCreationAndInitializeTerminateCycles) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    const auto classes = module->classes();
    for (int round = 0; round < 20; ++round) {
        auto component = module->createInstance<IComponent>(classes[0].cid);
        auto controller = module->createInstance<IEditController>(classes[1].cid);
        ASSERT_TRUE(component && controller);
        for (int cycle = 0; cycle < 3; ++cycle) {
            EXPECT_EQ(component.value()->initialize(nullptr), kResultOk);
            EXPECT_EQ(component.value()->getBusCount(kAudio, kInput), 2);
            EXPECT_EQ(component.value()->terminate(), kResultOk);
            EXPECT_EQ(component.value()->getBusCount(kAudio, kInput), 0) << "terminate removes the buses";
            EXPECT_EQ(controller.value()->initialize(nullptr), kResultOk);
            EXPECT_EQ(controller.value()->getParameterCount(), 16);
            EXPECT_EQ(controller.value()->terminate(), kResultOk);
            EXPECT_EQ(controller.value()->getParameterCount(), 0);
        }
        component.value()->release();
        controller.value()->release();
    }
}

// For every media type and direction, each bus must report its own type and direction and accept
// deactivation and reactivation. An index equal to the count, or -1, must be refused. Routing info
// and the I/O mode may be answered or refused.
TEST(Conformance, BusInfoAndActivationAreConsistent) {
    e2e::Rig rig({}, false);
    auto* c = rig.component();
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput}) {
            const int32 count = c->getBusCount(type, dir);
            BusInfo info{};
            for (int32 i = 0; i < count; ++i) {
                EXPECT_EQ(c->getBusInfo(type, dir, i, info), kResultOk);
                EXPECT_EQ(info.mediaType, type);
                EXPECT_EQ(info.direction, dir);
                EXPECT_EQ(c->activateBus(type, dir, i, false), kResultOk);
                EXPECT_EQ(c->activateBus(type, dir, i, true), kResultOk);
            }
            EXPECT_NE(c->getBusInfo(type, dir, count, info), kResultOk);
            EXPECT_NE(c->getBusInfo(type, dir, -1, info), kResultOk);
            EXPECT_NE(c->activateBus(type, dir, count, true), kResultOk);
        }
    SpeakerArrangement arr = 0;
    EXPECT_NE(rig.processor()->getBusArrangement(kInput, 2, arr), kResultTrue);
    EXPECT_NE(rig.processor()->getBusArrangement(kOutput, -1, arr), kResultTrue);
    RoutingInfo in{}, out{};
    c->getRoutingInfo(in, out); // answered or refused, never a crash
    const tresult ioMode = c->setIoMode(kSimple);
    EXPECT_TRUE(ioMode == kResultOk || ioMode == kNotImplemented);
}

// Tries all 256 pairs of the 16 arrangements. A pair is accepted only when the input has one or
// two channels and the output has the same count. accepted holds the channel count of the last
// accepted pair, starting at 2 for the default stereo. The main input must report that count after
// every call, refused or not.
TEST(Conformance, EveryArrangementPairFromMonoTo71) {
    e2e::Rig rig({}, false);
    const SpeakerArrangement arrangements[] = {
        SpeakerArr::kMono,   SpeakerArr::kStereo, SpeakerArr::kStereoSurround, SpeakerArr::k30Cine,
        SpeakerArr::k31Cine, SpeakerArr::k40Cine, SpeakerArr::k40Music,        SpeakerArr::k41Music,
        SpeakerArr::k50,     SpeakerArr::k51,     SpeakerArr::k60Cine,         SpeakerArr::k61Cine,
        SpeakerArr::k70Cine, SpeakerArr::k70Music, SpeakerArr::k71Cine,        SpeakerArr::k71Music,
    };
    int32 accepted = 2; // channels of the last accepted pair
    for (SpeakerArrangement in : arrangements)
        for (SpeakerArrangement out : arrangements) {
            SpeakerArrangement a = in, b = out;
            const int32 channels = SpeakerArr::getChannelCount(in);
            const bool ok = (channels == 1 || channels == 2) && SpeakerArr::getChannelCount(out) == channels;
            EXPECT_EQ(rig.processor()->setBusArrangements(&a, 1, &b, 1), ok ? kResultOk : kResultFalse)
                << std::hex << in << " -> " << out;
            if (ok)
                accepted = channels;
            SpeakerArrangement now = 0;
            rig.processor()->getBusArrangement(kInput, 0, now);
            EXPECT_EQ(SpeakerArr::getChannelCount(now), accepted) << "a refused pair leaves the last accepted one";
        }
}

// fixed runs 40000 samples in 500-sample blocks; varying runs the same signal through a repeating
// cycle of eleven block sizes. Both get the threshold change in their first block only, since
// queues are cleared after each block. Every sample must match exactly, at both sample sizes. The
// signal is loud for 3000 of every 9000 samples and a tenth as loud otherwise.
TEST(Conformance, VaryingBlockSizesGiveTheSameAudioAsFixedOnes) {
    for (bool use64 : {false, true}) {
        vst3host::ProcessConfig config;
        config.use64Bit = use64;
        // Large enough for the 8192-sample block in the varying cycle.
        config.maxBlockSize = 8192;
        e2e::Rig fixed(config), varying(config);
        fixed.runner->inputChanges().add(e2e::kThreshold, 0.2);
        varying.runner->inputChanges().add(e2e::kThreshold, 0.2);
        auto signal = [](int64_t n) { return 0.8 * std::sin(0.013 * n) * (n % 9000 < 3000 ? 1.0 : 0.1); };

        std::vector<double> expected[2];
        for (int64_t n0 = 0; n0 < 40000; n0 += 500) {
            fixed.fillInput(500, [&](int, int i) { return signal(n0 + i); });
            fixed.runner->process(500);
            fixed.runner->inputChanges().clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 500; ++i)
                    expected[c].push_back(fixed.output(c, i));
        }
        const int sizes[] = {1, 2, 3, 7, 64, 127, 1000, 8192, 5, 4096, 333};
        int64_t n0 = 0;
        for (int k = 0; n0 < 40000; ++k) {
            // The last block is cut to the samples that remain before 40000.
            const int n = static_cast<int>(std::min<int64_t>(sizes[k % 11], 40000 - n0));
            varying.fillInput(n, [&](int, int i) { return signal(n0 + i); });
            ASSERT_EQ(varying.runner->process(n), kResultOk);
            varying.runner->inputChanges().clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(varying.output(c, i), expected[c][n0 + i]) << "sample " << n0 + i << " block " << n;
            n0 += n;
        }
    }
}

// A parameter change arrives with a block holding no audio: first with no buses at all, then with
// buses of zero channels. Both calls return kResultOk, and the ratio still reaches the state
// record.
TEST(Conformance, FlushCallsWithoutAudio) {
    e2e::Rig rig;
    rig.runner->inputChanges().add(e2e::kRatio, 0.75);
    auto& data = rig.runner->prepareProcessData(0);
    // No buffers at all.
    data.numInputs = 0;
    data.numOutputs = 0;
    data.inputs = nullptr;
    data.outputs = nullptr;
    EXPECT_EQ(rig.runner->processRaw(data), kResultOk);
    // Buses without channels.
    auto& again = rig.runner->prepareProcessData(0);
    again.inputs[0].numChannels = 0;
    again.inputs[0].channelBuffers32 = nullptr;
    again.outputs[0].numChannels = 0;
    again.outputs[0].channelBuffers32 = nullptr;
    EXPECT_EQ(rig.runner->processRaw(again), kResultOk);
    // stateValue reads the double at byte 8 + 8 * id, here the ratio's.
    EXPECT_EQ(e2e::stateValue(e2e::stateBytes(rig.component()), e2e::kRatio), 0.75);
}

// Thirty start and stop cycles over six rates, block limits of 256 to 2048, and alternating sample
// sizes. The latency formula matches the buses table: 8000 Hz gives 40.5, truncated to 40, minus
// 1, so 39.
TEST(Conformance, ActivationCyclesAtChangingRates) {
    e2e::Rig rig({}, false);
    const double rates[] = {44100, 48000, 96000, 22050, 192000, 8000};
    for (int cycle = 0; cycle < 30; ++cycle) {
        vst3host::ProcessConfig config;
        config.sampleRate = rates[cycle % 6];
        config.maxBlockSize = 256 << (cycle % 4);
        config.use64Bit = cycle % 2;
        ASSERT_TRUE(rig.runner->start(config)) << cycle;
        // The + 0.5 and the cast to an integer round to the nearest sample before the 1 is taken
        // off.
        const uint32 latency = static_cast<uint32>(5.0 * 0.001 * config.sampleRate + 0.5) - 1;
        EXPECT_EQ(rig.processor()->getLatencySamples(), latency);
        rig.fillInput(256, [](int, int i) { return 0.5 * std::sin(0.1 * i); });
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(rig.runner->process(256), kResultOk);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(rig.output(0, i)));
        rig.runner->stop();
    }
}

// Every descriptor needs a default in [0, 1], a non-negative step count and a title. There must be
// exactly one bypass, an automatable one-step switch, and read-only meters must not be
// automatable. Each value must print as text. For continuous parameters, the text must read back
// to a plain value within 0.6, which leaves room for printed rounding.
TEST(Conformance, ParameterInfoIsConsistent) {
    e2e::Rig rig({}, false);
    const auto params = rig.plugin->parameters();
    int bypassCount = 0;
    for (const auto& p : params) {
        SCOPED_TRACE(p.title);
        EXPECT_GE(p.info.defaultNormalizedValue, 0.0);
        EXPECT_LE(p.info.defaultNormalizedValue, 1.0);
        EXPECT_GE(p.info.stepCount, 0);
        EXPECT_FALSE(p.title.empty());
        if (p.info.flags & ParameterInfo::kIsBypass) {
            ++bypassCount;
            EXPECT_EQ(p.info.stepCount, 1);
            EXPECT_TRUE(p.info.flags & ParameterInfo::kCanAutomate);
        }
        if (p.info.flags & ParameterInfo::kIsReadOnly)
            EXPECT_FALSE(p.info.flags & ParameterInfo::kCanAutomate) << "meters are not automatable";
        // Every value shows as text; continuous ones read back from it
        // (switches read typed text as the normalized number itself).
        for (double n : {0.0, 0.3, 1.0}) {
            auto text = rig.plugin->valueToText(p.info.id, n);
            ASSERT_TRUE(text);
            if (p.info.stepCount != 0)
                continue;
            auto back = rig.plugin->textToValue(p.info.id, text.value());
            ASSERT_TRUE(back) << text.value();
            EXPECT_NEAR(rig.plugin->controller()->normalizedParamToPlain(p.info.id, back.value()),
                            rig.plugin->controller()->normalizedParamToPlain(p.info.id, n), 0.6)
                    << text.value();
        }
    }
    EXPECT_EQ(bypassCount, 1);
}

// Each of 200 blocks gives eight parameters three points, at offsets 0, 100 and 255, from a fixed
// seed so runs repeat. Output must stay finite. The saved attack must equal its queue's last
// point, so the state holds each value as at the block's end.
TEST(Conformance, AutomationAtEveryBlockWithSeveralPoints) {
    e2e::Rig rig;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int block = 0; block < 200; ++block) {
        auto& changes = rig.runner->inputChanges();
        changes.clear();
        for (ParamID id : {e2e::kAttack, e2e::kRelease, e2e::kThreshold, e2e::kRatio, e2e::kOutputGain,
                           e2e::kSoftKnee, e2e::kLookAhead, e2e::kBypass})
            for (int32 offset : {0, 100, 255})
                changes.add(id, unit(rng), offset);
        rig.fillInput(256, [&](int, int) { return unit(rng) * 2.0 - 1.0; });
        ASSERT_EQ(rig.runner->process(256), kResultOk);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(rig.output(c, i)));
        const auto state = e2e::stateBytes(rig.component());
        EXPECT_EQ(e2e::stateValue(state, e2e::kAttack), changes.find(e2e::kAttack)->lastValue());
    }
}

// An audio thread processes 128-sample blocks with a random output gain while this thread loads a
// changed state 500 times. Through all loads the record stays 76 bytes, the latency stays 239 (the
// table's 48000 Hz value), and the tail stays 0.
TEST(Conformance, ProcessingWhileAnotherThreadSavesLoadsAndReads) {
    e2e::Rig rig;
    rig.runner->setForwardOutputToController(false); // the controller is the UI thread's
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        while (!done) {
            rig.runner->inputChanges().clear();
            rig.runner->inputChanges().add(e2e::kOutputGain, unit(rng));
            rig.fillInput(128, [&](int, int) { return unit(rng) - 0.5; });
            rig.runner->process(128);
        }
    });
    auto bytes = e2e::stateBytes(rig.component());
    for (int i = 0; i < 500; ++i) {
        // Bytes 8 to 47 hold the five doubles that stateValue reads for ids 0 to 4. The write goes
        // into the last byte of each in turn.
        bytes[8 + (i % 5) * 8 + 7] = static_cast<uint8_t>(0x3F); // a value in [0, 2)
        EXPECT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultOk);
        EXPECT_EQ(e2e::stateBytes(rig.component()).size(), 76u);
        EXPECT_EQ(rig.processor()->getLatencySamples(), 239u);
        EXPECT_EQ(rig.processor()->getTailSamples(), 0u);
        rig.plugin->controller()->getParamNormalized(e2e::kAttack);
    }
    // The loop is stopped and the thread joined before the rig is destroyed.
    done = true;
    audio.join();
}
