/*
 * Measures the static curve: measureCurve primes a runner with the settings, then for each level
 * from -60 to 0 dB in 1 dB steps restarts it, feeds the same sine to both channels, skips the
 * settle time and averages input and output power over the measuring window. measureStaticCurves
 * calls it once, or twice with the "Soft Knee" toggle forced off and then on, and marks the curve
 * that matches the user's settings. At the end it primes a fresh runner with the original
 * settings.
 */
#include "static_curve.h"

#include "settings_priming.h"

#include <vst3host/process_runner.h>

#include <cmath>
#include <numbers>

namespace vst3process {

using vst3host::Error;

namespace {

// At 48 kHz, 48000 samples are skipped and the next 9600 (0.2 s) are measured, for 57600 per
// level.
constexpr double kSettleSeconds = 1.0;
constexpr double kMeasureSeconds = 0.2;
constexpr double kToneHz = 997.0; // not a divisor of common rates: no repeating sample pattern
constexpr int kBlock = 1024;

vst3host::Expected<std::vector<CurvePoint>> measureCurve(vst3host::PluginInstance& plugin,
                                                          const std::vector<ParameterSetting>& settings,
                                                          double sampleRate)
{
    vst3host::ProcessRunner runner(plugin);
    runner.setForwardOutputToController(false);
    vst3host::ProcessConfig config;
    config.sampleRate = sampleRate;
    config.maxBlockSize = kBlock;
    // Single precision, to match the input32/output32 buffers filled and read below.
    config.use64Bit = false;
    if (auto started = startWithSettings(runner, plugin, config, settings); !started)
        return Error {started.error()};

    const auto settle = static_cast<long long>(kSettleSeconds * sampleRate);
    const auto measure = static_cast<long long>(kMeasureSeconds * sampleRate);
    // Phase step per sample: at 48 kHz, 2π·997/48000 ≈ 0.1305 radians.
    const double step = 2.0 * std::numbers::pi * kToneHz / sampleRate;
    std::vector<CurvePoint> points;
    for (int level = -60; level <= 0; ++level) {
        // A fresh activation clears detector, envelope and delay line.
        if (auto restarted = runner.start(config); !restarted)
            return Error {restarted.error()};
        // Peak of a sine whose RMS is the level: at -20 dB this is √2·0.1 ≈ 0.1414, so the input
        // RMS is 0.1, or -20 dB.
        const double amplitude = std::sqrt(2.0) * std::pow(10.0, level / 20.0);
        double inSum = 0.0, outSum = 0.0;
        long long position = 0;
        while (position < settle + measure) {
            // The last block is cut short so that exactly settle + measure samples are fed: 57600
            // samples make 56 full blocks and one of 256.
            const int frames = static_cast<int>(std::min<long long>(kBlock, settle + measure - position));
            float* l = runner.input32(0);
            float* r = runner.input32(1);
            for (int i = 0; i < frames; ++i) {
                // The phase comes from the absolute sample position, so the sine runs on without a
                // break across blocks.
                const auto s = static_cast<float>(amplitude * std::sin(step * static_cast<double>(position + i)));
                l[i] = s;
                r[i] = s;
            }
            if (runner.process(frames) != Steinberg::kResultOk)
                return Error {"the plug-in failed to process the test tone"};
            const float* ol = runner.output32(0);
            const float* orr = runner.output32(1);
            for (int i = 0; i < frames; ++i) {
                // Only samples past the settle period count. The output power averages both
                // channels so that it compares with the single input channel.
                if (position + i < settle)
                    continue;
                inSum += static_cast<double>(l[i]) * l[i];
                outSum += 0.5 * (static_cast<double>(ol[i]) * ol[i] + static_cast<double>(orr[i]) * orr[i]);
            }
            position += frames;
        }
        // Dividing by measure, the number of summed samples, gives the mean square.
        const double inRms = std::sqrt(inSum / static_cast<double>(measure));
        const double outRms = std::sqrt(outSum / static_cast<double>(measure));
        // Output below 1e-9 RMS is recorded as -180 dB rather than taking the log of almost
        // nothing.
        points.push_back({20.0 * std::log10(inRms), outRms > 1e-9 ? 20.0 * std::log10(outRms) : -180.0});
    }
    runner.stop();
    return points;
}

} // namespace

vst3host::Expected<std::vector<MeasuredCurve>> measureStaticCurves(vst3host::PluginInstance& plugin,
                                                                    const std::vector<ParameterSetting>& settings,
                                                                    double sampleRate)
{
    std::vector<MeasuredCurve> curves;
    auto knee = plugin.findParameter("Soft Knee");
    if (!knee || !knee->isToggle()) {
        auto points = measureCurve(plugin, settings, sampleRate);
        if (!points)
            return Error {points.error()};
        curves.push_back({"at these settings", true, std::move(*points)});
        return curves;
    }

    // Starts from the knee's default, and a setting for the knee overrides it. Every other setting
    // is kept for both passes.
    bool softInUse = knee->info.defaultNormalizedValue > 0.5;
    std::vector<ParameterSetting> others;
    for (const auto& s : settings) {
        if (s.id == knee->info.id)
            softInUse = s.value > 0.5;
        else
            others.push_back(s);
    }
    for (const bool soft : {false, true}) {
        auto withKnee = others;
        // Each pass appends the knee, forced off or on, after the user's other settings.
        withKnee.push_back({knee->info.id, knee->title, soft ? 1.0 : 0.0, soft ? "On" : "Off"});
        auto points = measureCurve(plugin, withKnee, sampleRate);
        if (!points)
            return Error {points.error()};
        // inUse marks the curve whose knee state matches what the settings or the default select.
        curves.push_back({soft ? "soft knee" : "hard knee", soft == softInUse, std::move(*points)});
    }
    // Leave the plug-in as the user set it.
    std::vector<ParameterSetting> restore = settings;
    restore.push_back({knee->info.id, knee->title, softInUse ? 1.0 : 0.0, ""});
    // A new runner primed with the user's settings plus the knee state they imply, so processor
    // and controller end on those values rather than the last forced knee.
    vst3host::ProcessRunner runner(plugin);
    vst3host::ProcessConfig config;
    config.sampleRate = sampleRate;
    startWithSettings(runner, plugin, config, restore);
    return curves;
}

} // namespace vst3process
