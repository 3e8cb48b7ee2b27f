// Runs an audio file through a plug-in block by block and writes the result.
#pragma once

#include "audio_file.h"
#include "level_track.h"
#include "parameter_settings.h"

#include <vst3host/expected.h>
#include <vst3host/plugin_instance.h>

#include <set>
#include <utility>
#include <vector>

namespace vst3process {

// A terminal gets a percentage rewritten in place, a log one line per 10 %.
enum class Progress { None, Terminal, Lines };

struct FileProcessingOptions {
    int blockSize = 512;
    bool use64Bit = false;
    bool compensateLatency = false;
    bool reportMeters = true;
    Progress progress = Progress::None;
    std::vector<ParameterSetting> settings;
    // Meters whose reading is a level on a 60 dB scale, printed in dB too.
    std::set<Steinberg::Vst::ParamID> levelReadings;
};

struct FileProcessingResult {
    Steinberg::uint32 latency = 0;
    long long framesRead = 0;
    long long framesWritten = 0;
    // Input, and output shifted back by the latency, in 10 ms windows.
    LevelTrack input;
    LevelTrack output;
    int meterLines = 0;
    // The plug-in's Reduction meter (a read-only parameter of that title in
    // dB, as qz HV2R has) after each block: seconds on the level tracks'
    // time line (latency aligned) and the value in dB. Empty without one.
    std::vector<std::pair<double, double>> reductionMeter;
};

vst3host::Status processFile(vst3host::PluginInstance& plugin, AudioReader& reader, AudioWriter& writer,
                             const FileProcessingOptions& options, FileProcessingResult& result);

} // namespace vst3process
