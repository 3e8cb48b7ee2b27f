// Writes the preset reader's seeds: the factory preset files and variants
// with a controller chunk, without meta data and with an unknown chunk
// (fuzz.sh hands the folder to the fuzzer beside the committed seeds).
#include "presets/factorypresetfiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    int i = 0;
    for (const auto& preset : qz::kFactoryPresets)
        write("factory_" + std::to_string(i++), qz::factoryPresetFile(preset));
    auto variant = qz::makeVstPreset(qz::presetValues(qz::kFactoryPresets[0]), "variant");
    variant.controllerState = std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    write("with_controller_state", qz::writeVstPreset(variant));
    variant.metaInfo.reset();
    write("without_meta_data", qz::writeVstPreset(variant));
    return 0;
}
