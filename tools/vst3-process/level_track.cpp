/*
 * Accumulates a stereo signal sample by sample into fixed-length RMS windows in dB, a running peak
 * and an overall mean square. finish must follow the last add so a partial last window is kept.
 * maxReductionDb then compares two such tracks window by window.
 */
#include "level_track.h"

#include <algorithm>
#include <cmath>

namespace vst3process {

// A linear level of 1e-6 is exactly -120 dB, so the floor continues the scale rather than jumping.
double LevelTrack::toDb(double linear)
{
    return linear > 1e-6 ? 20.0 * std::log10(linear) : kFloorDb;
}

void LevelTrack::add(double left, double right)
{
    const double square = 0.5 * (left * left + right * right);
    windowSum_ += square;
    totalSum_ += square;
    peak_ = std::max({peak_, std::abs(left), std::abs(right)});
    ++count_;
    // With 480-sample windows at 48 kHz, a window closes every 10 ms.
    if (++windowCount_ == window_) {
        windows_.push_back(toDb(std::sqrt(windowSum_ / window_)));
        windowSum_ = 0.0;
        windowCount_ = 0;
    }
}

void LevelTrack::finish()
{
    if (windowCount_ > 0)
        windows_.push_back(toDb(std::sqrt(windowSum_ / windowCount_)));
    windowSum_ = 0.0;
    windowCount_ = 0;
}

double LevelTrack::peakDb() const
{
    return toDb(peak_);
}

double LevelTrack::rmsDb() const
{
    return count_ > 0 ? toDb(std::sqrt(totalSum_ / static_cast<double>(count_))) : kFloorDb;
}

} // namespace vst3process

namespace vst3process {

double maxReductionDb(const LevelTrack& input, const LevelTrack& output)
{
    const auto& in = input.windowsDb();
    const auto& out = output.windowsDb();
    double most = 0.0;
    for (size_t i = 0; i < std::min(in.size(), out.size()); ++i) {
        if (in[i] > -70.0 && out[i] > LevelTrack::kFloorDb)
            most = std::max(most, in[i] - out[i]);
    }
    return most;
}

} // namespace vst3process
