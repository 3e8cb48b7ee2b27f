#pragma once
// VST 3 preset files (.vstpreset): a writer, and a strict reader for files
// that come from outside. No SDK type, so any edition or tool can use it.
//
// Layout, all numbers little-endian:
//   header  'VST3', int32 version 1, the processor's class id as 32 ASCII
//           hex digits, int64 offset of the chunk list   (48 bytes)
//   data    the chunks' bytes
//   list    'List', int32 count, per chunk: 4-byte id, int64 offset, int64 size
// Chunks: 'Comp' what the processor's getState wrote, 'Cont' what the
// controller's getState wrote (only for controllers with state of their
// own), 'Info' XML meta data that hosts show.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

struct VstPreset {
    std::string classId;                                   // 32 hex digits
    std::vector<uint8_t> componentState;                   // 'Comp'
    std::optional<std::vector<uint8_t>> controllerState;   // 'Cont'
    std::optional<std::string> metaInfo;                   // 'Info'
};

inline constexpr size_t kVstPresetHeaderSize = 48;
// Far above any real preset; a bigger file is refused before it is read.
inline constexpr size_t kVstPresetMaxFileSize = 16u * 1024u * 1024u;

enum class VstPresetError {
    None,
    CannotOpen,
    TooShort,
    TooLarge,
    BadMagic,
    UnsupportedVersion,
    BadClassId,
    ForeignClass,
    ListOutsideFile,
    BadList,
    ChunkOutsideFile,
    DuplicateChunk,
    NoComponentState,
};

struct VstPresetReading {
    std::optional<VstPreset> preset;
    VstPresetError error = VstPresetError::None;
    std::string message; // what is wrong, for a person; empty on success
};

// True for exactly 32 hexadecimal digits.
bool isVstClassId(std::string_view text);

// The file's bytes; chunks in the order Comp, Cont, Info, then the list.
// An empty result when classId is not 32 hex digits.
std::vector<uint8_t> writeVstPreset(const VstPreset& preset);

// Reads and checks a whole file image. expectedClassId, when given, must
// match the header's (hex digits compared without regard to case).
VstPresetReading readVstPreset(std::span<const uint8_t> bytes, std::string_view expectedClassId = {});
// Same from a file, refusing one larger than kVstPresetMaxFileSize before
// reading it.
VstPresetReading readVstPresetFile(const std::string& path, std::string_view expectedClassId = {});

// The 'Info' chunk's XML for a preset of an effect.
std::string vstPresetMetaInfo(std::string_view presetName, std::string_view pluginName,
                              std::string_view pluginCategory);
// An attribute's value from such XML ("Name", "PlugInName", ...); nullopt
// when it is not there.
std::optional<std::string> vstPresetMetaAttribute(std::string_view xml, std::string_view id);

} // namespace qz
