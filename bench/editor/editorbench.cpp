// What the editor costs the host's user-interface thread. The bundle's
// editor is opened in a real window through our host library, as a host
// embeds it (Linux: an X11 window on a private Xvfb, our run loop; Windows:
// a Win32 window, this thread's message loop); the host then forwards VuIn
// and VuOut changes to the controller at a steady rate, as it does with the
// processor's meter output during playback, and serves its loop.
//
// Reported per phase: the CPU time of this process (the host, with the
// plug-in in it) per second of wall time, the same for the X server when it
// can be read, and whether the host loop kept its rhythm: the editor's
// timer intervals and the longest call into the editor (painting happens
// in them).
//
// On Linux each measurement runs in a child process of its own (one bundle,
// one scale, its own Xvfb); the parent interleaves the bundles and rounds
// and prints medians, so that bundles built from different trees are
// compared side by side on a noisy machine. On Windows the measurements run
// one after another in this process, interleaved the same way.
#include "editorsession.h"

#include "vst3host/parameter_changes.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace qz::bench {
namespace {

constexpr Vst::ParamID kVuIn = 7;
constexpr Vst::ParamID kVuOut = 8;
// The Reduction meter: normalized over -40 to +10 dB (a bundle without it
// ignores the id).
constexpr Vst::ParamID kReduction = 13;
constexpr double kEditorTickMs = 16.0;

struct Options {
    std::vector<std::string> bundles;
    std::vector<double> scales {1.0, 2.0};
    double seconds = 10;
    double rate = 60;
    int rounds = 3;
    // Forward VuIn only (the dirty area then is one meter, not both).
    bool inputMeterOnly = false;
    // Child mode: one bundle, one scale.
    bool child = false;
};

// How the meters move while "animated".
enum class Pattern { Idle, Music, FullSwing };
const char* patternName(Pattern p) {
    switch (p) {
    case Pattern::Idle: return "idle";
    case Pattern::Music: return "meters, music-like";
    case Pattern::FullSwing: return "meters, full swing";
    }
    return "";
}

// Meter levels that move like a meter during music: a slow swell, a beat
// and some noise, the output a little below the input. Deterministic.
class MeterSignal {
public:
    std::pair<double, double> next(Pattern pattern, double t) {
        if (pattern == Pattern::FullSwing) {
            swing_ = !swing_;
            return swing_ ? std::pair {0.95, 0.9} : std::pair {0.05, 0.02};
        }
        seed_ = seed_ * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed_ >> 8) / 16777216.0 - 0.5) * 0.06;
        const double in = 0.55 + 0.25 * std::sin(2 * M_PI * 0.5 * t) + 0.12 * std::sin(2 * M_PI * 3.1 * t) + noise;
        return {std::clamp(in, 0.0, 1.0), std::clamp(0.85 * in - 0.05, 0.0, 1.0)};
    }

private:
    uint32_t seed_ = 12345;
    bool swing_ = false;
};

struct PhaseResult {
    double hostPercent = 0;   // CPU of this process per wall time, % of one core
    double serverPercent = 0; // the same for the X server; negative when unknown
    double meanTickMs = 0;    // mean interval between the editor's timer calls
    double maxTickMs = 0;
    double p99CallMs = 0;     // run-loop callbacks into the editor
    double maxCallMs = 0;
    int overBudget = 0;       // callbacks that took more than one 16 ms frame
    int updates = 0;          // meter updates forwarded
};

#ifndef _WIN32
// The child's report to its parent, one line per phase.
std::string describe(const PhaseResult& r) {
    char line[256];
    std::snprintf(line, sizeof line, "%.3f %.3f %.2f %.2f %.3f %.3f %d %d", r.hostPercent, r.serverPercent,
                  r.meanTickMs, r.maxTickMs, r.p99CallMs, r.maxCallMs, r.overBudget, r.updates);
    return line;
}

bool parse(const std::string& text, PhaseResult& r) {
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %d %d", &r.hostPercent, &r.serverPercent,
                       &r.meanTickMs, &r.maxTickMs, &r.p99CallMs, &r.maxCallMs, &r.overBudget, &r.updates) == 8;
}
#endif

// --- One measurement ---------------------------------------------------------

// Serves the host's loop for the given time, forwarding meter values at
// rate per second unless the pattern is idle.
PhaseResult run(EditorSession& session, MeterSignal& signal, Pattern pattern, double seconds, double rate,
                bool inputMeterOnly) {
    session.takeCalls();
    vst3host::ParameterChanges changes(4, 4);
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / rate));
    const auto start = steady_clock::now();
    const auto end = start + duration_cast<steady_clock::duration>(duration<double>(seconds));
    const double cpuStart = processCpuSeconds();
    const double serverStart = session.serverCpuSeconds();
    auto nextUpdate = start;
    PhaseResult result;
    for (auto now = start; now < end; now = steady_clock::now()) {
        if (pattern != Pattern::Idle && now >= nextUpdate) {
            const auto [in, out] = signal.next(pattern, duration<double>(now - start).count());
            changes.clear();
            changes.add(kVuIn, in);
            if (!inputMeterOnly) {
                changes.add(kVuOut, out);
                // What the output lies below the input (the meters read 1 + dB / 60).
                const double reductionDb = std::min(0.0, (out - in) * 60.0);
                changes.add(kReduction, (reductionDb + 40.0) / 50.0);
            }
            session.plugin().forwardToController(changes);
            ++result.updates;
            nextUpdate += period;
            if (nextUpdate < now)
                nextUpdate = now + period; // fell behind: no burst
        }
        session.pump(pattern == Pattern::Idle ? end : std::min(end, nextUpdate));
    }
    const double wall = duration<double>(steady_clock::now() - start).count();
    result.hostPercent = 100.0 * (processCpuSeconds() - cpuStart) / wall;
    const double serverEnd = session.serverCpuSeconds();
    result.serverPercent = serverStart >= 0 && serverEnd >= 0 ? 100.0 * (serverEnd - serverStart) / wall : -1;

    const auto calls = session.takeCalls();
    std::vector<double> lengths;
    std::vector<double> intervals;
    steady_clock::time_point lastTimer {};
    for (const auto& call : calls) {
        const double ms = duration<double, std::milli>(call.length).count();
        lengths.push_back(ms);
        if (ms > kEditorTickMs)
            ++result.overBudget;
        if (call.timer) {
            if (lastTimer != steady_clock::time_point {})
                intervals.push_back(duration<double, std::milli>(call.start - lastTimer).count());
            lastTimer = call.start;
        }
    }
    std::sort(lengths.begin(), lengths.end());
    if (!lengths.empty()) {
        result.maxCallMs = lengths.back();
        result.p99CallMs = lengths[std::min(lengths.size() - 1, lengths.size() * 99 / 100)];
    }
    if (!intervals.empty()) {
        double sum = 0;
        for (double i : intervals)
            sum += i;
        result.meanTickMs = sum / intervals.size();
        result.maxTickMs = *std::max_element(intervals.begin(), intervals.end());
    }
    return result;
}

constexpr Pattern kPhases[] = {Pattern::Idle, Pattern::Music, Pattern::FullSwing};

// One bundle at one scale: the phases in order. False when the editor
// cannot be opened.
bool measure(const Options& options, const std::string& bundle, double scale, std::map<int, PhaseResult>& out) {
    std::string why;
    std::unique_ptr<EditorSession> session = EditorSession::open(bundle, scale, why);
    if (!session) {
        std::fprintf(stderr, "editor bench: %s\n", why.c_str());
        return false;
    }
    MeterSignal signal;
    // Fonts, glyph caches and the first full picture are not what is measured.
    run(*session, signal, Pattern::Music, 1.0, options.rate, options.inputMeterOnly);
    for (Pattern phase : kPhases)
        out[static_cast<int>(phase)] =
            run(*session, signal, phase, options.seconds, options.rate, options.inputMeterOnly);
    return true;
}

#ifndef _WIN32
int runChild(const Options& options) {
    std::map<int, PhaseResult> results;
    if (!measure(options, options.bundles.front(), options.scales.front(), results))
        return 1;
    for (const auto& [phase, result] : results)
        std::printf("%d %s\n", phase, describe(result).c_str());
    return 0;
}
#endif

// --- Interleaving and summary --------------------------------------------------

#ifndef _WIN32
// One measurement in a child process of its own.
bool runMeasurement(const char* self, const Options& options, const std::string& bundle, double scale,
                    std::map<int, PhaseResult>& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string scaleText = std::to_string(scale);
    const std::string secondsText = std::to_string(options.seconds);
    const std::string rateText = std::to_string(options.rate);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, "--child", "--bundle", bundle.c_str(), "--scales", scaleText.c_str(), "--seconds",
              secondsText.c_str(), "--rate", rateText.c_str(), "--meters", options.inputMeterOnly ? "in" : "both",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        PhaseResult r;
        if (space != std::string::npos && parse(line.substr(space + 1), r))
            out[std::stoi(line.substr(0, space))] = r;
    }
    return out.size() == std::size(kPhases);
}
#endif

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int runRounds(const char* self, const Options& options) {
    // results[bundle][scale][phase] over rounds
    std::map<std::string, std::map<double, std::map<int, std::vector<PhaseResult>>>> results;
    for (int round = 1; round <= options.rounds; ++round)
        for (double scale : options.scales)
            for (const std::string& bundle : options.bundles) {
                std::map<int, PhaseResult> one;
                std::fprintf(stderr, "round %d, scale %g, %s\n", round, scale, bundle.c_str());
#ifdef _WIN32
                (void)self;
                const bool measured = measure(options, bundle, scale, one);
#else
                const bool measured = runMeasurement(self, options, bundle, scale, one);
#endif
                if (!measured) {
                    std::fprintf(stderr, "editor bench: the measurement of %s failed\n", bundle.c_str());
                    return 1;
                }
                for (auto& [phase, r] : one)
                    results[bundle][scale][phase].push_back(r);
            }

    std::printf("Medians of %d rounds, %g s per phase, %s forwarded %g times/s; CPU in %% of one core.\n",
                options.rounds, options.seconds, options.inputMeterOnly ? "VuIn" : "VuIn, VuOut and Reduction", options.rate);
    std::printf("Ticks: the editor's 16 ms timer, mean and longest interval while it runs; calls: the host loop's\n"
                "calls into the editor (where it paints), 99th percentile and longest, and how many took more than\n"
                "16 ms.\n\n");
    std::printf("| bundle | scale | phase | host CPU %% | X server CPU %% | tick mean / max ms | call p99 / max ms | calls > 16 ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const std::string& bundle : options.bundles)
        for (double scale : options.scales)
            for (Pattern phase : kPhases) {
                const auto& rs = results[bundle][scale][static_cast<int>(phase)];
                const auto pick = [&](auto field) {
                    std::vector<double> v;
                    for (const auto& r : rs)
                        v.push_back(static_cast<double>(r.*field));
                    return v;
                };
                const auto maxOf = [&](auto field) {
                    const auto v = pick(field);
                    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
                };
                const double server = median(pick(&PhaseResult::serverPercent));
                char serverText[32] = "n/a";
                if (server >= 0)
                    std::snprintf(serverText, sizeof serverText, "%.2f", server);
                std::printf("| %s | %g | %s | %.2f | %s | %.1f / %.1f | %.2f / %.2f | %d |\n", bundle.c_str(), scale,
                            patternName(phase), median(pick(&PhaseResult::hostPercent)), serverText,
                            median(pick(&PhaseResult::meanTickMs)),
                            maxOf(&PhaseResult::maxTickMs), median(pick(&PhaseResult::p99CallMs)),
                            maxOf(&PhaseResult::maxCallMs), static_cast<int>(maxOf(&PhaseResult::overBudget)));
            }
    return 0;
}

std::vector<double> parseScales(const std::string& text) {
    std::vector<double> scales;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (const double s = std::atof(item.c_str()); s > 0)
            scales.push_back(s);
    return scales;
}

void usage() {
    std::fprintf(stderr,
                 "usage: qz-editor-bench --bundle PATH [--bundle PATH ...] [--scales 1,2] [--seconds 10]\n"
                 "                       [--rate 60] [--rounds 3] [--meters both|in]\n");
}

} // namespace
} // namespace qz::bench

int main(int argc, char** argv) {
    using namespace qz::bench;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--child") {
            options.child = true;
        } else if (arg == "--bundle" && hasValue) {
            options.bundles.push_back(argv[++i]);
        } else if (arg == "--scales" && hasValue) {
            options.scales = parseScales(argv[++i]);
        } else if (arg == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--rate" && hasValue) {
            options.rate = std::atof(argv[++i]);
        } else if (arg == "--meters" && hasValue) {
            const std::string which = argv[++i];
            if (which != "in" && which != "both") {
                usage();
                return 2;
            }
            options.inputMeterOnly = which == "in";
        } else if (arg == "--rounds" && hasValue) {
            options.rounds = std::atoi(argv[++i]);
        } else {
            usage();
            return 2;
        }
    }
    if (options.bundles.empty() || options.scales.empty() || !(options.seconds > 0) || !(options.rate > 0) ||
        options.rounds < 1) {
        usage();
        return 2;
    }
#ifdef _WIN32
    return runRounds(argv[0], options);
#else
    if (options.child)
        return runChild(options);
    // The parent needs its own path to start the measurements.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    return runRounds(self, options);
#endif
}
