// The whole plug-in against the compressors users compare it with, side by
// side in one run: our VST 3 bundle driven through our host library as a host
// drives it (process with parameter changes, meters taken back), the Debian
// LV2 compressors through a small lilv host, all on the same generated test
// signal and block size, in interleaved rounds, net of a pass-through plug-in
// in each host (our benchmark-only VST 3 pass-through, x42's stereoroute in
// its straight-bypass setting). Reports ns per stereo frame (thread CPU time
// of the fastest round, since on a shared machine other work only adds time;
// the median beside it) and each row's ratio to ours.
//
//   taskset -c 1 build/bench/qz-peer-bench [--block 256] [--rounds 15] [--seconds 60]
//       [--vst3 LABEL=BUNDLE]... [--lv2 'LABEL=URI symbol=value ...']... [--only-ours] [--automate]
//       [--filter TEXT]
//
// --vst3 adds another build of this plug-in (for example the tree before a
// change), driven with each of our settings (and automated, with
// --automate); --lv2 adds any LV2 plug-in by URI with
// control values by port symbol; --automate adds our plug-in with a change
// of every writable parameter in every block (the five continuous ones
// moving, the three switches sent again with their values). Our LV2 edition
// (the bundle this tree builds) runs in the lilv host in every setting of
// ours, beside the peers, and is compared with the VST 3 edition at 32 bits.
#include "parameters/parameterset.h"
#include "testsignal.h"
#include "vst3plugin.h"
#if QZ_HAVE_LILV
#include "lv2/portlayout.h"
#include "lv2plugin.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qzbench::ParameterValue;

struct Options {
    int32_t block = 256;
    int rounds = 15;
    double seconds = 60.0;
    bool onlyOurs = false;
    bool automate = false;
    std::string filter; // only rows whose label contains it (and the baselines)
    std::vector<std::pair<std::string, std::string>> vst3;
    std::vector<std::string> lv2;
};

// Our settings, by plain value, as the host's first block carries them.
struct OurSetting {
    const char* name;
    double attackMs, releaseMs, thresholdDb, ratio;
    bool softKnee, lookAhead;

    std::vector<ParameterValue> values() const {
        using namespace qz;
        return {{kAttack, toNormalized(kParameterSet[kAttack], attackMs)},
                {kRelease, toNormalized(kParameterSet[kRelease], releaseMs)},
                {kThreshold, toNormalized(kParameterSet[kThreshold], thresholdDb)},
                {kRatio, toNormalized(kParameterSet[kRatio], ratio)},
                {kOutputGain, toNormalized(kParameterSet[kOutputGain], 0.0)},
                {kSoftKnee, softKnee ? 1.0 : 0.0},
                {kLookAhead, lookAhead ? 1.0 : 0.0},
                {kBypass, 0.0}};
    }

#if QZ_HAVE_LILV
    // The same settings as our LV2 edition's control ports (the plain values,
    // by the symbols its Turtle declares; enabled is the inverse of Bypass).
    std::map<std::string, float> lv2Controls() const {
        using namespace qz;
        std::map<std::string, float> controls;
        for (const auto& [id, normalized] : values())
            controls[lv2::portSymbol(kParameterSet[id])] = lv2::portFromNormalized(kParameterSet[id], normalized);
        return controls;
    }
#endif
};

const OurSetting kOurSettings[] = {
    {"soft knee, look-ahead, attack 10 ms", 10.0, 100.0, -20.0, 4.0, true, true},
    {"hard knee, attack 10 ms", 10.0, 100.0, -20.0, 4.0, false, false},
    {"hard knee, look-ahead, attack 0.1 ms", 0.1, 100.0, -20.0, 4.0, false, true},
    {"soft knee, attack 0.1 ms", 0.1, 100.0, -20.0, 4.0, true, false},
    {"below threshold (0 dB, hard knee)", 10.0, 100.0, 0.0, 4.0, false, false},
    {"defaults (attack 100 ms, release 500 ms, hard knee)", 100.0, 500.0, -20.0, 4.0, false, false},
};

// The peers set to do the same job (threshold -20 dB, ratio 4, attack 10 ms,
// release 100 ms, hard or near-hard knee, no make-up gain); controls by port
// symbol, as lv2info lists them. Side-chain inputs stay silent.
struct Peer {
    const char* label;
    const char* uri;
    std::map<std::string, float> controls;
};

const Peer kPeers[] = {
    {"SWH sc4 (RMS)",
     "http://plugin.org.uk/swh-plugins/sc4",
     {{"rms_peak", 0}, {"attack", 10}, {"release", 100}, {"threshold", -20}, {"ratio", 4}, {"knee", 1},
      {"makeup_gain", 0}}},
    {"x42 darc stereo",
     "http://gareus.org/oss/lv2/darc#stereo",
     // darc's ratio control runs from 0 to 1; 0.75 is its 4:1.
     {{"enable", 1}, {"hold", 0}, {"inputgain", 0}, {"threshold", -20}, {"Ratio", 0.75f}, {"attack", 0.01f},
      {"release", 0.1f}}},
    {"Ardour a-comp stereo",
     "urn:ardour:a-comp#stereo",
     {{"enable", 1}, {"sidech", 0}, {"thr", -20}, {"rat", 4}, {"att", 10}, {"rel", 100}, {"kn", 0}, {"mak", 0}}},
    {"Calf Compressor",
     "http://calf.sourceforge.net/plugins/Compressor",
     {{"bypass", 0}, {"level_in", 1}, {"threshold", 0.1f}, {"ratio", 4}, {"attack", 10}, {"release", 100},
      {"makeup", 1}, {"knee", 1}, {"detection", 0}, {"stereo_link", 0}, {"mix", 1}}},
    {"LSP Compressor Stereo (5 ms look-ahead)",
     "http://lsp-plug.in/plugins/lv2/compressor_stereo",
     {{"enabled", 1}, {"g_in", 1}, {"g_out", 1}, {"sct", 0}, {"scm", 1}, {"sla", 5}, {"scs", 0}, {"scr", 10},
      {"scp", 1}, {"shpm", 0}, {"slpm", 0}, {"cm", 0}, {"al", 0.1f}, {"at", 10}, {"rt", 100}, {"rrl", 0}, {"cr", 4},
      {"kn", 1}, {"mk", 1}, {"cdr", 0}, {"cwt", 1}}},
    {"ZamCompX2",
     "urn:zamaudio:ZamCompX2",
     {{"thr", -20}, {"rat", 4}, {"att", 10}, {"rel", 100}, {"kn", 0}, {"mak", 0}, {"slew", 1}, {"stereodet", 0},
      {"sidechain", 0}}},
};
const char* const kOurLv2Uri = "urn:quazelsoft:qz-hv2r";
const Peer kLv2PassThrough = {"x42 stereoroute (pass-through)", "http://gareus.org/oss/lv2/stereoroute",
                              {{"routing", 6}}};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Row {
    std::string label;
    std::string host;      // "VST3 64-bit", "VST3 32-bit", "LV2"
    bool baseline = false; // the pass-through of its host
    bool ours = false;
    std::function<void(size_t at, int32_t n)> block;
    std::vector<double> nsPerFrame; // one per round
    // The fastest round: on a shared machine other work only ever adds time.
    double best() const { return nsPerFrame.empty() ? 0.0 : *std::min_element(nsPerFrame.begin(), nsPerFrame.end()); }
    double median() const {
        std::vector<double> v = nsPerFrame;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--block")
            o.block = std::atoi(value().c_str());
        else if (a == "--rounds")
            o.rounds = std::atoi(value().c_str());
        else if (a == "--seconds")
            o.seconds = std::atof(value().c_str());
        else if (a == "--only-ours")
            o.onlyOurs = true;
        else if (a == "--automate")
            o.automate = true;
        else if (a == "--filter")
            o.filter = value();
        else if (a == "--vst3") {
            const std::string v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "--vst3 takes LABEL=BUNDLE\n");
                return false;
            }
            o.vst3.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--lv2")
            o.lv2.push_back(value());
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (o.block < 1 || o.block > 8192 || o.rounds < 1 || !(o.seconds > 0.0)) {
        std::fprintf(stderr, "bad block size, rounds or seconds\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options))
        return 2;
    const qzbench::TestSignal signal = qzbench::makeTestSignal(options.seconds);
    const double rate = signal.sampleRate;
    const int32_t block = options.block;
    std::vector<Row> rows;
    std::vector<std::unique_ptr<qzbench::Vst3Plugin>> vst3Plugins;

    // Automation: a minute-long cycle of per-block changes, every writable
    // parameter in every block.
    std::vector<std::vector<ParameterValue>> automation;
    for (int b = 0; b < 4096; ++b) {
        const double x = 0.5 + 0.4 * std::sin(2.0 * M_PI * b / 4096.0);
        std::vector<ParameterValue> changes = kOurSettings[0].values();
        for (ParameterValue& c : changes)
            if (c.first <= qz::kOutputGain)
                c.second = std::clamp(c.second + 0.1 * (x - 0.5), 0.0, 1.0);
        automation.push_back(std::move(changes));
    }

    const auto addVst3 = [&](const std::string& label, const std::string& bundle, bool use64,
                             const std::vector<ParameterValue>& settings, bool baseline, bool ours,
                             bool automated = false) {
        std::string error;
        auto plugin = qzbench::Vst3Plugin::open(bundle, rate, block, use64, settings, error);
        if (!plugin) {
            std::fprintf(stderr, "%s (%s): %s\n", label.c_str(), bundle.c_str(), error.c_str());
            return false;
        }
        qzbench::Vst3Plugin* p = plugin.get();
        vst3Plugins.push_back(std::move(plugin));
        // Automated rows have their own baseline: the pass-through given the
        // same changes, so the host's work of building them is netted out.
        Row row{label, std::string(use64 ? "VST3 64-bit" : "VST3 32-bit") + (automated ? ", automated" : ""),
                baseline, ours, nullptr, {}};
        const std::vector<std::vector<ParameterValue>>* changes = automated ? &automation : nullptr;
        const auto blocksOf = [p, changes, block](const auto& left, const auto& right) {
            return [p, &left, &right, changes, block](size_t at, int32_t n) {
                if (changes)
                    p->process(left.data() + at, right.data() + at, n,
                               (*changes)[at / static_cast<size_t>(block) % changes->size()]);
                else
                    p->process(left.data() + at, right.data() + at, n);
            };
        };
        if (use64)
            row.block = blocksOf(signal.left64, signal.right64);
        else
            row.block = blocksOf(signal.left, signal.right);
        rows.push_back(std::move(row));
        return true;
    };

    for (bool use64 : {true, false})
        if (!addVst3("VST 3 pass-through", QZ_PASSTHROUGH_BUNDLE, use64, {}, true, false))
            return 1;
    for (const OurSetting& s : kOurSettings)
        for (bool use64 : {true, false})
            if (!addVst3(std::string("qz HV2R, ") + s.name, QZ_BUNDLE, use64, s.values(), false, true))
                return 1;
    if (options.automate)
        for (bool use64 : {true, false}) {
            if (!addVst3("VST 3 pass-through", QZ_PASSTHROUGH_BUNDLE, use64, {}, true, false, true))
                return 1;
            addVst3(std::string("qz HV2R, ") + kOurSettings[0].name + ", automated every block", QZ_BUNDLE, use64,
                    kOurSettings[0].values(), false, true, true);
        }
    for (const auto& [label, bundle] : options.vst3) {
        for (const OurSetting& s : kOurSettings)
            for (bool use64 : {true, false})
                addVst3(label + ", " + s.name, bundle, use64, s.values(), false, false);
        if (options.automate)
            for (bool use64 : {true, false})
                addVst3(label + ", " + kOurSettings[0].name + ", automated every block", bundle, use64,
                        kOurSettings[0].values(), false, false, true);
    }

#if QZ_HAVE_LILV
    qzbench::Lv2World world;
    world.loadBundle(QZ_LV2_BUNDLE);
    std::vector<std::unique_ptr<qzbench::Lv2Plugin>> lv2Plugins;
    const auto addLv2 = [&](const std::string& label, const std::string& uri,
                            const std::map<std::string, float>& controls, bool baseline) {
        std::string error;
        auto plugin = qzbench::Lv2Plugin::open(world, uri, rate, block, controls, error);
        if (!plugin) {
            std::fprintf(stderr, "%s (%s): %s, left out\n", label.c_str(), uri.c_str(), error.c_str());
            return;
        }
        qzbench::Lv2Plugin* p = plugin.get();
        lv2Plugins.push_back(std::move(plugin));
        rows.push_back(Row{label, "LV2", baseline, false,
                           [p, &signal](size_t at, int32_t n) {
                               p->process(signal.left.data() + at, signal.right.data() + at, n);
                           },
                           {}});
    };
    addLv2(kLv2PassThrough.label, kLv2PassThrough.uri, kLv2PassThrough.controls, true);
    for (const OurSetting& s : kOurSettings)
        addLv2(std::string("qz HV2R, ") + s.name, kOurLv2Uri, s.lv2Controls(), false);
    if (!options.onlyOurs)
        for (const Peer& peer : kPeers)
            addLv2(peer.label, peer.uri, peer.controls, false);
    for (const std::string& row : options.lv2) {
        // LABEL=URI symbol=value ...
        std::istringstream in(row);
        std::string head;
        in >> head;
        const auto eq = head.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "--lv2 takes 'LABEL=URI symbol=value ...'\n");
            return 2;
        }
        std::map<std::string, float> controls;
        for (std::string c; in >> c;) {
            const auto e = c.find('=');
            if (e != std::string::npos)
                controls[c.substr(0, e)] = std::strtof(c.c_str() + e + 1, nullptr);
        }
        addLv2(head.substr(0, eq), head.substr(eq + 1), controls, false);
    }
#else
    if (!options.lv2.empty())
        std::fprintf(stderr, "built without lilv (scripts/setup-bench.sh): --lv2 rows left out\n");
#endif

    if (!options.filter.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& r) {
                                      return !r.baseline && r.label.find(options.filter) == std::string::npos;
                                  }),
                   rows.end());

    const size_t frames = signal.frames();
    const auto pass = [&](Row& row) {
        for (size_t at = 0; at < frames; at += static_cast<size_t>(block))
            row.block(at, static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - at)));
    };
    // One untimed pass each: caches, lazy allocations, settled smoothers.
    for (Row& row : rows)
        pass(row);
    // Interleaved rounds, the order rotating so no row always follows the same one.
    for (int round = 0; round < options.rounds; ++round)
        for (size_t k = 0; k < rows.size(); ++k) {
            Row& row = rows[(k + static_cast<size_t>(round)) % rows.size()];
            const double t0 = threadSeconds();
            pass(row);
            row.nsPerFrame.push_back((threadSeconds() - t0) * 1e9 / static_cast<double>(frames));
        }

    // Net of the pass-through of the same host (and sample width).
    const auto baselineOf = [&](const Row& r) -> double {
        for (const Row& b : rows)
            if (b.baseline && b.host == r.host)
                return b.best();
        return 0.0;
    };
    const Row* reference = nullptr; // ours, the first setting, 32-bit like the LV2 peers
    for (const Row& r : rows)
        if (r.ours && r.host == "VST3 32-bit") {
            reference = &r;
            break;
        }
    const double referenceNet = reference ? reference->best() - baselineOf(*reference) : 0.0;

    std::printf("Test signal: %.0f s stereo at %.0f Hz, block %d, %d interleaved rounds; ns per stereo frame "
                "(thread CPU time of the fastest round; the median round beside it).\n",
                options.seconds, rate, block, options.rounds);
    std::printf("Ratio: the row's net time over ours (%s, 32-bit).\n\n",
                reference ? reference->label.c_str() : "none");
    std::printf("| plug-in | host | gross | median | net | ratio to ours |\n|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const double gross = r.best();
        if (r.baseline) {
            std::printf("| %s | %s | %.2f | %.2f | (baseline) | |\n", r.label.c_str(), r.host.c_str(), gross,
                        r.median());
            continue;
        }
        const double net = gross - baselineOf(r);
        if (referenceNet > 0.0)
            std::printf("| %s | %s | %.2f | %.2f | %.2f | %.2fx |\n", r.label.c_str(), r.host.c_str(), gross,
                        r.median(), net, net / referenceNet);
        else
            std::printf("| %s | %s | %.2f | %.2f | %.2f | |\n", r.label.c_str(), r.host.c_str(), gross, r.median(),
                        net);
    }

    // Our two editions side by side: the LV2 row against the VST 3 32-bit row
    // of the same setting (the LV2 ports carry 32-bit samples).
    bool header = false;
    for (const Row& lv2 : rows) {
        if (lv2.host != "LV2" || lv2.label.rfind("qz HV2R, ", 0) != 0)
            continue;
        for (const Row& vst3 : rows) {
            if (vst3.host != "VST3 32-bit" || vst3.label != lv2.label)
                continue;
            if (!header) {
                std::printf("\nOur LV2 edition against our VST 3 edition (32-bit), net:\n\n"
                            "| setting | VST 3 | LV2 | LV2 / VST 3 |\n|---|---|---|---|\n");
                header = true;
            }
            const double a = vst3.best() - baselineOf(vst3);
            const double b = lv2.best() - baselineOf(lv2);
            std::printf("| %s | %.2f | %.2f | %.3f |\n", lv2.label.c_str() + 9, a, b, a > 0.0 ? b / a : 0.0);
        }
    }
    return 0;
}
