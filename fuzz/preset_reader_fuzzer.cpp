// The .vstpreset reader on fuzzed files: it must refuse or accept without
// reading outside the input or keeping a chunk larger than the input; an
// accepted file must keep its chunks inside the input and survive a write
// and a second read unchanged; the error kinds must match the message.
// Accepted processor states also go to the state reader, as a host loading
// the preset would hand them to the plug-in.
#include "fuzzsupport.h"

#include "parameters/parametervalues.h"
#include "presets/vstpresetfile.h"

#include <span>

namespace {

const std::string kClass = "5A8C3E217B4F4D929E16A0C341D7B58E";

void checkReading(const qz::VstPresetReading& read, size_t size) {
    using qz::fuzz::check;
    check(read.preset.has_value() == (read.error == qz::VstPresetError::None), "error kind disagrees with the result");
    check(read.preset.has_value() == read.message.empty(), "message disagrees with the result");
    if (!read.preset)
        return;
    const auto& p = *read.preset;
    check(size >= qz::kVstPresetHeaderSize, "accepted a file shorter than the header");
    check(qz::isVstClassId(p.classId), "accepted a bad class id");
    // Each chunk lies inside the file (chunks may share bytes, so their sum
    // may not): nothing kept is larger than the input.
    const size_t room = size - qz::kVstPresetHeaderSize;
    check(p.componentState.size() <= room, "processor state larger than the file");
    check(!p.controllerState || p.controllerState->size() <= room, "controller state larger than the file");
    check(!p.metaInfo || p.metaInfo->size() <= room, "meta data larger than the file");

    const auto rewritten = qz::writeVstPreset(p);
    const auto again = qz::readVstPreset(rewritten, p.classId);
    check(again.preset.has_value(), [&] { return "a written preset does not read back: " + again.message; });
    check(again.preset->classId == p.classId && again.preset->componentState == p.componentState &&
              again.preset->controllerState == p.controllerState && again.preset->metaInfo == p.metaInfo,
          "a written preset reads back differently");
    check(qz::writeVstPreset(*again.preset) == rewritten, "writing is not stable");
    if (p.metaInfo)
        (void)qz::vstPresetMetaAttribute(*p.metaInfo, "Name");

    qz::ParameterValues values;
    auto stream = qz::fuzz::streamOf(p.componentState.data(), p.componentState.size());
    const auto result = values.readState(stream);
    check((result == Steinberg::kResultOk) == (p.componentState.size() >= 60), "state reader and record size disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    checkReading(qz::readVstPreset(bytes), size);
    const auto ours = qz::readVstPreset(bytes, kClass);
    checkReading(ours, size);
    const auto any = qz::readVstPreset(bytes);
    qz::fuzz::check(!ours.preset || any.preset, "accepted for our class but not for any class");
    return 0;
}
