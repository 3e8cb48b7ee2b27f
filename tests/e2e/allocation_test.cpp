// The audio thread never allocates: every allocation the process is asked
// for is counted, and process() must ask for none, on every path.
#include "bundle.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
thread_local bool counting = false;
std::atomic<int> allocations{0};

void noteAllocation() {
    if (counting)
        ++allocations;
}

struct CountAllocations {
    CountAllocations() {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    int count() const { return allocations.load(); }
};
} // namespace

// The plug-in resolves these against the executable (exported for it).
extern "C" void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    noteAllocation();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    noteAllocation();
    return __libc_realloc(p, size);
}
void* operator new(size_t size) {
    noteAllocation();
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Allocation, CountingSeesThePluginsAllocations) {
    e2e::Rig rig({}, false);
    CountAllocations counter;
    rig.component()->setActive(true); // sizes the delay line inside the plug-in
    EXPECT_GT(counter.count(), 0) << "the hook reaches the plug-in";
    rig.component()->setActive(false);
}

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
        CountAllocations counter;
        ASSERT_EQ(rig.runner->process(step.samples), kResultOk);
        EXPECT_EQ(counter.count(), 0) << step.path;
    }
}
