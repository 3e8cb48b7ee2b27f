// Options of vst3-process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vst3process {

struct CommandLine {
    std::string plugin;          // empty: the default bundle
    std::string input;           // one file: INPUT OUTPUT
    std::string output;
    std::vector<std::string> inputs; // with --out-dir: every file named
    std::string outDir;
    int jobs = 0;                // 0: one per core
    std::string preset;          // factory preset name or .vstpreset file
    std::string savePreset;
    std::string key;             // sidechain key file for the auxiliary input
    std::vector<std::string> assignments; // "Title=Value"
    int blockSize = 512;
    bool use64Bit = false;
    bool compensateLatency = false;
    bool list = false;
    bool quiet = false;
    bool help = false;
    std::string plotPath;
};

// nullopt and error set on a bad command line.
std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error);

const char* usageText();

} // namespace vst3process
