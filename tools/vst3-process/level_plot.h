// The picture --plot writes: input and output level over time, the gain
// reduction under it, and the measured static curves beside them.
#pragma once

#include "level_track.h"
#include "static_curve.h"

#include <vst3host/expected.h>

#include <optional>
#include <string>
#include <vector>

namespace vst3process {

struct PlotContent {
    std::string title;                 // plug-in and file
    std::string settingsLine;          // the settings, as shown text
    const LevelTrack* input = nullptr;
    const LevelTrack* output = nullptr;
    double windowSeconds = 0.01;
    std::vector<MeasuredCurve> curves;
    std::optional<double> thresholdDb; // marked on the curve when known
    std::vector<std::string> summary;  // short lines for the figures box
};

vst3host::Status writeLevelPlot(const std::string& path, const PlotContent& content);

} // namespace vst3process
