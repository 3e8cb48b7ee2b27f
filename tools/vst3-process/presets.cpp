/*
 * Finds, applies and saves VST3 presets for a hosted plug-in, using the preset library's factory
 * table and its .vstpreset reader and writer. findPreset resolves an argument to a built-in
 * factory preset, accepted only when the plug-in's audio-effect class matches the library's
 * processor class, or to a preset file on disk. applyPreset pushes the stored bytes into the
 * component and the controller. savePreset reads both states back and writes a new file. The two
 * stream helpers convert between byte vectors and SDK memory streams in both directions.
 */
#include "presets.h"

#include "presets/factorypresetfiles.h"

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vst3process {

using namespace Steinberg;
using vst3host::Error;
namespace fs = std::filesystem;

namespace {

std::string processorClassOf(const vst3host::PluginInstance& plugin) {
    auto effect = plugin.module().findClass(kVstAudioEffectClass);
    // An empty string stands for a module with no audio-effect class.
    return effect ? vst3host::classIdText(effect->cid) : std::string();
}

bool looksLikeFile(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A slash or a ".vstpreset" ending in any case marks a file; the text must be longer than the
    // 10-character suffix, so ".vstpreset" alone is treated as a name.
    return text.find('/') != std::string::npos
        || (lower.size() > 10 && lower.compare(lower.size() - 10, 10, ".vstpreset") == 0);
}

std::string factoryNames() {
    std::string list;
    for (const auto& p : qz::kFactoryPresets)
        list += (list.empty() ? "" : ", ") + std::string(p.name);
    return list;
}

IPtr<MemoryStream> streamOf(const std::vector<uint8_t>& bytes) {
    auto stream = owned(new MemoryStream);
    int32 written = 0;
    // An empty vector writes nothing and still yields a valid, empty stream.
    if (!bytes.empty())
        stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    // Rewound so the plug-in reads the state from its first byte rather than from the end of what
    // was written.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

std::vector<uint8_t> bytesOf(MemoryStream& stream) {
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    // Copies getSize bytes starting at the stream's buffer into a new vector.
    return {data, data + stream.getSize()};
}

} // namespace

bool isOurPlugin(const vst3host::PluginInstance& plugin) {
    return processorClassOf(plugin) == qz::processorClassIdText();
}

vst3host::Expected<LoadedPreset> findPreset(const vst3host::PluginInstance& plugin, const std::string& nameOrFile) {
    const std::string classId = processorClassOf(plugin);
    LoadedPreset loaded;
    const qz::FactoryPreset* factory = looksLikeFile(nameOrFile) ? nullptr : qz::findFactoryPreset(nameOrFile);
    // A name that matches no factory preset still falls through to file reading if a file of that
    // name exists, e.g. "Vocal" in the current directory.
    if (!factory && !looksLikeFile(nameOrFile) && !fs::exists(nameOrFile))
        return Error {"no factory preset named \"" + nameOrFile + "\" (factory presets: " + factoryNames()
                      + "; a preset file ends in .vstpreset)"};
    if (factory) {
        // Factory presets are accepted only when the plug-in's processor class equals the
        // library's, and this is checked before any preset bytes are read.
        if (!isOurPlugin(plugin))
            return Error {"\"" + nameOrFile + "\" is a factory preset of qz HV2R, not of this plug-in"};
        auto read = qz::readVstPreset(qz::factoryPresetFile(*factory), classId);
        if (!read.preset)
            return Error {"factory preset \"" + std::string(factory->name) + "\": " + read.message};
        loaded.preset = std::move(*read.preset);
        loaded.name = factory->name;
        loaded.factory = true;
        return loaded;
    }
    auto read = qz::readVstPresetFile(nameOrFile, classId);
    if (!read.preset)
        return Error {"preset " + nameOrFile + ": " + read.message};
    loaded.preset = std::move(*read.preset);
    const auto metaName = loaded.preset.metaInfo ? qz::vstPresetMetaAttribute(*loaded.preset.metaInfo, "Name")
                                                 : std::nullopt;
    // The preset's own nonempty "Name" wins; otherwise the file stem is used, so
    // "presets/Vocal.vstpreset" is named "Vocal".
    loaded.name = metaName && !metaName->empty() ? *metaName : fs::path(nameOrFile).stem().string();
    return loaded;
}

vst3host::Status applyPreset(vst3host::PluginInstance& plugin, const qz::VstPreset& preset) {
    // The processor gets its state first; each call builds a fresh, rewound stream, so the
    // controller can read the same bytes again.
    if (plugin.component()->setState(streamOf(preset.componentState)) != kResultOk)
        return Error {"the plug-in refused the preset's processor state ("
                      + std::to_string(preset.componentState.size()) + " bytes)"};
    if (auto* controller = plugin.controller()) {
        // The controller is synced from the processor bytes before its own state is applied, so
        // the controller state comes last; without a controller only the processor changes.
        if (controller->setComponentState(streamOf(preset.componentState)) != kResultOk)
            return Error {"the plug-in's controller refused the preset's processor state"};
        if (preset.controllerState && controller->setState(streamOf(*preset.controllerState)) != kResultOk)
            return Error {"the plug-in's controller refused the preset's controller state"};
    }
    return {};
}

vst3host::Status savePreset(vst3host::PluginInstance& plugin, const std::string& path) {
    auto effect = plugin.module().findClass(kVstAudioEffectClass);
    if (!effect)
        return Error {effect.error()};
    qz::VstPreset preset;
    preset.classId = vst3host::classIdText(effect->cid);
    MemoryStream component;
    if (plugin.component()->getState(&component) != kResultOk)
        return Error {"the plug-in did not give its state"};
    preset.componentState = bytesOf(component);
    if (auto* controller = plugin.controller()) {
        MemoryStream own;
        // A failed or empty controller state is not an error; the preset is then written without
        // one.
        if (controller->getState(&own) == kResultOk && own.getSize() > 0)
            preset.controllerState = bytesOf(own);
    }
    preset.metaInfo = qz::vstPresetMetaInfo(fs::path(path).stem().string(), effect->name,
                                            effect->subCategories);
    const auto bytes = qz::writeVstPreset(preset);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that failed to open leaves the stream failed, so this check also reports that case.
    if (!out.flush())
        return Error {"cannot write " + path};
    return {};
}

std::string factoryPresetListing() {
    std::string text;
    for (const auto& p : qz::kFactoryPresets) {
        char line[256];
        // Two leading spaces, the name padded to 18 and one trailing space put the ratio at column
        // 21, where the purpose on the next line starts; lines longer than 255 characters are cut.
        std::snprintf(line, sizeof line, "  %-18s %5.2f:1 at %5.1f dB, attack %5.1f ms, release %4.0f ms, %s knee%s, %+.1f dB\n",
                      p.name, p.ratio, p.thresholdDb, p.attackMs, p.releaseMs, p.softKnee ? "soft" : "hard",
                      p.lookAhead ? ", look-ahead" : "", p.outputGainDb);
        text += line;
        text += "                     " + std::string(p.purpose) + "\n";
    }
    return text;
}

} // namespace vst3process
