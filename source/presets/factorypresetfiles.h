#pragma once
// The factory presets as VST 3 preset files: the 'Comp' chunk is the state
// record written by ParameterValues::writeState, the writer the processor's
// getState uses, so a host loading the file hands the processor exactly what
// it would have saved itself.

#include "factorypresets.h"
#include "vstpresetfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

// The 60-byte state record of values.
std::vector<uint8_t> stateRecordBytes(const ParameterValues& values);

// PlugProcessorUID as preset headers write it: 32 hex digits.
std::string processorClassIdText();

// A preset of this plug-in holding values, named name in its meta data.
VstPreset makeVstPreset(const ParameterValues& values, std::string_view name);

// The file of a factory preset, byte for byte as the build installs it.
std::vector<uint8_t> factoryPresetFile(const FactoryPreset& preset);

// The file name of a factory preset: its name and ".vstpreset".
std::string factoryPresetFileName(const FactoryPreset& preset);

} // namespace qz
