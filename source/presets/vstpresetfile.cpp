/*
 * Writes and reads the preset layout described in the header. The writer emits the header with a
 * zeroed list offset, then appends each chunk while recording where it starts, then patches the
 * offset and appends the list. The reader checks in a fixed order: size, magic, version, class id,
 * list position, entry count, then each entry's bounds and duplicates. It returns the first
 * failure as an error code with a message. readVstPresetFile adds file-system checks and the size
 * limit before any bytes are read. The 'Info' helpers build and query a small XML text with their
 * own escaping.
 */
#include "vstpresetfile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qz {

namespace {

constexpr char kHeaderId[4] = {'V', 'S', 'T', '3'};
constexpr char kListId[4] = {'L', 'i', 's', 't'};
constexpr char kComponentId[4] = {'C', 'o', 'm', 'p'};
constexpr char kControllerId[4] = {'C', 'o', 'n', 't'};
constexpr char kInfoId[4] = {'I', 'n', 'f', 'o'};
constexpr int32_t kFormatVersion = 1;
// After the 4-byte 'VST3' and the 4-byte version.
constexpr size_t kClassIdOffset = 8;
constexpr size_t kClassIdSize = 32;
// Class id offset 8 plus its 32 digits gives 40. The 8-byte list offset then ends the header at
// 48.
constexpr size_t kListOffsetPosition = 40;
constexpr size_t kListHeaderSize = 8;  // 'List' and the count
// 4 bytes of id plus two 8-byte numbers.
constexpr size_t kListEntrySize = 20;  // id, offset, size

void putBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Lowest byte first, so the value 1 written in 4 bytes becomes 01 00 00 00.
void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Walks from the last byte down, so p[0] ends as the lowest byte: 01 00 00 00 reads back as 1.
uint64_t getLittleEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

int64_t getInt64(const uint8_t* p) { return static_cast<int64_t>(getLittleEndian(p, 8)); }
// Goes through uint32 so that the top bit becomes the sign: bytes FF FF FF FF read as -1. A
// negative count is then caught by the count check in readVstPreset.
int32_t getInt32(const uint8_t* p) { return static_cast<int32_t>(static_cast<uint32_t>(getLittleEndian(p, 4))); }

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Folds only a to f. Anything else stays as it is, so a non-hex character can never equal a hex
// digit.
char upperHex(char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameClassId(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperHex(a[i]) != upperHex(b[i]))
            return false;
    return true;
}

// Chunk ids in messages: printable as they are, anything else as hex.
std::string shownId(const uint8_t* id) {
    // Reads exactly 4 bytes. 'Comp' is shown as 'Comp', and a 0x01 byte as \x01 (backslash, x and
    // two digits, which fit the 8-byte buffer with the null).
    std::string text = "'";
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7f) {
            text += static_cast<char>(id[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", id[i]);
            text += hex;
        }
    }
    return text + "'";
}

// preset stays empty, so callers can test either preset or error.
VstPresetReading failure(VstPresetError error, std::string message) {
    VstPresetReading r;
    r.error = error;
    r.message = std::move(message);
    return r;
}

// Replaces the five XML special characters with entities, so Rock & Roll becomes Rock &amp; Roll.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
}

// Knows only the five entities appendEscaped writes. Any other '&' sequence, such as "&#38;", is
// copied through character by character.
std::string unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

} // namespace

// The length test comes first, so the digit loop runs over exactly 32 characters. Upper- and
// lower-case digits both pass.
bool isVstClassId(std::string_view text) {
    if (text.size() != kClassIdSize)
        return false;
    for (char c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

// A bad class id is refused before any byte is written, so a non-empty result always has a valid
// header.
std::vector<uint8_t> writeVstPreset(const VstPreset& preset) {
    if (!isVstClassId(preset.classId))
        return {};
    struct Entry {
        const char* id;
        uint64_t offset;
        uint64_t size;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> out;
    putBytes(out, kHeaderId, 4);
    putLittleEndian(out, kFormatVersion, 4);
    putBytes(out, preset.classId.data(), kClassIdSize);
    // The offset is not known until every chunk has been appended.
    putLittleEndian(out, 0, 8); // list offset, filled in below

    // Each entry records the current end of out before its bytes go in, so the offset points at
    // the chunk's first byte.
    auto chunk = [&](const char* id, const void* data, size_t size) {
        entries.push_back({id, out.size(), size});
        putBytes(out, data, size);
    };
    // 'Comp' is always written, even with zero bytes. 'Cont' and 'Info' are written only when
    // present.
    chunk(kComponentId, preset.componentState.data(), preset.componentState.size());
    if (preset.controllerState)
        chunk(kControllerId, preset.controllerState->data(), preset.controllerState->size());
    if (preset.metaInfo)
        chunk(kInfoId, preset.metaInfo->data(), preset.metaInfo->size());

    // With a 60-byte 'Comp' alone, the list starts at 48 + 60 = 108. That value overwrites bytes
    // 40 to 47, lowest byte first.
    const uint64_t listOffset = out.size();
    for (int i = 0; i < 8; ++i)
        out[kListOffsetPosition + i] = static_cast<uint8_t>(listOffset >> (8 * i));
    putBytes(out, kListId, 4);
    // Then 20 bytes per entry, so one chunk gives a list of 8 + 20 = 28 bytes.
    putLittleEndian(out, entries.size(), 4);
    for (const auto& e : entries) {
        putBytes(out, e.id, 4);
        putLittleEndian(out, e.offset, 8);
        putLittleEndian(out, e.size, 8);
    }
    return out;
}

VstPresetReading readVstPreset(std::span<const uint8_t> bytes, std::string_view expectedClassId) {
    using E = VstPresetError;
    const size_t fileSize = bytes.size();
    const uint8_t* data = bytes.data();
    // Checked first, so every size and offset that passes later is at most 16 MiB.
    if (fileSize > kVstPresetMaxFileSize)
        return failure(E::TooLarge, "the file has " + std::to_string(fileSize) + " bytes; presets are at most "
                                        + std::to_string(kVstPresetMaxFileSize));
    // From here fileSize is at least 48, so the header reads stay inside the buffer and fileSize -
    // kListHeaderSize cannot wrap.
    if (fileSize < kVstPresetHeaderSize)
        return failure(E::TooShort, "the file has " + std::to_string(fileSize)
                                        + " bytes, fewer than a preset's 48-byte header");
    if (std::memcmp(data, kHeaderId, 4) != 0)
        return failure(E::BadMagic, "not a VST 3 preset: the file does not start with 'VST3'");
    const int32_t version = getInt32(data + 4);
    if (version != kFormatVersion)
        return failure(E::UnsupportedVersion, "preset format version " + std::to_string(version)
                                                  + " is not supported (only version 1)");
    const std::string classId(reinterpret_cast<const char*>(data + kClassIdOffset), kClassIdSize);
    if (!isVstClassId(classId))
        return failure(E::BadClassId, "the header's class id is not 32 hexadecimal digits");
    // An empty expectedClassId skips the ownership check.
    if (!expectedClassId.empty() && !sameClassId(classId, expectedClassId))
        return failure(E::ForeignClass, "the preset belongs to another plug-in (class " + classId
                                            + ", expected " + std::string(expectedClassId) + ")");

    // Every offset and size is checked against the file before use, in
    // unsigned arithmetic that cannot wrap: all values are at most 16 MiB
    // once checked.
    const int64_t listOffset = getInt64(data + kListOffsetPosition);
    // The list offset must lie in 48 to fileSize - 8, so 'List' and its count fit. In a 136-byte
    // file, for example, offsets 48 to 128 pass.
    if (listOffset < static_cast<int64_t>(kVstPresetHeaderSize)
        || static_cast<uint64_t>(listOffset) > fileSize - kListHeaderSize)
        return failure(E::ListOutsideFile, "the chunk list offset " + std::to_string(listOffset)
                                               + " lies outside the file (" + std::to_string(fileSize)
                                               + " bytes)");
    const size_t list = static_cast<size_t>(listOffset);
    if (std::memcmp(data + list, kListId, 4) != 0)
        return failure(E::BadList, "no chunk list ('List') at offset " + std::to_string(list));
    const int32_t count = getInt32(data + list + 4);
    // Whole entries that fit after the list header. A file of 136 bytes with the list at 108 gives
    // (136 - 108 - 8) / 20 = 1; a partial trailing entry is dropped.
    const size_t room = (fileSize - list - kListHeaderSize) / kListEntrySize;
    // Rejects zero and negative counts, including a count whose top bit is set.
    if (count < 1)
        return failure(E::BadList, "the chunk list holds " + std::to_string(count) + " entries");
    if (static_cast<uint64_t>(count) > room)
        return failure(E::BadList, "the chunk list claims " + std::to_string(count)
                                       + " entries; the file is cut short after " + std::to_string(room));

    VstPreset preset;
    preset.classId = classId;
    bool haveComponent = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + list + kListHeaderSize + static_cast<size_t>(i) * kListEntrySize;
        const int64_t offset = getInt64(entry + 4);
        const int64_t size = getInt64(entry + 12);
        const std::string id = shownId(entry);
        // Chunk data lies between the header and the list.
        if (offset < static_cast<int64_t>(kVstPresetHeaderSize) || size < 0
            || static_cast<uint64_t>(offset) > list || static_cast<uint64_t>(size) > list - static_cast<size_t>(offset))
            return failure(E::ChunkOutsideFile, "chunk " + id + " (offset " + std::to_string(offset) + ", size "
                                                    + std::to_string(size)
                                                    + ") does not lie between the header and the chunk list");
        const uint8_t* begin = data + offset;
        const uint8_t* end = begin + size;
        // Each known id may appear once. A second copy fails with DuplicateChunk, even when its
        // bytes equal the first.
        if (std::memcmp(entry, kComponentId, 4) == 0) {
            if (haveComponent)
                return failure(E::DuplicateChunk, "the file has two 'Comp' chunks");
            preset.componentState.assign(begin, end);
            haveComponent = true;
        } else if (std::memcmp(entry, kControllerId, 4) == 0) {
            if (preset.controllerState)
                return failure(E::DuplicateChunk, "the file has two 'Cont' chunks");
            preset.controllerState.emplace(begin, end);
        } else if (std::memcmp(entry, kInfoId, 4) == 0) {
            if (preset.metaInfo)
                return failure(E::DuplicateChunk, "the file has two 'Info' chunks");
            // The 'Info' bytes are taken as they are, without any check that they are XML.
            preset.metaInfo.emplace(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
        }
        // Other chunk ids belong to other writers' extensions: skipped.
    }
    // Only 'Comp' is required. A zero-size 'Comp' still counts as present.
    if (!haveComponent)
        return failure(E::NoComponentState, "the file holds no processor state ('Comp' chunk)");
    VstPresetReading r;
    r.preset = std::move(preset);
    return r;
}

VstPresetReading readVstPresetFile(const std::string& path, std::string_view expectedClassId) {
    std::error_code ec;
    // A missing path, or a failed check that sets ec, falls through, and opening the stream then
    // reports the failure.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return failure(VstPresetError::CannotOpen, path + " is not a file");
    // Opening at the end makes tellg give the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return failure(VstPresetError::CannotOpen, "cannot open " + path);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return failure(VstPresetError::CannotOpen, "cannot read " + path);
    // Refused before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size) > kVstPresetMaxFileSize)
        return failure(VstPresetError::TooLarge, path + " has " + std::to_string(size)
                                                     + " bytes; presets are at most "
                                                     + std::to_string(kVstPresetMaxFileSize));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Back to the start, since ate left the position at the end.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return failure(VstPresetError::CannotOpen, "cannot read " + path);
    // The size is checked again there on the bytes, together with everything else.
    return readVstPreset(bytes, expectedClassId);
}

// Writes four string attributes in a fixed order. MediaType, PlugInCategory and PlugInName are
// write-protected; Name is not. Ids and values are escaped, so the name "A&B" is written as
// value="A&amp;B".
std::string vstPresetMetaInfo(std::string_view presetName, std::string_view pluginName,
                              std::string_view pluginCategory) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n";
    auto attribute = [&](std::string_view id, std::string_view value, bool writeProtected) {
        xml += "\t<Attr id=\"";
        appendEscaped(xml, id);
        xml += "\" value=\"";
        appendEscaped(xml, value);
        xml += writeProtected ? "\" type=\"string\" flags=\"writeProtected\"/>\n" : "\" type=\"string\"/>\n";
    };
    attribute("MediaType", "VstPreset", true);
    attribute("PlugInCategory", pluginCategory, true);
    attribute("PlugInName", pluginName, true);
    attribute("Name", presetName, false);
    xml += "</MetaInfo>\n";
    return xml;
}

std::optional<std::string> vstPresetMetaAttribute(std::string_view xml, std::string_view id) {
    // The id is escaped in the same way the writer escapes it, so the search matches the text as
    // stored.
    std::string idText = "id=\"";
    appendEscaped(idText, id);
    idText += '"';
    // Each "<Attr" occurrence is examined in turn. An element runs to its next '>', or to the end
    // of the text when none follows.
    for (size_t at = xml.find("<Attr"); at != std::string_view::npos; at = xml.find("<Attr", at + 1)) {
        const size_t close = xml.find('>', at);
        const std::string_view element = xml.substr(at, close == std::string_view::npos ? std::string_view::npos
                                                                                          : close - at);
        const size_t idAt = element.find(idText);
        // Requires a space or tab before id=, so that a longer attribute name ending in "id" does
        // not match. element starts with "<Attr", so idAt is never 0.
        if (idAt == std::string_view::npos || (element[idAt - 1] != ' ' && element[idAt - 1] != '\t'))
            continue;
        // Only the first ' value="' in the matching element is used. Without one, the search stops
        // with nullopt instead of trying later elements.
        const size_t valueAt = element.find(" value=\"");
        if (valueAt == std::string_view::npos)
            return std::nullopt;
        // 8 is the length of ' value="'.
        const size_t begin = valueAt + 8;
        const size_t end = element.find('"', begin);
        if (end == std::string_view::npos)
            return std::nullopt;
        return unescaped(element.substr(begin, end - begin));
    }
    return std::nullopt;
}

} // namespace qz
