// The processor's saved state: the record it writes, loading while inactive
// and while processing, bad streams, and the hand-over between threads.
#include "bundle.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

// The default record is 76 bytes. Every stored value is 0.5, the checked integers are 0, offset 60
// holds the tag and offset 68 holds a mix of 1.0.
TEST(State, NewProcessorWritesTheDefaultRecord) {
    e2e::Rig rig({}, false);
    const auto bytes = e2e::stateBytes(rig.component());
    // The 76 bytes are laid out as two 32-bit integers, then five doubles from offset 8 to 48,
    // three integers at 48, 52 and 56, the tag at 60, an integer at 64 and the mix double from 68
    // to 76.
    ASSERT_EQ(bytes.size(), 76u);
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(e2e::stateValue(bytes, id), 0.5);
    for (int offset : {0, 4, 48, 52, 56, 64})
        EXPECT_EQ(e2e::stateInt(bytes, offset), 0);
    EXPECT_EQ(static_cast<uint32_t>(e2e::stateInt(bytes, 60)), 0x717A0001u) << "the extension's tag";
    double mix = 0;
    // Offset 68 is not a multiple of 8, so the double is copied out with memcpy rather than read
    // through a cast pointer.
    std::memcpy(&mix, bytes.data() + 68, 8);
    EXPECT_EQ(mix, 1.0);
}

// A project of the earlier release: its 60 bytes load with Internal and
// 100 %, and what is saved then starts with the same 60 bytes.
TEST(State, EarlierReleasesRecordLoadsWithTheAddedSettingsAtDefaults) {
    e2e::Rig rig({}, true);
    // Mix and sidechain are moved away from their defaults first, so the load below must actively
    // reset them; simply keeping the old settings would fail the checks.
    rig.runner->inputChanges().add(e2e::kMix, 0.3);
    rig.runner->inputChanges().add(e2e::kSidechain, 1.0);
    rig.runner->process(64);
    rig.runner->inputChanges().clear();
    auto bytes = e2e::stateBytes(rig.component());
    ASSERT_EQ(bytes.size(), 76u);
    const double values[5] = {0.1, 0.2, 0.3, 0.4, 0.6};
    std::memcpy(bytes.data() + 8, values, sizeof values);
    // Keeping offsets 0 to 59 leaves the tag in but drops the integer at 64 and the mix at 68.
    bytes.resize(60);
    ASSERT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultOk);
    rig.runner->process(64);
    const auto saved = e2e::stateBytes(rig.component());
    ASSERT_EQ(saved.size(), 76u);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 60), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(e2e::stateInt(saved, 64), 0) << "Internal";
    double mix = 0;
    std::memcpy(&mix, saved.data() + 68, 8);
    EXPECT_EQ(mix, 1.0);
}

TEST(State, RoundTripBetweenProcessors) {
    e2e::Rig a({}, false), b({}, false);
    auto bytes = e2e::stateBytes(a.component());
    const double values[5] = {0.1, 0.2, 0.3, 0.4, 0.6};
    std::memcpy(bytes.data() + 8, values, sizeof values);
    // The integers at 48, 52 and 56 are set to 1, 0 and 1, so a round trip that lost or shifted
    // any of them fails the comparisons below.
    const int32_t ints[3] = {1, 0, 1};
    std::memcpy(bytes.data() + 48, ints, sizeof ints);
    ASSERT_EQ(a.component()->setState(e2e::streamOf(bytes)), kResultOk);
    const auto written = e2e::stateBytes(a.component());
    EXPECT_EQ(written, bytes);
    ASSERT_EQ(b.component()->setState(e2e::streamOf(written)), kResultOk);
    EXPECT_EQ(e2e::stateBytes(b.component()), bytes);
}

TEST(State, ShortStreamKeepsThePreviousSettings) {
    e2e::Rig rig({}, true);
    rig.runner->inputChanges().add(e2e::kRatio, 0.9);
    rig.runner->process(64);
    const auto before = e2e::stateBytes(rig.component());
    auto bytes = before;
    // The record is 59 bytes, one short of the 60-byte record, and the byte at offset 8 is changed
    // so that a partial read before the refusal would show in the saved state.
    bytes[8] = 0x11;
    bytes.resize(59);
    EXPECT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultFalse);
    // A null stream is refused the same way.
    EXPECT_EQ(rig.component()->setState(nullptr), kResultFalse);
    EXPECT_EQ(e2e::stateBytes(rig.component()), before);
}

TEST(State, LoadedWhileProcessingIsNewestAtOnceAndAppliesAtTheNextBlock) {
    e2e::Rig rig;
    auto bytes = e2e::stateBytes(rig.component());
    const int32_t bypassOn = 1;
    // Offset 56 holds the bypass integer, and setting it to 1 is the only change in the loaded
    // record.
    std::memcpy(bytes.data() + 56, &bypassOn, 4);
    ASSERT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultOk);
    EXPECT_EQ(e2e::stateBytes(rig.component()), bytes) << "getState writes the newest settings";
    rig.fillInput(512, [](int, int) { return 0.5; });
    rig.runner->process(512);
    // Bypassed blocks leave the meters at 0: none is sent.
    EXPECT_EQ(rig.runner->outputChanges().find(e2e::kVuIn), nullptr) << "the loaded bypass applies from the next block";
}

TEST(State, ParameterChangesAfterALoadWin) {
    e2e::Rig rig;
    auto bytes = e2e::stateBytes(rig.component());
    const double attack = 0.9;
    // The load puts 0.9 at offset 8. The Attack change of 0.2 queued for the next block is applied
    // after it, so the saved Attack value must be 0.2.
    std::memcpy(bytes.data() + 8, &attack, 8);
    rig.component()->setState(e2e::streamOf(bytes));
    rig.runner->inputChanges().add(e2e::kAttack, 0.2); // same block: after the load
    rig.runner->process(64);
    EXPECT_EQ(e2e::stateValue(e2e::stateBytes(rig.component()), e2e::kAttack), 0.2);
}

// process on one thread while another loads and saves states: no crash, no
// torn record, and (under the thread sanitizer) no data race.
TEST(State, LoadsAndSavesWhileAnotherThreadProcesses) {
    e2e::Rig rig;
    std::atomic<bool> done{false};
    // The audio thread fills its input once and then processes 256-sample blocks until done is
    // set.
    std::thread audio([&] {
        rig.fillInput(256, [](int, int i) { return 0.5 * std::sin(0.01 * i); });
        while (!done)
            rig.runner->process(256);
    });
    auto base = e2e::stateBytes(rig.component());
    for (int i = 0; i < 300; ++i) {
        auto bytes = base;
        // v steps through 0.0 to 0.9 as i grows; for example, i = 23 gives 3 / 10 = 0.3.
        const double v = (i % 10) / 10.0;
        // All five values get the same v, so a saved record that mixed two loads would show
        // unequal values.
        for (int id = 0; id < 5; ++id)
            std::memcpy(bytes.data() + 8 + 8 * id, &v, 8);
        ASSERT_EQ(rig.component()->setState(e2e::streamOf(bytes)), kResultOk);
        const auto saved = e2e::stateBytes(rig.component());
        const double first = e2e::stateValue(saved, 0);
        for (int id = 1; id < 5; ++id)
            ASSERT_EQ(e2e::stateValue(saved, id), first) << "a record is never torn";
    }
    // done is set and the thread is joined before rig goes out of scope, because the lambda
    // captures rig by reference.
    done = true;
    audio.join();
}
