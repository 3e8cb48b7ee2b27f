// The picture --plot writes: input and output level over time, the gain
// reduction under it, and the measured static curves beside them.
#pragma once

#include "level_track.h"
#include "static_curve.h"

#include <vst3host/expected.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vst3process {

struct PlotContent {
    std::string title;                 // plug-in and file
    std::string settingsLine;          // the settings, as shown text
    const LevelTrack* input = nullptr;
    const LevelTrack* output = nullptr;
    double windowSeconds = 0.01;
    std::vector<MeasuredCurve> curves;
    // The plug-in's own Reduction meter (seconds, dB), drawn over the
    // measured reduction; empty when it has none.
    std::vector<std::pair<double, double>> reductionMeter;
    std::optional<double> thresholdDb; // marked on the curve when known
    std::vector<std::string> summary;  // short lines for the figures box
};

vst3host::Status writeLevelPlot(const std::string& path, const PlotContent& content);

} // namespace vst3process
