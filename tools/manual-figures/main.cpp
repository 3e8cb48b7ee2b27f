// qz-manual-figures: draws the pictures of docs/manual.md by running the
// built plug-in through our host library, as vst3-process does.
//   qz-manual-figures [--plugin BUNDLE] FOLDER
// scripts/manual-figures.sh rebuilds it and writes docs/manual/.
#include "chart.h"

#include "../vst3-process/parameter_settings.h"
#include "../vst3-process/settings_priming.h"
#include "../vst3-process/static_curve.h"

#include <vst3host/module.h>
#include <vst3host/plugin_instance.h>
#include <vst3host/process_runner.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using figures::Chart;
using figures::Series;
using vst3process::ParameterSetting;

namespace {

constexpr double kRate = 48000.0;

// Ends the process with status 1, so callers need no error path after it.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "qz-manual-figures: %s\n", message.c_str());
    std::exit(1);
}

// Resolves each "Name=value" text through resolveSetting. Warnings are discarded, and any failure
// ends the program.
std::vector<ParameterSetting> settings(const vst3host::PluginInstance& plugin, const std::vector<std::string>& text) {
    std::vector<ParameterSetting> out;
    for (const auto& t : text) {
        std::string warning;
        auto s = vst3process::resolveSetting(plugin, t, warning);
        if (!s)
            die(s.error());
        out.push_back(*s);
    }
    return out;
}

// The left output for a mono input, lined up with the input (the latency
// dropped, the tail flushed).
std::vector<double> render(vst3host::PluginInstance& plugin, const std::vector<ParameterSetting>& with,
                           const std::vector<double>& input) {
    vst3host::ProcessRunner runner(plugin);
    runner.setForwardOutputToController(false);
    vst3host::ProcessConfig config;
    config.sampleRate = kRate;
    config.maxBlockSize = 256;
    config.use64Bit = true;
    if (auto started = vst3process::startWithSettings(runner, plugin, config, with); !started)
        die(started.error());
    // Blocks are always 256 samples and run until input.size() + latency samples are covered, with
    // zero padding after the input. The mono input is fed to both channels, and only the left
    // output is kept. Example: 1000 samples with latency 64 take 5 blocks (1280 samples), and the
    // result is out[64..1064).
    const size_t latency = runner.latencySamples();
    std::vector<double> out;
    for (size_t at = 0; at < input.size() + latency; at += 256) {
        const size_t n = 256;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < n; ++i)
                runner.input64(c)[i] = at + i < input.size() ? input[at + i] : 0.0;
        if (runner.process(static_cast<Steinberg::int32>(n)) != Steinberg::kResultOk)
            die("the plug-in failed to process a block");
        out.insert(out.end(), runner.output64(0), runner.output64(0) + n);
    }
    runner.stop();
    return {out.begin() + static_cast<std::ptrdiff_t>(latency),
            out.begin() + static_cast<std::ptrdiff_t>(latency + input.size())};
}

Chart makeChart(std::string title, figures::Axis x, figures::Axis y, int height) {
    Chart chart;
    chart.title = std::move(title);
    chart.x = std::move(x);
    chart.y = std::move(y);
    chart.height = height;
    return chart;
}

// The written path is printed to stdout only on success.
void write(const Chart& chart, const fs::path& folder, const char* name) {
    const auto path = (folder / name).string();
    if (!figures::writeChart(chart, path))
        die("cannot write " + path);
    std::printf("%s\n", path.c_str());
}

// Output level against input level for several ratios, hard and soft knee.
void staticCurves(vst3host::PluginInstance& plugin, const fs::path& folder) {
    Chart chart = makeChart("Static curves at Threshold -20 dB: hard knee (solid), soft knee (dashed)",
                            {"input level (dB RMS)", -60, 0, 10}, {"output level (dB RMS)", -60, 0, 10}, 420);
    // The 1:1 reference is a dashed grey line of width 1. Fields go in Series order: label,
    // colour, points, dashed, width.
    chart.series.push_back({"1:1", figures::kGrey, {{-60, -60}, {0, 0}}, true, 1.0});
    const char* ratios[] = {"1.5", "2", "4", "8", "20"};
    int c = 0;
    for (const char* ratio : ratios) {
        auto curves = vst3process::measureStaticCurves(
            plugin, settings(plugin, {"Threshold=-20", std::string("Ratio=") + ratio, "Output Gain=0"}), kRate);
        if (!curves)
            die(curves.error());
        for (const auto& curve : *curves) {
            // Both curves of one ratio share its palette colour. The soft-knee curve is dashed and
            // left unlabelled, so the legend names each ratio once. The five ratios use all five
            // palette entries.
            Series s {curve.label == "soft knee" ? "" : std::string("ratio ") + ratio + ":1", figures::kPalette[c], {},
                      curve.label == "soft knee"};
            for (const auto& p : curve.points)
                s.points.push_back({p.inputDb, p.outputDb});
            chart.series.push_back(s);
        }
        ++c;
    }
    chart.markers.push_back({-20, "threshold"});
    write(chart, folder, "static-curves.png");
}

// Gain against input level around the threshold: where the soft knee
// starts, and its slight lift below the threshold.
void softKnee(vst3host::PluginInstance& plugin, const fs::path& folder) {
    Chart chart = makeChart("Gain at Threshold -20 dB, Ratio 4, hard and soft knee",
                            {"input level (dB RMS)", -50, 0, 5}, {"gain (dB)", -12, 4, 2}, 320);
    auto curves = vst3process::measureStaticCurves(plugin, settings(plugin, {"Threshold=-20", "Ratio=4"}), kRate);
    if (!curves)
        die(curves.error());
    int c = 0;
    for (const auto& curve : *curves) {
        // The numbers the manual quotes.
        std::printf("%-9s gain at", curve.label.c_str());
        // Prints the gain (output minus input) at inputs that round to a multiple of 5 dB, from
        // −45 dB upwards.
        for (const auto& p : curve.points)
            if (static_cast<int>(std::lround(p.inputDb)) % 5 == 0 && p.inputDb >= -45)
                std::printf(" %.0f: %+.1f", p.inputDb, p.outputDb - p.inputDb);
        std::printf(" (input dB: gain dB)\n");
        // The hard and soft curves take palette colours 0 and 1 in the order measureStaticCurves
        // returns them.
        Series s {curve.label, figures::kPalette[c++], {}, curve.label == "soft knee", 2.5};
        for (const auto& p : curve.points)
            if (p.inputDb >= -50)
                s.points.push_back({p.inputDb, p.outputDb - p.inputDb});
        chart.series.push_back(s);
    }
    chart.markers.push_back({-40, "knee starts"});
    chart.markers.push_back({-20, "threshold"});
    write(chart, folder, "soft-knee.png");
}

// A drum hit: a low thump with a falling pitch and, if asked, a short bright
// click.
std::vector<double> drumHit(double seconds, double at, double click = 0.35) {
    // Samples before `at` stay zero. The pitch falls from 180 Hz towards 70 Hz with a 15 ms time
    // constant. The 32-bit noise state wraps through unsigned overflow; its top 24 bits divided by
    // 2^23, minus 1, give [−1, 1). Each call starts from the same noise state.
    std::vector<double> x(static_cast<size_t>(seconds * kRate), 0.0);
    unsigned noise = 12345;
    double phase = 0;
    for (size_t i = static_cast<size_t>(at * kRate); i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate - at;
        phase += 2.0 * std::numbers::pi * (70.0 + 110.0 * std::exp(-t / 0.015)) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        x[i] = 0.8 * std::exp(-t / 0.12) * std::sin(phase) + click * std::exp(-t / 0.006) * white;
    }
    return x;
}

// Gain reduction over time on a drum hit, fast and slow attack.
void attackTimes(vst3host::PluginInstance& plugin, const fs::path& folder) {
    Chart chart = makeChart("Gain on a drum hit: Threshold -30 dB, Ratio 8, Release 150 ms",
                            {"time after the hit (ms)", 0, 300, 25}, {"gain (dB)", -24, 3, 3}, 320);
    chart.legendBottomRight = true;
    const double at = 0.02;
    const auto hit = drumHit(0.5, at);
    // Windows of 2 ms (96 samples) advance by half a window. Gain is 10·log10 of output energy
    // over input energy in each window, which relies on render lining the output up with the
    // input. Windows with near-silent input are skipped.
    const size_t window = static_cast<size_t>(0.002 * kRate);
    int c = 0;
    for (const char* attack : {"Attack=1", "Attack=80"}) {
        const auto out = render(plugin, settings(plugin, {attack, "Release=150", "Threshold=-30", "Ratio=8"}), hit);
        // attack + 7 skips the seven characters of "Attack=", giving for example "1 ms attack".
        Series s {std::string(attack + 7) + " ms attack", figures::kPalette[c++], {}, false, 2.5};
        for (size_t i = static_cast<size_t>(at * kRate); i + window < hit.size(); i += window / 2) {
            double in = 0, o = 0;
            for (size_t k = i; k < i + window; ++k) {
                in += hit[k] * hit[k];
                o += out[k] * out[k];
            }
            if (in > 1e-10)
                s.points.push_back({1000.0 * (static_cast<double>(i) / kRate - at), 10.0 * std::log10(o / in)});
        }
        chart.series.push_back(s);
    }
    write(chart, folder, "attack.png");
}

// The first milliseconds of a hit with and without look-ahead.
void lookAhead(vst3host::PluginInstance& plugin, const fs::path& folder) {
    Chart chart = makeChart("The start of a hit: Threshold -30 dB, Ratio 20, Attack 0 ms",
                            {"time (ms)", 0, 20, 2}, {"sample value", -1, 1, 0.5}, 320);
    // The hit starts at 4 ms with no click. wave plots only the first 20 ms, which is 960 samples.
    const auto hit = drumHit(0.05, 0.004, 0.0);
    auto wave = [&](const std::vector<double>& x, const std::string& label, figures::Colour colour, double width) {
        Series s {label, colour, {}, false, width};
        for (size_t i = 0; i < static_cast<size_t>(0.02 * kRate); ++i)
            s.points.push_back({1000.0 * static_cast<double>(i) / kRate, x[i]});
        return s;
    };
    chart.series.push_back(wave(hit, "input", figures::kGrey, 1.0));
    const auto base =
        std::vector<std::string> {"Attack=0", "Release=200", "Threshold=-30", "Ratio=20", "Output Gain=0"};
    // Copies the shared settings, appends the look-ahead choice and renders with a fresh runner on
    // the same plug-in.
    auto with = [&](const char* lookAheadSetting) {
        auto s = base;
        s.push_back(lookAheadSetting);
        return render(plugin, settings(plugin, s), hit);
    };
    chart.series.push_back(wave(with("Look Ahead=off"), "Look Ahead off", figures::kPalette[1], 1.5));
    chart.series.push_back(wave(with("Look Ahead=on"), "Look Ahead on", figures::kPalette[0], 1.5));
    chart.markers.push_back({4, "hit"});
    write(chart, folder, "look-ahead.png");
}

} // namespace

int main(int argc, char** argv) {
    std::string bundle = QZ_DEFAULT_BUNDLE;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Accepts --plugin with a value, and takes the first argument not starting with "-" as the
        // folder. A second folder, an unknown option or a trailing --plugin all print the usage
        // and exit.
        if (a == "--plugin" && i + 1 < argc)
            bundle = argv[++i];
        else if (folder.empty() && a.rfind("-", 0) != 0)
            folder = a;
        else
            die("usage: qz-manual-figures [--plugin BUNDLE] FOLDER");
    }
    if (folder.empty())
        die("usage: qz-manual-figures [--plugin BUNDLE] FOLDER");
    // This overload of create_directories throws if the folder cannot be made.
    fs::create_directories(folder);
    auto module = vst3host::Module::load(bundle);
    if (!module)
        die(module.error());
    auto plugin = vst3host::PluginInstance::create(*module);
    if (!plugin)
        die(plugin.error());
    // All four figures use one plug-in instance, and each measurement starts its own runner on it.
    staticCurves(**plugin, folder);
    softKnee(**plugin, folder);
    attackTimes(**plugin, folder);
    lookAhead(**plugin, folder);
    return 0;
}
