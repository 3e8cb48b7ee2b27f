/*
 * Derives a smoother's pole from a rise time and the sample rate.
 */
#include "onepole.h"

#include <cmath>

namespace qz {

double onePoleCoefficient(double timeMs, double sampleRate) {
    return std::exp(-2.2 / sampleRate * 1000.0 / timeMs);
}

} // namespace qz
