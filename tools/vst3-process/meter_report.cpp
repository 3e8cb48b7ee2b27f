/*
 * Prints, once per second of processed audio, a line of the parameter values a plug-in has
 * reported, so a host loop can watch its meters. The constructor fixes the period in frames and
 * collects the read-only parameters. afterBlock must be called after each block with that block's
 * output changes and the running frame count; it records the last point of each queue and prints
 * any lines that have come due. line builds one report from those values and shows the meters
 * named in levelReadings as decibels.
 */
#include "meter_report.h"

#include "parameter_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vst3process {

std::string levelOfReading(double reading)
{
    // Zero, negative readings and NaN all fail this test, so they read as silence.
    if (!(reading > 0.0))
        return "-inf dB";
    char text[32];
    // Readings above 1 are capped at 0 dB; for example 0.25 gives 60 × (0.25 − 1) = −45.0 dB.
    std::snprintf(text, sizeof text, "%.1f dB", 60.0 * (std::min(reading, 1.0) - 1.0));
    return text;
}

MeterReport::MeterReport(vst3host::PluginInstance& plugin, double sampleRate, std::FILE* out,
                         std::set<Steinberg::Vst::ParamID> levelReadings)
    : plugin_(plugin), out_(out), period_(std::max<long long>(1, std::llround(sampleRate))), nextReport_(period_),
      levelReadings_(std::move(levelReadings))
{
    for (auto& p : plugin.parameters()) {
        described_[p.info.id] = p;
        if (p.isReadOnly())
            shownAlways_.push_back(p.info.id);
    }
}

void MeterReport::afterBlock(vst3host::ParameterChanges& sent, long long framesDone)
{
    for (Steinberg::int32 i = 0; i < sent.getParameterCount(); ++i) {
        auto* q = sent.queue(i);
        if (q && q->getPointCount() > 0)
            latest_[q->getParameterId()] = q->lastValue();
    }
    // A loop rather than an if, so a block spanning several due points prints one line for each;
    // with period 48000 and framesDone 100000, lines for 1.0 s and 2.0 s print and nextReport_
    // ends at 144000.
    while (framesDone >= nextReport_) {
        if (out_)
            std::fprintf(out_, "%s\n", line(static_cast<double>(nextReport_) / static_cast<double>(period_)).c_str());
        // Counted even when out_ is null, so linesPrinted reflects reports that came due rather
        // than lines written.
        ++lines_;
        nextReport_ += period_;
    }
}

std::string MeterReport::line(double seconds) const
{
    char head[32];
    std::snprintf(head, sizeof head, "%7.1f s ", seconds);
    std::string text = head;
    // Every read-only parameter (a plug-in's meters) on every line, so the
    // columns stay put; anything else the plug-in sent after them.
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> shown;
    // Meters not yet sent start at 0 so they appear from the first line; the map orders the
    // columns by parameter ID.
    for (auto id : shownAlways_)
        shown[id] = 0.0;
    for (const auto& [id, value] : latest_)
        shown[id] = value;
    if (shown.empty())
        return text + " (no values sent yet)";
    for (const auto& [id, value] : shown) {
        auto d = described_.find(id);
        // The controller holds what the host forwarded; show its reading.
        const double shown = plugin_.controller() ? plugin_.controller()->getParamNormalized(id) : value;
        if (d == described_.end()) {
            // An ID without a description prints as its number and raw value, e.g. "#7 0.500000".
            text += " #" + std::to_string(id) + " " + std::to_string(shown);
        } else if (levelReadings_.count(id)) {
            auto reading = plugin_.valueToText(id, shown);
            text += "  " + d->second.title + " " + levelOfReading(shown) + " (" + (reading ? *reading : "?") + ")";
        } else {
            text += "  " + d->second.title + " " + shownValue(plugin_, d->second, shown);
        }
    }
    return text;
}

} // namespace vst3process
