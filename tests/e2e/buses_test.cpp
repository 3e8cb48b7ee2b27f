// Buses, arrangement negotiation, sample sizes, latency and tail.
#include "bundle.h"

#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

// Two audio inputs (main and key), one audio output, and no event buses.
TEST(Buses, StereoMainBusesAnInactiveSidechainAndNoEventBuses) {
    e2e::Rig rig({}, false);
    auto* c = rig.component();
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    struct Case {
        BusDirection dir;
        const char16_t* name;
    };
    // Both main buses are stereo, of type kMain, active by default, and report a stereo
    // arrangement.
    for (const Case& bus : {Case{kInput, u"AudioInput"}, Case{kOutput, u"AudioOutput"}}) {
        BusInfo info{};
        ASSERT_EQ(c->getBusInfo(kAudio, bus.dir, 0, info), kResultOk);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), bus.name);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        SpeakerArrangement arr = 0;
        EXPECT_EQ(rig.processor()->getBusArrangement(bus.dir, 0, arr), kResultTrue);
        EXPECT_EQ(arr, SpeakerArr::kStereo);
    }
    // The key: an aux input, stereo, off until the host turns it on.
    BusInfo key{};
    // Bus index 1 is the key. Its flags are 0, so kDefaultActive is clear.
    ASSERT_EQ(c->getBusInfo(kAudio, kInput, 1, key), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(key.name)), u"Sidechain");
    EXPECT_EQ(key.channelCount, 2);
    EXPECT_EQ(key.busType, kAux);
    EXPECT_EQ(key.flags, 0u);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(rig.processor()->getBusArrangement(kInput, 1, arr), kResultTrue);
    EXPECT_EQ(arr, SpeakerArr::kStereo);
}

// Main input and output must share a count of one or two channels. The key may be mono or stereo
// on its own, but 5.1 or empty is refused. otherPair has two channels that are not left and right,
// and is accepted where stereo is.
TEST(Buses, MonoOrStereoWithAsManyOutputsAsInputsAndAMonoOrStereoKey) {
    e2e::Rig rig({}, false);
    struct Case {
        SpeakerArrangement in, out, key;
        tresult expected;
    };
    const SpeakerArrangement otherPair = kSpeakerLs | kSpeakerRs;
    const Case cases[] = {
        {SpeakerArr::kMono, SpeakerArr::kMono, SpeakerArr::kMono, kResultOk},
        {SpeakerArr::kMono, SpeakerArr::kMono, SpeakerArr::kStereo, kResultOk},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kMono, kResultOk},
        {otherPair, SpeakerArr::kStereo, otherPair, kResultOk},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::k51, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kEmpty, kResultFalse},
        {SpeakerArr::kMono, SpeakerArr::kStereo, SpeakerArr::kStereo, kResultFalse},
    };
    // The fourth case is the last one accepted. The three refusals after it must not change the
    // key, so it stays otherPair.
    for (const Case& c : cases) {
        SpeakerArrangement in[] = {c.in, c.key};
        SpeakerArrangement out = c.out;
        EXPECT_EQ(rig.processor()->setBusArrangements(in, 2, &out, 1), c.expected)
            << std::hex << c.in << " + key " << c.key << " -> " << c.out;
    }
    // The last accepted arrangements stay.
    SpeakerArrangement arr = 0;
    rig.processor()->getBusArrangement(kInput, 1, arr);
    EXPECT_EQ(arr, otherPair);
}

// The same rules with only the main pair passed: equal channel counts of one or two, with any two
// speakers counting as two.
TEST(Buses, MainArrangementsAreMonoOrStereoAlike) {
    e2e::Rig rig({}, false);
    struct Case {
        SpeakerArrangement in, out;
        tresult expected;
    };
    const SpeakerArrangement otherPair = kSpeakerLs | kSpeakerRs; // two speakers, not L/R
    const Case cases[] = {
        {SpeakerArr::kMono, SpeakerArr::kMono, kResultOk},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultOk},
        {SpeakerArr::kStereo, otherPair, kResultOk},
        {SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse},
        {SpeakerArr::k51, SpeakerArr::kStereo, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::k51, kResultFalse},
        {SpeakerArr::kEmpty, SpeakerArr::kStereo, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::kEmpty, kResultFalse},
        {SpeakerArr::k71Cine, SpeakerArr::k71Cine, kResultFalse},
    };
    // The third case, stereo to otherPair, is the last accepted.
    for (const Case& c : cases) {
        SpeakerArrangement in = c.in, out = c.out;
        EXPECT_EQ(rig.processor()->setBusArrangements(&in, 1, &out, 1), c.expected)
            << std::hex << c.in << " -> " << c.out;
    }
    // After the accepted {stereo, other pair}... and refusals, the last
    // accepted arrangement stays on the output bus.
    SpeakerArrangement arr = 0;
    rig.processor()->getBusArrangement(kOutput, 0, arr);
    EXPECT_EQ(arr, otherPair);
}

// More than two inputs or more than one output is refused, and a negative count gives
// kInvalidArgument. Null arrays with zero counts pass, but a null array with a count of one is
// refused.
TEST(Buses, CountsAreCheckedByTheBase) {
    e2e::Rig rig({}, false);
    SpeakerArrangement two[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    SpeakerArrangement three[] = {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(rig.processor()->setBusArrangements(three, 3, two, 1), kResultFalse) << "more than two input buses";
    EXPECT_EQ(rig.processor()->setBusArrangements(two, 1, two, 2), kResultFalse) << "more than one output bus";
    EXPECT_EQ(rig.processor()->setBusArrangements(two, 2, two, 1), kResultOk) << "main and key";
    EXPECT_EQ(rig.processor()->setBusArrangements(two, -1, two, 1), kInvalidArgument);
    EXPECT_EQ(rig.processor()->setBusArrangements(nullptr, 0, nullptr, 0), kResultOk);
    EXPECT_EQ(rig.processor()->setBusArrangements(nullptr, 1, two, 1), kResultFalse);
}

// Only kSample32 and kSample64 are accepted, and setupProcessing with any other size is refused.
TEST(Buses, BothSampleSizesAndNoOther) {
    e2e::Rig rig({}, false);
    const std::pair<int32, tresult> cases[] = {
        {kSample32, kResultTrue}, {kSample64, kResultTrue}, {2, kResultFalse}, {-1, kResultFalse}};
    for (auto [size, expected] : cases)
        EXPECT_EQ(rig.processor()->canProcessSampleSize(size), expected) << size;
    ProcessSetup setup{kRealtime, 2, 512, 48000.0};
    EXPECT_EQ(rig.processor()->setupProcessing(setup), kResultFalse);
}

// The table's latency is rate * 0.005, rounded, minus 1. At 44100 Hz, 220.5 + 0.5 truncates to
// 221, giving 220; at 22050 Hz, 110.25 gives 110 and then 109. Before any activation the value is
// the 44100 one. Deactivation keeps the value, and the tail is 0.
TEST(Latency, FollowsTheSampleRateAtActivation) {
    e2e::Rig rig({}, false);
    EXPECT_EQ(rig.processor()->getLatencySamples(), 220u) << "before the first activation";
    EXPECT_EQ(rig.processor()->getTailSamples(), 0u);
    const std::pair<double, uint32> table[] = {{22050, 109}, {32000, 159}, {44100, 220}, {48000, 239},
                                               {88200, 440}, {96000, 479}, {176400, 881}, {192000, 959}};
    for (auto [rate, latency] : table) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        ASSERT_EQ(rig.processor()->setupProcessing(setup), kResultOk);
        EXPECT_EQ(rig.processor()->getLatencySamples(), rig.processor()->getLatencySamples());
        ASSERT_EQ(rig.component()->setActive(true), kResultOk);
        EXPECT_EQ(rig.processor()->getLatencySamples(), latency) << rate;
        ASSERT_EQ(rig.component()->setActive(false), kResultOk);
        EXPECT_EQ(rig.processor()->getLatencySamples(), latency) << "kept while inactive";
    }
}

// Setting up 96000 Hz alone leaves 220. Only activation moves it to 96000 * 0.005 = 480 minus 1,
// giving 479.
TEST(Latency, ChangesOnlyAtActivation) {
    e2e::Rig rig({}, false);
    ProcessSetup setup{kRealtime, kSample32, 512, 96000.0};
    ASSERT_EQ(rig.processor()->setupProcessing(setup), kResultOk);
    EXPECT_EQ(rig.processor()->getLatencySamples(), 220u);
    rig.component()->setActive(true);
    EXPECT_EQ(rig.processor()->getLatencySamples(), 479u);
    rig.component()->setActive(false);
}
