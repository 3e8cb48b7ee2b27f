// Level of a stereo signal: short RMS windows for drawing, peak and overall
// RMS for the summary. Both channels count equally in the mean square.
#pragma once

#include <vector>

namespace vst3process {

class LevelTrack {
public:
    explicit LevelTrack(int windowSamples = 480) : window_(windowSamples > 0 ? windowSamples : 1) {}

    void add(double left, double right);
    // Closes a partly filled last window.
    void finish();

    // dB of each window's RMS, -inf never: silence reads kFloorDb.
    const std::vector<double>& windowsDb() const { return windows_; }
    int windowSamples() const { return window_; }
    double peakDb() const;
    double rmsDb() const;
    long long samples() const { return count_; }

    static constexpr double kFloorDb = -120.0;
    static double toDb(double linear);

private:
    int window_;
    std::vector<double> windows_;
    double windowSum_ = 0.0;
    int windowCount_ = 0;
    double peak_ = 0.0;
    double totalSum_ = 0.0;
    long long count_ = 0;
};

} // namespace vst3process

namespace vst3process {

// Largest drop of output below input level over the 10 ms windows, in dB
// (0 when the output never falls below the input). Windows of near silence
// are left out.
double maxReductionDb(const LevelTrack& input, const LevelTrack& output);

} // namespace vst3process
