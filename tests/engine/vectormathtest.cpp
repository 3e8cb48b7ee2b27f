// The gain stage's log and exp against the C library.
#include "engine/vectormath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qz::vmath {
namespace {

// Runs 200000 cases from a fixed seed, so any failure repeats on every run, and keeps the worst
// relative error of lane 0 of vlog and vexp against std::log and std::exp.
TEST(VectorMath, LogAndExpAgreeWithLibraryToAFewUlp) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    std::uniform_real_distribution<double> argument(-700.0, 700.0);
    double worstLog = 0.0, worstExp = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Odd i spreads x over 1e-300 to 1e300; even i scales the exponent by 0.01, keeping x
        // within 1e-3 to 1e3, where logarithms are small.
        const double x = std::pow(10.0, exponent(gen) * (i % 2 ? 1.0 : 0.01));
        const double lx = vlog(broadcast(x))[0];
        const double want = std::log(x);
        // At x == 1 the reference log is exactly zero and a relative error is undefined, so the
        // absolute error is used instead.
        worstLog = std::fmax(worstLog, want == 0.0 ? std::fabs(lx) : std::fabs(lx - want) / std::fabs(want));
        // Where i is a multiple of three the argument shrinks to within ±0.7; otherwise it reaches
        // ±700, where exp is near the limits of double range.
        const double y = argument(gen) * (i % 3 ? 1.0 : 0.001);
        const double ey = vexp(broadcast(y))[0];
        worstExp = std::fmax(worstExp, std::fabs(ey - std::exp(y)) / std::exp(y));
    }
    EXPECT_LT(worstLog, 1e-15);
    EXPECT_LT(worstExp, 1e-15);
    const double nearOne = 1.0 + 1e-12; // small logarithms keep their relative accuracy
    EXPECT_NEAR(vlog(broadcast(nearOne))[0], std::log(nearOne), 1e-15 * std::log(nearOne));
    // The logarithm of one must come out exactly zero, not merely close.
    EXPECT_EQ(vlog(broadcast(1.0))[0], 0.0);
}

} // namespace
} // namespace qz::vmath
