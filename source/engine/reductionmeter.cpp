#include "reductionmeter.h"

#include <cmath>

namespace qz {

ReductionFall makeReductionFall(double* memory, double pole, int32_t maxRun) {
    ReductionFall f;
    f.pole = pole;
    f.maxRun = maxRun;
    // pole^m from ln(pole), as ln(1 - (1 - pole)) near 1 where 1 - pole is
    // exact: within a few units in the last place of m multiplications.
    const double lnPole = pole > 0.5 ? std::log1p(-(1.0 - pole)) : std::log(pole);
    for (int32_t i = 0; i <= maxRun; ++i) {
        const int32_t m = maxRun - i;
        memory[i] = m == 0 ? 1.0 : m == 1 ? pole : std::exp(static_cast<double>(m) * lnPole);
    }
    for (int32_t i = maxRun + 1; i < reductionTableSize(maxRun); ++i)
        memory[i] = 0.0;
    f.descending = memory;
    return f;
}

} // namespace qz
