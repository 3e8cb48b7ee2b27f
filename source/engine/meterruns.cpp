#include "meterruns.h"

#include <cmath>

namespace qz {

namespace {
// pole^m and the geometric sum 1 + pole + ... + pole^(m - 1), for the pole
// exactly as the per-sample step uses it: from ln(pole) (as ln(1 - (1 - pole)) near 1,
// where 1 - pole is exact), and expm1 for the sum.
void fill(double* power, double* sum, const OnePole& c, int32_t maxRun) {
    const double lnPole = c.pole > 0.5 ? std::log1p(-(1.0 - c.pole)) : std::log(c.pole);
    const double oneMinusPole = 1.0 - c.pole;
    power[0] = 1.0;
    sum[0] = 0.0;
    for (int32_t m = 1; m <= maxRun; ++m) {
        const double x = static_cast<double>(m) * lnPole;
        power[m] = m == 1 ? c.pole : std::exp(x);
        sum[m] = m == 1 ? 1.0 : -std::expm1(x) / oneMinusPole;
    }
}
} // namespace

MeterTables makeMeterTables(double* memory, const OnePole& fast, const OnePole& slow, int32_t maxRun) {
    const size_t stride = static_cast<size_t>(maxRun) + 1;
    MeterTables t;
    t.fast = fast;
    t.slow = slow;
    t.maxRun = maxRun;
    double* fastPower = memory;
    double* fastSum = memory + stride;
    double* slowPower = memory + 2 * stride;
    double* slowSum = memory + 3 * stride;
    fill(fastPower, fastSum, fast, maxRun);
    fill(slowPower, slowSum, slow, maxRun);
    t.fastPower = fastPower;
    t.fastSum = fastSum;
    t.slowPower = slowPower;
    t.slowSum = slowSum;
    return t;
}

} // namespace qz
