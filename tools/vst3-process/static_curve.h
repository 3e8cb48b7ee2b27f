// The static input/output curve measured through the plug-in: steady sines
// from -60 to 0 dB RMS, each after a fresh activation, output RMS read once
// the envelope has settled. Measured for the knee switch off and on when the
// plug-in has a toggle titled "Soft Knee", else once at the given settings.
#pragma once

#include "parameter_settings.h"

#include <vst3host/expected.h>
#include <vst3host/plugin_instance.h>

#include <string>
#include <vector>

namespace vst3process {

struct CurvePoint {
    double inputDb;
    double outputDb;
};

struct MeasuredCurve {
    std::string label;
    bool inUse = false; // the curve of the settings the file was processed with
    std::vector<CurvePoint> points;
};

vst3host::Expected<std::vector<MeasuredCurve>> measureStaticCurves(vst3host::PluginInstance& plugin,
                                                                    const std::vector<ParameterSetting>& settings,
                                                                    double sampleRate);

} // namespace vst3process
