// Once per second of audio, one line with the values the plug-in sent back
// (its read-only parameters), as the controller shows them.
#pragma once

#include <vst3host/plugin_instance.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vst3process {

// "-26.4 dB" for the reading 0.56; "-inf dB" at 0.
std::string levelOfReading(double reading);

class MeterReport {
public:
    // levelReadings: meters whose reading n stands for the level 60 (n - 1)
    // dB; shown as that level beside the reading.
    MeterReport(vst3host::PluginInstance& plugin, double sampleRate, std::FILE* out,
                std::set<Steinberg::Vst::ParamID> levelReadings = {});

    // After each block: notes what was sent, prints a line per second passed.
    void afterBlock(vst3host::ParameterChanges& sent, long long framesDone);
    int linesPrinted() const { return lines_; }

private:
    std::string line(double seconds) const;

    vst3host::PluginInstance& plugin_;
    std::FILE* out_;
    long long period_;
    long long nextReport_;
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> latest_;
    std::map<Steinberg::Vst::ParamID, vst3host::ParameterDescription> described_;
    std::vector<Steinberg::Vst::ParamID> shownAlways_;
    std::set<Steinberg::Vst::ParamID> levelReadings_;
    int lines_ = 0;
};

} // namespace vst3process
