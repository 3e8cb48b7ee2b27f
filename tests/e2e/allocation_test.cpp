// The audio thread never allocates: every allocation the process is asked
// for is counted, and process() must ask for none, on every path.
#include "bundle.h"
#include "support/allocationhook.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

// If the hook saw no allocation here, a zero count inside process() in the next test would prove
// nothing.
TEST(Allocation, CountingSeesThePluginsAllocations) {
    e2e::Rig rig({}, false);
    CountAllocations counter;
    rig.component()->setActive(true); // sizes the delay line inside the plug-in
    EXPECT_GT(counter.count(), 0) << "the hook reaches the plug-in";
    rig.component()->setActive(false);
}

// Each path runs once with 32-bit samples and once with 64-bit samples.
class NoAllocationInProcess : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Allocation, NoAllocationInProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "64bit" : "32bit"; });

TEST_P(NoAllocationInProcess, OnEveryPath) {
    vst3host::ProcessConfig config;
    config.use64Bit = GetParam();
    config.maxBlockSize = 4096;
    e2e::Rig rig(config);
    auto loud = [](int c, int i) { return 0.9 * std::sin(0.03 * i + c); };

    struct Step {
        const char* path;
        void (*prepare)(e2e::Rig&);
        int32 samples;
    };
    // The steps run in order on one rig, so each inherits what came before. The 4096-sample step
    // runs with soft knee and look-ahead already switched on. The setState step reloads a record
    // with bypass cleared after the bypass step set it.
    const Step steps[] = {
        {"processing", [](e2e::Rig&) {}, 512},
        {"parameter changes", [](e2e::Rig& r) {
             for (ParamID id : {e2e::kAttack, e2e::kRelease, e2e::kThreshold, e2e::kRatio, e2e::kOutputGain})
                 r.runner->inputChanges().add(id, 0.8);
             r.runner->inputChanges().add(e2e::kSoftKnee, 1.0);
             r.runner->inputChanges().add(e2e::kLookAhead, 1.0);
         }, 512},
        {"soft knee, look-ahead", [](e2e::Rig&) {}, 4096},
        {"zero samples", [](e2e::Rig&) {}, 0},
        {"silence", [](e2e::Rig& r) { r.runner->setInputSilenceFlags(0x3); }, 512},
        {"bypass", [](e2e::Rig& r) {
             // Clears the silence flags of the previous step so bypass runs on real input.
             r.runner->setInputSilenceFlags(0);
             r.runner->inputChanges().add(e2e::kBypass, 1.0);
         }, 512},
        {"after setState", [](e2e::Rig& r) {
             auto bytes = e2e::stateBytes(r.component());
             bytes[56] = 0; // bypass off again
             r.component()->setState(e2e::streamOf(bytes));
         }, 512},
    };
    for (const Step& step : steps) {
        rig.runner->inputChanges().clear();
        step.prepare(rig);
        rig.fillInput(step.samples, loud);
        // The counter is created only after prepare and fillInput, so only process() is measured.
        CountAllocations counter;
        ASSERT_EQ(rig.runner->process(step.samples), kResultOk);
        EXPECT_EQ(counter.count(), 0) << step.path;
    }
}
