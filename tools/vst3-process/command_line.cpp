/*
 * Turns argv into a CommandLine, or returns nullopt with a message in error, and supplies the help
 * text. Options are read in one pass and in any order; arguments that look like assignments are
 * collected as parameter settings, and everything else is collected as file names. After the pass,
 * the mode is chosen in a fixed order: help wins, then --list, then --out-dir batch, then saving a
 * preset alone, and last the case of one input and one output. Each mode checks only the options
 * that conflict with it.
 */
#include "command_line.h"

#include "parameter_settings.h"

#include <cstdlib>

namespace vst3process {

// A single string literal, so the pointer stays valid for the whole program.
const char* usageText()
{
    return "usage: vst3-process [options] INPUT OUTPUT [Title=Value ...]\n"
           "       vst3-process [options] --out-dir DIR INPUT... [Title=Value ...]\n"
           "       vst3-process [--preset NAME|FILE] --save-preset FILE.vstpreset [Title=Value ...]\n"
           "       vst3-process --list [--plugin BUNDLE]\n"
           "\n"
           "Processes an audio file (WAV, FLAC, AIFF; mono or stereo) through a VST 3 effect.\n"
           "A mono file runs through the plug-in's mono arrangement (one channel in and out,\n"
           "or both channels of a stereo one if the plug-in refuses mono) and comes out mono.\n"
           "Parameters are set by title in the units the plug-in shows, e.g.\n"
           "  Threshold=-30 Ratio=8 \"Look Ahead=on\"   (toggles: on/off/1/0)\n"
           "  Sidechain=External                     (or a switch's own words)\n"
           "applied after --preset, if given.\n"
           "\n"
           "options:\n"
           "  --plugin BUNDLE        the .vst3 bundle (default: QZ_HV2R.vst3 built with this tool)\n"
           "  --block N              block size in samples, 1 to 65536 (default 512)\n"
           "  --double               process 64-bit samples (default 32-bit)\n"
           "  --compensate-latency   drop the plug-in's latency from the start and flush its tail,\n"
           "                         so the output lines up with the input and has its length\n"
           "  --plot FILE.png        draw levels, gain reduction and the measured static curve\n"
           "  --preset NAME|FILE     start from a factory preset (see --list) or a .vstpreset file\n"
           "  --save-preset FILE     write the settings used as a .vstpreset file\n"
           "  --key FILE             feed FILE (mono or stereo, at the input's sample rate) to the\n"
           "                         plug-in's sidechain input, activated with the key's channels;\n"
           "                         a shorter key is padded with silence, a longer one cut where\n"
           "                         the output ends (--compensate-latency: after the latency).\n"
           "                         Sets Sidechain=External unless Sidechain is given as a\n"
           "                         parameter; with --out-dir every file is keyed by FILE\n"
           "  --out-dir DIR          process every INPUT into DIR (same file names), in parallel\n"
           "  --jobs N               files processed at once with --out-dir (default: one per core)\n"
           "  --list                 print the plug-in's classes, audio buses, parameters and factory\n"
           "                         presets, then exit\n"
           "  --quiet                no meter report, progress or summary\n"
           "  --help                 this text\n";
}

std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error)
{
    CommandLine cl;
    std::vector<std::string> files;
    // Takes the next argument as the option's value and moves i past it; at the end of argv it
    // sets error and returns null, which every caller turns into nullopt.
    auto needValue = [&](int& i, const std::string& option) -> const char* {
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Parsing goes on after --help, so a later unknown option still fails, but the mode checks
        // below are skipped.
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--plugin") {
            const char* v = needValue(i, arg);
            if (!v)
                return std::nullopt;
            cl.plugin = v;
        } else if (arg == "--block") {
            const char* v = needValue(i, arg);
            if (!v)
                return std::nullopt;
            // The end check rejects trailing text, so "512" passes and "512k" fails; "" parses as
            // 0 and fails the range, and an overflowing number saturates at LONG_MAX and fails it
            // too.
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (!end || *end != '\0' || n < 1 || n > 65536) {
                error = "--block needs a whole number from 1 to 65536, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            cl.blockSize = static_cast<int>(n);
        } else if (arg == "--preset" || arg == "--save-preset" || arg == "--out-dir" || arg == "--key") {
            const char* v = needValue(i, arg);
            if (!v)
                return std::nullopt;
            // Everywhere below, an empty field means the option wasn't given, so an explicit empty
            // value is refused; the conditional expression then picks which of the four fields
            // receives v.
            if (*v == '\0') {
                error = arg + " needs a value";
                return std::nullopt;
            }
            (arg == "--preset"        ? cl.preset
             : arg == "--save-preset" ? cl.savePreset
             : arg == "--key"         ? cl.key
                                      : cl.outDir) = v;
        } else if (arg == "--jobs") {
            const char* v = needValue(i, arg);
            if (!v)
                return std::nullopt;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            // Same strict parsing as --block, with a range of 1 to 256, so a stored jobs value is
            // never 0.
            if (!end || *end != '\0' || n < 1 || n > 256) {
                error = "--jobs needs a whole number from 1 to 256, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            cl.jobs = static_cast<int>(n);
        } else if (arg == "--double") {
            cl.use64Bit = true;
        } else if (arg == "--compensate-latency") {
            cl.compensateLatency = true;
        } else if (arg == "--list") {
            cl.list = true;
        } else if (arg == "--quiet" || arg == "-q") {
            cl.quiet = true;
        } else if (arg == "--plot") {
            const char* v = needValue(i, arg);
            if (!v)
                return std::nullopt;
            cl.plotPath = v;
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1 && !looksLikeAssignment(arg)) {
            error = "unknown option " + arg + " (see --help)";
            return std::nullopt;
        } else if (looksLikeAssignment(arg)) {
            cl.assignments.push_back(arg);
        } else {
            files.push_back(arg);
        }
    }
    // Returning here before any mode check means "--help" succeeds even alongside stray files or
    // conflicting options.
    if (cl.help)
        return cl;
    // --list ignores assignments and the other options but refuses any file name.
    if (cl.list) {
        if (!files.empty()) {
            error = "--list takes no files";
            return std::nullopt;
        }
        return cl;
    }
    // In batch mode every file name is an input and there is no output name; the --jobs check
    // below is never reached here.
    if (!cl.outDir.empty()) {
        if (files.empty()) {
            error = "--out-dir needs at least one input file";
            return std::nullopt;
        }
        if (!cl.plotPath.empty()) {
            error = "--plot draws one file: it cannot be used with --out-dir";
            return std::nullopt;
        }
        cl.inputs = files;
        return cl;
    }
    // jobs stays 0 unless --jobs was parsed, so a nonzero value here means --jobs was given
    // without --out-dir.
    if (cl.jobs != 0) {
        error = "--jobs goes with --out-dir";
        return std::nullopt;
    }
    // With no files, --save-preset alone makes a complete run; --key and --plot need audio, so
    // they are refused. With no files and no --save-preset, the size check below reports the
    // missing input and output.
    if (files.empty() && !cl.savePreset.empty()) {
        if (!cl.key.empty()) {
            error = "--key needs an input and an output file";
            return std::nullopt;
        }
        if (!cl.plotPath.empty()) {
            error = "--plot needs an input and an output file";
            return std::nullopt;
        }
        return cl; // only writing a preset
    }
    // When there are three or more names, the third is quoted in the message along with the
    // reminder that parameters take the Title=Value form.
    if (files.size() != 2) {
        error = files.size() < 2 ? "need an input and an output file (see --help)"
                                 : "too many file names: \"" + files[2] + "\" (parameters are Title=Value)";
        return std::nullopt;
    }
    cl.input = files[0];
    cl.output = files[1];
    return cl;
}

} // namespace vst3process
