// The lock-free hand-over between setState/getState and the audio thread.
#include "processor/sharedparameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qz;

namespace {
ParameterValues record(double x, int32_t knee = 0) {
    ParameterValues v;
    v.attack = v.release = v.threshold = v.ratio = v.outputGain = v.mix = x;
    v.softKnee = knee;
    v.lookAhead = v.bypass = knee % 2 == 1;
    v.sidechain = knee % 2 == 0;
    return v;
}
} // namespace

TEST(SharedParameters, PostedRecordIsNewestUntilTakenThenPublishedIs) {
    SharedParameters shared(record(0.5));
    EXPECT_EQ(shared.newest(), record(0.5));
    shared.post(record(0.25, 1));
    EXPECT_EQ(shared.newest(), record(0.25, 1));

    ParameterValues audio;
    ASSERT_TRUE(shared.takePosted(audio));
    EXPECT_EQ(audio, record(0.25, 1));
    EXPECT_FALSE(shared.takePosted(audio)) << "taken once only";
    audio.attack = 0.9; // a parameter change in the same block
    shared.publish(audio);
    EXPECT_EQ(shared.newest(), audio);
}

// Under the thread sanitizer this shows the hand-over has no data race; in
// any build it shows no torn record ever arrives on either side.
TEST(SharedParameters, ConcurrentPostsAndTakesNeverTearARecord) {
    SharedParameters shared(record(0.0));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        ParameterValues v;
        int taken = 0;
        while (!done || taken == 0) {
            if (shared.takePosted(v)) {
                ++taken;
                ASSERT_EQ(v, record(v.attack, v.softKnee));
                shared.publish(v);
            }
        }
    });
    for (int i = 1; i <= 20000; ++i) {
        shared.post(record(i * 1e-5, i));
        const ParameterValues newest = shared.newest();
        ASSERT_EQ(newest, record(newest.attack, newest.softKnee));
    }
    done = true;
    audio.join();
}
