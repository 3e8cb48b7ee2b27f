// qz-make-presets: writes the factory presets as .vstpreset files into a
// folder (the build runs it; the install step and the packages copy the
// folder). Files of presets no longer in the table are removed; a file whose
// bytes would not change is left untouched.
#include "presets/factorypresetfiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-make-presets FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "qz-make-presets: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::set<std::string> wanted;
    for (const auto& preset : qz::kFactoryPresets) {
        const auto bytes = qz::factoryPresetFile(preset);
        const fs::path path = folder / qz::factoryPresetFileName(preset);
        wanted.insert(path.filename().string());
        if (bytes.empty()) {
            std::fprintf(stderr, "qz-make-presets: cannot encode \"%s\"\n", preset.name);
            return 1;
        }
        if (fs::exists(path) && readAll(path) == bytes)
            continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "qz-make-presets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".vstpreset" && !wanted.count(entry.path().filename().string()))
            fs::remove(entry.path());
    }
    return 0;
}
