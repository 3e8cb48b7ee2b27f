// vst3-process: runs an audio file through a VST 3 effect from the command
// line, with parameters set by title in the units the plug-in shows.
#include "audio_file.h"
#include "command_line.h"
#include "file_processing.h"
#include "level_plot.h"
#include "parameter_settings.h"
#include "static_curve.h"

#include <vst3host/module.h>
#include <vst3host/plugin_instance.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;
using namespace vst3process;

namespace {

constexpr const char* kBundleName = "QZ_HV2R.vst3";

int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "vst3-process: %s\n", message.c_str());
    return code;
}

// The bundle beside the tool (build tree or install prefix), the one this
// tool was built with, then the user's VST 3 folder.
std::string defaultBundle()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    if (!ec) {
        candidates.push_back(exe.parent_path() / kBundleName);
        candidates.push_back(exe.parent_path().parent_path() / kBundleName);
        candidates.push_back(exe.parent_path().parent_path() / "lib" / "vst3" / kBundleName);
    }
#ifdef QZ_DEFAULT_BUNDLE
    candidates.push_back(QZ_DEFAULT_BUNDLE);
#endif
    if (const char* home = std::getenv("HOME"))
        candidates.push_back(fs::path(home) / ".vst3" / kBundleName);
    for (const auto& c : candidates) {
        if (fs::is_directory(c, ec))
            return c.string();
    }
    return candidates.empty() ? std::string(kBundleName) : candidates.front().string();
}

std::string dB(double v)
{
    char buf[32];
    if (v <= LevelTrack::kFloorDb)
        return "-inf";
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string flagsText(Steinberg::int32 flags)
{
    using PI = Steinberg::Vst::ParameterInfo;
    std::string s;
    auto add = [&](const char* word) { s += s.empty() ? word : std::string(", ") + word; };
    if (flags & PI::kCanAutomate)
        add("automatable");
    if (flags & PI::kIsReadOnly)
        add("read-only");
    if (flags & PI::kIsBypass)
        add("bypass");
    if (flags & PI::kIsList)
        add("list");
    if (flags & PI::kIsHidden)
        add("hidden");
    return s;
}

int listPlugin(const std::string& bundle)
{
    auto module = vst3host::Module::load(bundle);
    if (!module)
        return fail(module.error());
    const auto factory = (*module)->factoryInfo();
    std::printf("%s\n  vendor: %s\n  url: %s\n  e-mail: %s\n\nclasses:\n", (*module)->libraryPath().c_str(),
                factory.vendor.c_str(), factory.url.c_str(), factory.email.c_str());
    const auto classes = (*module)->classes();
    for (size_t i = 0; i < classes.size(); ++i) {
        const auto& c = classes[i];
        std::printf("  %zu  %-28s %s\n", i, c.category.c_str(), c.name.c_str());
        std::printf("     id %s", vst3host::cidToString(c.cid).c_str());
        if (c.hasInfo2)
            std::printf("  version %s  %s  sub-categories \"%s\"", c.version.c_str(), c.sdkVersion.c_str(),
                        c.subCategories.c_str());
        std::printf("\n");
    }

    auto plugin = vst3host::PluginInstance::create(*module);
    if (!plugin)
        return fail(plugin.error());
    if (!(*plugin)->controller())
        return fail("no parameters to list: " + (*plugin)->controllerError());
    std::printf("\nparameters:\n  %3s  %-14s %-6s %-22s %-10s %s\n", "id", "title", "units", "range", "default",
                "flags");
    for (const auto& p : (*plugin)->parameters()) {
        auto low = (*plugin)->valueToText(p.info.id, 0.0);
        auto high = (*plugin)->valueToText(p.info.id, 1.0);
        auto def = (*plugin)->valueToText(p.info.id, p.info.defaultNormalizedValue);
        std::string range = p.isToggle() ? std::string((low ? *low : "0") + " / " + (high ? *high : "1"))
                                         : std::string((low ? *low : "?") + " to " + (high ? *high : "?"));
        if (p.info.stepCount > 1)
            range += " (" + std::to_string(p.info.stepCount + 1) + " steps)";
        std::printf("  %3u  %-14s %-6s %-22s %-10s %s\n", p.info.id, p.title.c_str(), p.units.c_str(),
                    range.c_str(), def ? def->c_str() : "?", flagsText(p.info.flags).c_str());
    }
    return 0;
}

int run(const CommandLine& cl)
{
    const std::string bundle = cl.plugin.empty() ? defaultBundle() : cl.plugin;
    if (cl.list)
        return listPlugin(bundle);

    AudioReader reader(cl.input);
    if (!reader.error().empty())
        return fail(reader.error());
    const auto format = reader.format();
    if (format.channels < 1 || format.channels > 2)
        return fail(cl.input + " has " + std::to_string(format.channels)
                    + " channels; only mono and stereo files are supported");
    if (majorFormatFor(cl.output) == 0)
        return fail("cannot tell the output format from " + cl.output + " (use .wav, .flac or .aiff)");
    if (fs::exists(cl.output) && fs::equivalent(cl.input, cl.output))
        return fail("the output would overwrite the input " + cl.input);
    if (!cl.plotPath.empty() && fs::path(cl.plotPath).extension() != ".png")
        return fail("--plot writes PNG: give a file name ending in .png");

    auto module = vst3host::Module::load(bundle);
    if (!module)
        return fail(module.error());
    auto created = vst3host::PluginInstance::create(*module);
    if (!created)
        return fail(created.error());
    auto& plugin = **created;

    FileProcessingOptions options;
    options.blockSize = cl.blockSize;
    options.use64Bit = cl.use64Bit;
    options.compensateLatency = cl.compensateLatency;
    options.reportMeters = !cl.quiet;
    // Only long runs need progress: over 30 s of audio on a terminal, over
    // 10 minutes in a log.
    if (!cl.quiet && isatty(STDERR_FILENO) && format.frames > 30LL * format.sampleRate)
        options.progress = Progress::Terminal;
    else if (!cl.quiet && format.frames > 600LL * format.sampleRate)
        options.progress = Progress::Lines;
    std::vector<std::string> warnings;
    for (const auto& a : cl.assignments) {
        std::string warning;
        auto setting = resolveSetting(plugin, a, warning);
        if (!setting)
            return fail(setting.error());
        if (!warning.empty())
            warnings.push_back(warning);
        options.settings.push_back(*setting);
    }
    for (const auto& w : warnings)
        std::fprintf(stderr, "vst3-process: note: %s\n", w.c_str());

    AudioWriter writer(cl.output, format);
    if (!writer.error().empty())
        return fail(writer.error());

    const auto classes = (*module)->classes();
    std::string pluginName = "VST 3 plug-in";
    for (const auto& c : classes)
        if (c.category == kVstAudioEffectClass) {
            pluginName = c.name;
            break;
        }
    const double seconds = static_cast<double>(format.frames) / format.sampleRate;
    if (!cl.quiet) {
        std::printf("plug-in   %s (%s)\n", pluginName.c_str(), (*module)->libraryPath().c_str());
        std::printf("input     %s: %d Hz, %s, %.2f s\n", cl.input.c_str(), format.sampleRate,
                    format.channels == 1 ? "mono (processed as dual mono)" : "stereo", seconds);
        std::string settingsText;
        for (const auto& s : options.settings)
            settingsText += (settingsText.empty() ? "" : ", ") + s.title + " " + s.shown;
        std::printf("settings  %s\n", settingsText.empty() ? "(defaults)" : settingsText.c_str());
        std::printf("blocks    %d samples, %s\n", cl.blockSize, cl.use64Bit ? "64-bit" : "32-bit");
        std::printf("meters, once per second:\n");
        std::fflush(stdout);
    }

    FileProcessingResult result;
    if (auto done = processFile(plugin, reader, writer, options, result); !done)
        return fail(done.error());

    const double latencyMs = 1000.0 * result.latency / format.sampleRate;
    const double reduction = maxReductionDb(result.input, result.output);
    if (!cl.quiet) {
        std::printf("latency   %u samples (%.2f ms), %s\n", result.latency, latencyMs,
                    cl.compensateLatency ? "compensated" : "not compensated (output starts late by that much)");
        std::printf("input     peak %s dBFS, RMS %s dBFS\n", dB(result.input.peakDb()).c_str(),
                    dB(result.input.rmsDb()).c_str());
        std::printf("output    peak %s dBFS, RMS %s dBFS\n", dB(result.output.peakDb()).c_str(),
                    dB(result.output.rmsDb()).c_str());
        std::printf("reduction max %.1f dB (10 ms RMS windows, latency aligned)\n", reduction);
        std::printf("wrote     %s: %lld frames (%.2f s)\n", cl.output.c_str(), result.framesWritten,
                    static_cast<double>(result.framesWritten) / format.sampleRate);
    }

    if (!cl.plotPath.empty()) {
        auto curves = measureStaticCurves(plugin, options.settings, format.sampleRate);
        if (!curves)
            return fail(curves.error());
        PlotContent content;
        content.title = pluginName + "  ·  " + fs::path(cl.input).filename().string();
        for (const auto& p : plugin.parameters()) {
            if (p.isReadOnly() || (p.info.flags & Steinberg::Vst::ParameterInfo::kIsBypass))
                continue;
            const double v = plugin.controller()->getParamNormalized(p.info.id);
            content.settingsLine += (content.settingsLine.empty() ? "" : "   ·   ") + p.title + " "
                                    + shownValue(plugin, p, v);
            if (p.title == "Threshold") {
                auto shown = plugin.valueToText(p.info.id, v);
                char* end = nullptr;
                const double t = shown ? std::strtod(shown->c_str(), &end) : 0.0;
                if (shown && end != shown->c_str() && std::isfinite(t))
                    content.thresholdDb = t;
            }
        }
        content.input = &result.input;
        content.output = &result.output;
        content.windowSeconds = static_cast<double>(result.input.windowSamples()) / format.sampleRate;
        content.curves = std::move(*curves);
        char line[128];
        std::snprintf(line, sizeof line, "Input peak / RMS: %s / %s dBFS", dB(result.input.peakDb()).c_str(),
                      dB(result.input.rmsDb()).c_str());
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Output peak / RMS: %s / %s dBFS", dB(result.output.peakDb()).c_str(),
                      dB(result.output.rmsDb()).c_str());
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Max gain reduction: %.1f dB", reduction);
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Latency: %u samples (%.2f ms)", result.latency, latencyMs);
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Output minus input RMS: %+.1f dB",
                      result.output.rmsDb() - result.input.rmsDb());
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Audio: %d Hz, %.2f s", format.sampleRate, seconds);
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Blocks: %d samples, %s", cl.blockSize, cl.use64Bit ? "64-bit" : "32-bit");
        content.summary.push_back(line);
        std::snprintf(line, sizeof line, "Meter reports: %d", result.meterLines);
        content.summary.push_back(line);
        if (auto drawn = writeLevelPlot(cl.plotPath, content); !drawn)
            return fail(drawn.error());
        if (!cl.quiet)
            std::printf("plot      %s\n", cl.plotPath.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::string error;
        auto cl = parseCommandLine(argc, argv, error);
        if (!cl)
            return fail(error, 2);
        if (cl->help) {
            std::fputs(usageText(), stdout);
            return 0;
        }
        return run(*cl);
    } catch (const std::exception& e) {
        return fail(std::string("internal error: ") + e.what());
    } catch (...) {
        return fail("internal error");
    }
}
