/*
 * Builds the factory preset files' bytes. presetValues turns a table entry into the normalized
 * record, and stateRecordBytes serializes that record with ParameterValues::writeState into the
 * 'Comp' chunk. makeVstPreset adds the processor's class id text and the 'Info' XML, and
 * writeVstPreset lays out the file.
 */
#include "factorypresetfiles.h"

#include "module/plugids.h"
#include "module/version.h"

#include "public.sdk/source/common/memorystream.h"

namespace qz {

std::vector<uint8_t> stateRecordBytes(const ParameterValues& values) {
    Steinberg::MemoryStream stream;
    // A failed write gives an empty vector, which makeVstPreset still stores, so the file then
    // gets a zero-size 'Comp' chunk.
    if (values.writeState(&stream) != Steinberg::kResultOk)
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    return {data, data + stream.getSize()};
}

std::string processorClassIdText() {
    // The buffer starts zeroed, so the returned string ends where toString's text ends.
    Steinberg::char8 text[64] = {};
    PlugProcessorUID.toString(text);
    return text;
}

VstPreset makeVstPreset(const ParameterValues& values, std::string_view name) {
    VstPreset preset;
    preset.classId = processorClassIdText();
    preset.componentState = stateRecordBytes(values);
    // The controller keeps no state of its own: no 'Cont' chunk.
    preset.metaInfo = vstPresetMetaInfo(name, QZ_PLUGIN_NAME, QZ_SUBCATEGORIES);
    return preset;
}

std::vector<uint8_t> factoryPresetFile(const FactoryPreset& preset) {
    return writeVstPreset(makeVstPreset(presetValues(preset), preset.name));
}

std::string factoryPresetFileName(const FactoryPreset& preset) {
    // The name is used unchanged, so a preset called "Bus Glue" becomes "Bus Glue.vstpreset".
    return std::string(preset.name) + ".vstpreset";
}

} // namespace qz
