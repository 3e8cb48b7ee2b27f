// vst3-process: runs an audio file through a VST 3 effect from the command
// line, with parameters set by title in the units the plug-in shows.
#include "audio_file.h"
#include "command_line.h"
#include "file_processing.h"
#include "level_plot.h"
#include "parameter_settings.h"
#include "presets.h"
#include "settings_priming.h"
#include "static_curve.h"

#include <vst3host/module.h>
#include <vst3host/plugin_instance.h>
#include <vst3host/process_runner.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace vst3process;

namespace {

constexpr const char* kBundleName = "QZ_HV2R.vst3";

// Prints the message, prefixed with the tool name, to stderr and returns code as the exit status.
// main passes 2 for command-line errors; every other failure uses 1.
int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "vst3-process: %s\n", message.c_str());
    return code;
}

// The bundle beside the tool (build tree or install prefix), the one this
// tool was built with, then the user's VST 3 folder.
std::string defaultBundle()
{
    // The executable's path comes from /proc/self/exe. If it cannot be read, the three candidates
    // next to the tool are skipped.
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
    // The first candidate that is a directory wins. If none exists, the first candidate is
    // returned so the load error names a concrete path, or the bare bundle name when there are no
    // candidates at all.
    for (const auto& c : candidates) {
        if (fs::is_directory(c, ec))
            return c.string();
    }
    return candidates.empty() ? std::string(kBundleName) : candidates.front().string();
}

std::string dB(double v)
{
    char buf[32];
    // Anything at or below the track floor counts as silence and prints as -inf rather than
    // -120.0.
    if (v <= LevelTrack::kFloorDb)
        return "-inf";
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string flagsText(Steinberg::int32 flags)
{
    using PI = Steinberg::Vst::ParameterInfo;
    std::string s;
    // Joins the words with ", " in flag order, e.g. "automatable, list"; returns an empty string
    // when no listed flag is set.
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

// Loads the module and prints its factory and classes, then creates an instance to list audio
// buses and parameters. Buses are printed before the controller check, so a plug-in without a
// controller still shows them before the error. Ranges come from the controller's text for
// normalized 0 and 1, shown as a pair for toggles and as "from to" otherwise. A value the
// controller cannot show prints "?".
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
    std::printf("\naudio buses:\n");
    for (const auto direction : {Steinberg::Vst::kInput, Steinberg::Vst::kOutput}) {
        for (const auto& bus : (*plugin)->audioBuses(direction))
            std::printf("  %-3s %d  %-14s %-4s %d channel%s, %s by default%s\n",
                        direction == Steinberg::Vst::kInput ? "in" : "out", bus.index, bus.name.c_str(),
                        bus.isAux() ? "aux" : "main", bus.info.channelCount, bus.info.channelCount == 1 ? "" : "s",
                        bus.isDefaultActive() ? "active" : "inactive",
                        bus.isAux() && direction == Steinberg::Vst::kInput ? " (--key)" : "");
    }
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
    if (isOurPlugin(**plugin))
        std::printf("\nfactory presets (--preset NAME):\n%s", factoryPresetListing().c_str());
    return 0;
}

// The checks and the processing of one file, keyed by keyPath unless it is
// empty. beforeProcessing runs once the input and the key have been opened
// and checked; outputOpened tells whether the output
// file was created (and so may be incomplete after a failure).
vst3host::Status processOne(vst3host::PluginInstance& plugin, const std::string& input, const std::string& output,
                            const std::string& keyPath, FileProcessingOptions options, FileProcessingResult& result, AudioFormat& format,
                            const std::function<void(const AudioFormat&, FileProcessingOptions&)>& beforeProcessing,
                            bool* outputOpened = nullptr)
{
    // Every check that can fail before any output exists runs first, in this order: reader,
    // channel count, output extension, overwrite, key. Only then is the output created, so a
    // failed check leaves no file behind. options is a copy, so beforeProcessing can change it
    // without touching the caller's options, which the batch shares among threads.
    AudioReader reader(input);
    if (!reader.error().empty())
        return vst3host::Error {reader.error()};
    format = reader.format();
    if (format.channels < 1 || format.channels > 2)
        return vst3host::Error {input + " has " + std::to_string(format.channels)
                                + " channels; only mono and stereo files are supported"};
    if (majorFormatFor(output) == 0)
        return vst3host::Error {"cannot tell the output format from " + output + " (use .wav, .flac or .aiff)"};
    std::error_code ec;
    // equivalent is only asked when the output exists; with ec, any error reads as not the same
    // file.
    if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
        return vst3host::Error {"the output would overwrite the input " + input};
    std::optional<AudioReader> key;
    if (!keyPath.empty()) {
        key.emplace(keyPath);
        if (auto opened = openKey(*key, keyPath, format); !opened)
            return opened;
    }
    // Runs after the key is checked and before the writer opens, so anything it prints appears
    // only for a run that got this far.
    if (beforeProcessing)
        beforeProcessing(format, options);
    AudioWriter writer(output, format);
    if (!writer.error().empty())
        return vst3host::Error {writer.error()};
    // Set only once the writer has opened, so a caller removes only a file that this call created.
    if (outputOpened)
        *outputOpened = true;
    return processFile(plugin, reader, writer, options, result, key ? &*key : nullptr);
}

std::string pluginNameOf(const vst3host::Module& module)
{
    // The first class in the audio effect category supplies the name; a generic name stands in
    // when there is none.
    for (const auto& c : module.classes())
        if (c.category == kVstAudioEffectClass)
            return c.name;
    return "VST 3 plug-in";
}

// VuIn and VuOut of qz HV2R carry a level reading (1 + dB / 60) over the
// plain range 0 to 1: the tool prints the level beside it. Reduction's plain
// value is in dB already and is shown as the controller shows it.
std::set<Steinberg::Vst::ParamID> levelReadings(const vst3host::PluginInstance& plugin)
{
    // Returns an empty set for any plug-in other than this tool's own. A parameter qualifies when
    // it is read-only, not a toggle, shown in dB, and its plain range is exactly 0 to 1. A meter
    // whose plain value is already in dB fails the range test and is left out.
    std::set<Steinberg::Vst::ParamID> ids;
    if (!isOurPlugin(plugin))
        return ids;
    auto* controller = plugin.controller();
    for (const auto& p : plugin.parameters())
        if (p.isReadOnly() && !p.isToggle() && p.units == "dB" && controller &&
            controller->normalizedParamToPlain(p.info.id, 0.0) == 0.0 &&
            controller->normalizedParamToPlain(p.info.id, 1.0) == 1.0)
            ids.insert(p.info.id);
    return ids;
}

// The preset, then the Title=value arguments, resolved on one instance.
struct Setup {
    std::optional<LoadedPreset> preset;
    std::vector<ParameterSetting> settings;
};

vst3host::Expected<Setup> resolveSetup(vst3host::PluginInstance& plugin, const CommandLine& cl,
                                       std::vector<std::string>& warnings)
{
    // The preset is applied to the instance first, so Title=value arguments resolved afterwards
    // override its values. Each resolution warning is collected for the caller, and the first
    // failing assignment stops with its error.
    Setup setup;
    if (!cl.preset.empty()) {
        auto found = findPreset(plugin, cl.preset);
        if (!found)
            return vst3host::Error {found.error()};
        if (auto applied = applyPreset(plugin, found->preset); !applied)
            return vst3host::Error {applied.error()};
        setup.preset = std::move(*found);
    }
    for (const auto& a : cl.assignments) {
        std::string warning;
        auto setting = resolveSetting(plugin, a, warning);
        if (!setting)
            return vst3host::Error {setting.error()};
        if (!warning.empty())
            warnings.push_back(warning);
        setup.settings.push_back(*setting);
    }
    if (!cl.key.empty()) {
        const auto buses = plugin.audioBuses(Steinberg::Vst::kInput);
        // A key needs at least one auxiliary input bus.
        if (std::none_of(buses.begin(), buses.end(), [](const vst3host::BusDescription& b) { return b.isAux(); }))
            return vst3host::Error {"--key: the plug-in has no sidechain (auxiliary) input"};
        // A key is given to be heard: a plug-in with a Sidechain switch
        // listens to it unless told otherwise on the command line.
        auto sidechain = plugin.findParameter("Sidechain");
        if (sidechain && !sidechain->isReadOnly()
            && std::none_of(setup.settings.begin(), setup.settings.end(),
                            [&](const ParameterSetting& s) { return s.id == sidechain->info.id; })) {
            std::string warning;
            // Skipped silently when the plug-in does not accept External; the warning from this
            // resolution is dropped.
            if (auto external = resolveSetting(plugin, "Sidechain=External", warning))
                setup.settings.push_back(*external);
        }
    }
    return setup;
}

// Writes the preset after running the settings into the processor.
vst3host::Status writePreset(vst3host::PluginInstance& plugin, const Setup& setup, const std::string& path)
{
    // The settings reach the processor only through a started runner. So the runner is started
    // with a 512-sample block and stopped, and only then is the state saved.
    vst3host::ProcessRunner runner(plugin);
    vst3host::ProcessConfig config;
    config.maxBlockSize = 512;
    if (auto started = startWithSettings(runner, plugin, config, setup.settings); !started)
        return started;
    runner.stop();
    return savePreset(plugin, path);
}

std::string settingsText(const Setup& setup)
{
    std::string text;
    // A factory preset plus one setting reads like: preset "NAME" (factory), Threshold -20.0 dB.
    // With nothing set it reads (defaults).
    if (setup.preset)
        text = "preset \"" + setup.preset->name + "\"" + (setup.preset->factory ? " (factory)" : "");
    for (const auto& s : setup.settings)
        text += (text.empty() ? "" : ", ") + s.title + " " + s.shown;
    return text.empty() ? "(defaults)" : text;
}

// Writes every input, under its own file name, into outDir, spread over up to jobs threads that
// each have their own plug-in instance. Name clashes are checked before anything runs: a/x.wav and
// b/x.wav both map to outDir/x.wav and stop the batch. Returns 1 if any file failed, 0 otherwise.
int runBatch(const CommandLine& cl, const std::shared_ptr<vst3host::Module>& module,
             std::unique_ptr<vst3host::PluginInstance> first, const Setup& setup,
             const FileProcessingOptions& baseOptions)
{
    std::error_code ec;
    fs::create_directories(cl.outDir, ec);
    // is_directory decides, so a folder that already existed passes.
    if (!fs::is_directory(cl.outDir))
        return fail("cannot make the output folder " + cl.outDir + (ec ? ": " + ec.message() : ""));
    std::vector<std::pair<std::string, std::string>> files;
    std::map<std::string, std::string> outputs;
    for (const auto& input : cl.inputs) {
        const std::string output = (fs::path(cl.outDir) / fs::path(input).filename()).string();
        if (auto [it, added] = outputs.emplace(output, input); !added)
            return fail(input + " and " + it->second + " would both be written to " + output);
        files.emplace_back(input, output);
    }

    // Without a job count there is one job per hardware thread, at least 1, and never more jobs
    // than files: 8 threads and 3 files give 3 jobs.
    unsigned jobs = cl.jobs > 0 ? static_cast<unsigned>(cl.jobs) : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(files.size()));
    // One plug-in instance per job, each set up like the first.
    std::vector<std::unique_ptr<vst3host::PluginInstance>> instances;
    instances.push_back(std::move(first));
    // Each extra instance gets the preset applied here; the Title=value settings reach every file
    // through baseOptions.settings.
    while (instances.size() < jobs) {
        auto created = vst3host::PluginInstance::create(module);
        if (!created)
            return fail(created.error());
        if (setup.preset)
            if (auto applied = applyPreset(**created, setup.preset->preset); !applied)
                return fail(applied.error());
        instances.push_back(std::move(*created));
    }
    if (!cl.quiet) {
        std::printf("plug-in   %s (%s)\n", pluginNameOf(*module).c_str(), module->libraryPath().c_str());
        std::printf("settings  %s\n", settingsText(setup).c_str());
        std::printf("batch     %zu files into %s, %u at a time\n", files.size(), cl.outDir.c_str(), jobs);
        std::fflush(stdout);
    }

    const auto started = std::chrono::steady_clock::now();
    std::atomic<size_t> next {0};
    std::mutex printing;
    size_t done = 0;
    std::vector<std::string> failed;
    // Each worker takes the next index from the shared atomic counter until the list runs out, so
    // each file goes to whichever instance is free and is processed exactly once.
    auto work = [&](vst3host::PluginInstance& plugin) {
        for (size_t i = next++; i < files.size(); i = next++) {
            const auto& [input, output] = files[i];
            const auto fileStarted = std::chrono::steady_clock::now();
            FileProcessingResult result;
            AudioFormat format;
            bool opened = false;
            const auto status = processOne(plugin, input, output, cl.key, baseOptions, result, format, nullptr, &opened);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - fileStarted).count();
            // The lock covers the done count, the failed list and the printing, so report lines
            // come out whole and are numbered in completion order. The processing itself runs
            // unlocked.
            std::lock_guard<std::mutex> lock(printing);
            ++done;
            if (!status) {
                failed.push_back(input);
                std::fprintf(stderr, "[%zu/%zu] FAILED %s: %s\n", done, files.size(), input.c_str(),
                             status.error().c_str());
                std::error_code removeError;
                if (opened)
                    fs::remove(output, removeError); // no half-written file
            } else if (!cl.quiet) {
                std::printf("[%zu/%zu] %s -> %s: %.2f s of audio, peak %s -> %s dBFS, max reduction %.1f dB (%.1f s)\n",
                            done, files.size(), input.c_str(), output.c_str(),
                            static_cast<double>(result.framesRead) / format.sampleRate,
                            dB(result.input.peakDb()).c_str(), dB(result.output.peakDb()).c_str(),
                            maxReductionDb(result.input, result.output), took);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> threads;
    // Instance 0 runs on the calling thread and the others on new threads; all of them are joined
    // before the totals are printed.
    for (size_t t = 1; t < instances.size(); ++t)
        threads.emplace_back(work, std::ref(*instances[t]));
    work(*instances[0]);
    for (auto& t : threads)
        t.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!cl.quiet || !failed.empty()) {
        // When files failed, the totals go to stderr and are printed even with quiet output.
        std::FILE* out = failed.empty() ? stdout : stderr;
        std::fprintf(out, "done      %zu of %zu files written to %s, %zu failed, in %.1f s\n",
                     files.size() - failed.size(), files.size(), cl.outDir.c_str(), failed.size(), seconds);
    }
    return failed.empty() ? 0 : 1;
}

int run(const CommandLine& cl)
{
    const std::string bundle = cl.plugin.empty() ? defaultBundle() : cl.plugin;
    // Listing needs no input files and returns before any processing setup.
    if (cl.list)
        return listPlugin(bundle);

    // Cheap checks first: a wrong file name should not wait for the plug-in.
    if (cl.outDir.empty() && !cl.input.empty()) {
        if (!cl.plotPath.empty() && fs::path(cl.plotPath).extension() != ".png")
            return fail("--plot writes PNG: give a file name ending in .png");
    }

    auto module = vst3host::Module::load(bundle);
    if (!module)
        return fail(module.error());
    auto created = vst3host::PluginInstance::create(*module);
    if (!created)
        return fail(created.error());
    auto& plugin = **created;

    std::vector<std::string> warnings;
    auto setup = resolveSetup(plugin, cl, warnings);
    if (!setup)
        return fail(setup.error());
    for (const auto& w : warnings)
        std::fprintf(stderr, "vst3-process: note: %s\n", w.c_str());

    // The preset file is written from the resolved setup. With neither an input file nor an output
    // folder given, the run ends there.
    if (!cl.savePreset.empty()) {
        if (auto saved = writePreset(plugin, *setup, cl.savePreset); !saved)
            return fail(saved.error());
        if (!cl.quiet)
            std::printf("preset    %s: %s\n", cl.savePreset.c_str(), settingsText(*setup).c_str());
        if (cl.outDir.empty() && cl.input.empty())
            return 0;
    }

    FileProcessingOptions options;
    options.blockSize = cl.blockSize;
    options.use64Bit = cl.use64Bit;
    options.compensateLatency = cl.compensateLatency;
    options.settings = setup->settings;
    options.levelReadings = levelReadings(plugin);

    // A batch prints one line per file, so the once-per-second meter reports are turned off.
    if (!cl.outDir.empty()) {
        options.reportMeters = false;
        return runBatch(cl, *module, std::move(*created), *setup, options);
    }

    const std::string pluginName = pluginNameOf(**module);
    options.reportMeters = !cl.quiet;
    FileProcessingResult result;
    AudioFormat format;
    // processOne calls this after all its checks pass, giving it the input's format. It picks a
    // progress style and prints the header. The long long factors keep the frame thresholds from
    // overflowing int; 30 s at 48 kHz is already 1,440,000 frames.
    auto announce = [&](const AudioFormat& f, FileProcessingOptions& o) {
        // Only long runs need progress: over 30 s of audio on a terminal,
        // over 10 minutes in a log.
        if (!cl.quiet && isatty(STDERR_FILENO) && f.frames > 30LL * f.sampleRate)
            o.progress = Progress::Terminal;
        else if (!cl.quiet && f.frames > 600LL * f.sampleRate)
            o.progress = Progress::Lines;
        if (cl.quiet)
            return;
        std::printf("plug-in   %s (%s)\n", pluginName.c_str(), (*module)->libraryPath().c_str());
        std::printf("input     %s: %d Hz, %s, %.2f s\n", cl.input.c_str(), f.sampleRate,
                    f.channels == 1 ? "mono" : "stereo", static_cast<double>(f.frames) / f.sampleRate);
        if (!cl.key.empty())
            std::printf("key       %s\n", cl.key.c_str());
        std::printf("settings  %s\n", settingsText(*setup).c_str());
        std::printf("blocks    %d samples, %s\n", cl.blockSize, cl.use64Bit ? "64-bit" : "32-bit");
        std::printf("meters, once per second:\n");
        std::fflush(stdout);
    };
    if (auto done = processOne(plugin, cl.input, cl.output, cl.key, options, result, format, announce); !done)
        return fail(done.error());

    if (result.dualMono)
        std::fprintf(stderr, "vst3-process: note: the plug-in refused mono in and out; the mono file went "
                             "through both channels of its stereo arrangement\n");
    const double seconds = static_cast<double>(format.frames) / format.sampleRate;
    // Latency in milliseconds: 64 samples at 48 kHz give 1000 × 64 / 48000 = 1.33 ms.
    const double latencyMs = 1000.0 * result.latency / format.sampleRate;
    // The same figure appears as the plot's Max gain reduction line.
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
        // The static curves are measured after the file is processed, on the same instance with
        // the same settings.
        auto curves = measureStaticCurves(plugin, options.settings, format.sampleRate);
        if (!curves)
            return fail(curves.error());
        PlotContent content;
        content.title = pluginName + "  ·  " + fs::path(cl.input).filename().string();
        // The settings line lists every writable, non-bypass parameter with its current value, not
        // only the ones set on the command line.
        for (const auto& p : plugin.parameters()) {
            if (p.isReadOnly() || (p.info.flags & Steinberg::Vst::ParameterInfo::kIsBypass))
                continue;
            const double v = plugin.controller()->getParamNormalized(p.info.id);
            content.settingsLine += (content.settingsLine.empty() ? "" : "   ·   ") + p.title + " "
                                    + shownValue(plugin, p, v);
            // The threshold marker takes the number at the start of the Threshold parameter's
            // shown text, so "-18.0" gives -18. Text with no leading number, or a non-finite one,
            // leaves no marker.
            if (p.title == "Threshold") {
                auto shown = plugin.valueToText(p.info.id, v);
                char* end = nullptr;
                const double t = shown ? std::strtod(shown->c_str(), &end) : 0.0;
                if (shown && end != shown->c_str() && std::isfinite(t))
                    content.thresholdDb = t;
            }
        }
        // The plot holds pointers into result, which stays alive until writeLevelPlot returns.
        content.input = &result.input;
        content.output = &result.output;
        // With 480-sample windows at 48 kHz this gives 0.01 s.
        content.windowSeconds = static_cast<double>(result.input.windowSamples()) / format.sampleRate;
        content.curves = std::move(*curves);
        content.reductionMeter = result.reductionMeter;
        // Summary lines use the "Label: value" form so the figures box can split them at the
        // colon.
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

// Parse errors exit with 2, and help goes to stdout with exit status 0. Any exception escaping run
// becomes an internal error with exit status 1.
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
