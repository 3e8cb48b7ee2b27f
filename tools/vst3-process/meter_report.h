// Once per second of audio, one line with the values the plug-in sent back
// (its read-only parameters), as the controller shows them.
#pragma once

#include <vst3host/plugin_instance.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vst3process {

class MeterReport {
public:
    MeterReport(vst3host::PluginInstance& plugin, double sampleRate, std::FILE* out);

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
    int lines_ = 0;
};

} // namespace vst3process
