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
    // A mono file the plug-in would not take in its mono arrangement went
    // through both channels of its stereo one.
    bool dualMono = false;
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

// Opens a key file and checks that it can key input of this format.
vst3host::Status openKey(AudioReader& key, const std::string& path, const AudioFormat& input);

// key, when given (opened and checked with openKey), goes to the plug-in's
// first auxiliary input bus, activated with the key's channels: read along
// with the input and through the latency flushed after it, padded with
// silence after its end, never read further.
vst3host::Status processFile(vst3host::PluginInstance& plugin, AudioReader& reader, AudioWriter& writer,
                             const FileProcessingOptions& options, FileProcessingResult& result,
                             AudioReader* key = nullptr);

} // namespace vst3process
