// The block loops and parameter application allocate nothing: global
// operator new is replaced in this executable and counted.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qz::test {
namespace {

TEST(Allocation, BlockLoopsAndParameterApplicationAllocateNothing) {
    Settings soft{.thresholdDb = -30.0, .softKnee = true, .lookAhead = true};
    Engine e;
    activate(e, soft, 48000.0, 256);
    const Stereo in = noise(4096, 0.9, 9);
    std::vector<double> l(in.l), r(in.r);
    std::vector<float> lf(l.begin(), l.end()), rf(r.begin(), r.end());
    double* io[2] = {l.data(), r.data()};
    float* iof[2] = {lf.data(), rf.data()};
    const ParameterValues hard = Settings{}.values();
    const ParameterValues softValues = soft.values();

    const long before = allocations.load();
    e.processBlock64(io, io, 4096); // larger than the maximum: pieces
    e.applyParameters(hard, false);
    e.processBlock32(iof, iof, 4096);
    e.applyParameters(softValues, false);
    e.processBlock64(io, io, 100);
    EXPECT_EQ(allocations.load() - before, 0);

    // Activation does allocate: the counter sees it.
    Engine other;
    activate(other, soft);
    EXPECT_GT(allocations.load() - before, 0);
}

} // namespace
} // namespace qz::test
