#include "delayline.h"

#include <cmath>
#include <cstring>

namespace qz {

void DelayLine::prepare(int32_t n) {
    if (writeIndex + n <= delay + room)
        return;
    const size_t bytes = sizeof(double) * static_cast<size_t>(delay);
    std::memmove(left, left + writeIndex - delay, bytes);
    std::memmove(right, right + writeIndex - delay, bytes);
    writeIndex = delay;
}

int32_t delayLengthFor(double sampleRate, double lookAheadMs, int32_t maxSlots) {
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0))
        return 0;
    const double slots = lookAheadMs * 0.001 * sampleRate + 0.5;
    if (!(slots < static_cast<double>(maxSlots) + 1.0))
        return 0;
    const auto n = static_cast<int32_t>(slots);
    return n < 1 ? 1 : n;
}

} // namespace qz
