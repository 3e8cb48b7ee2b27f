/*
 * Parses a PE file held fully in memory into the facts the module tests check: machine, format,
 * characteristics, export names, imported library names and resources. A separate parser handles a
 * version resource block. read loads the bytes and calls parse, which walks the DOS, COFF and
 * optional headers, fills the section table, then reads the export, import and resource
 * directories in that order. Every directory reader maps RVAs to file offsets through offsetOf, so
 * the sections must be known first. All reads pass bounds checks in get or offsetOf, and any
 * failure sets error and discards the whole image.
 */
#include "pe_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace pe {

namespace {

// These index the optional header's data-directory array, where each entry is an 8-byte RVA and
// size pair.
constexpr uint32_t kDirectoryExport = 0;
constexpr uint32_t kDirectoryImport = 1;
constexpr uint32_t kDirectoryResource = 2;
// The walker refuses a subdirectory found at the last of these levels, so data entries must sit no
// deeper.
constexpr int kMaxResourceDepth = 3; // type, name, language

} // namespace

template <class T>
bool Image::get(size_t offset, T& value) const {
    // The first test keeps the subtraction from wrapping when offset lies past the end. For
    // example, with 100 bytes, get(98, uint32_t) fails because only 2 bytes remain.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T)); // the file is little-endian, as is every host we run on
    return true;
}

// The whole file is read into memory. A file that opens but is not a PE image returns nullopt,
// with parse's message left in error.
std::optional<Image> Image::read(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    Image image;
    image.bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!image.parse(error))
        return std::nullopt;
    return image;
}

// Uses the first section whose virtual range, widened to the larger of virtual and raw size, holds
// all size bytes. Those bytes must also lie inside the section's raw data and the file. An RVA in
// zero-filled space past the raw data therefore gives nullopt. Example: for a section at RVA
// 0x1000 with raw offset 0x400, RVA 0x1010 maps to offset 0x410.
std::optional<size_t> Image::offsetOf(uint32_t rva, size_t size) const {
    for (const Section& s : sections_) {
        const uint64_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && uint64_t(rva) + size <= uint64_t(s.virtualAddress) + extent) {
            const uint64_t offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
            if (offset + size > bytes_.size() || offset + size > uint64_t(s.rawOffset) + s.rawSize)
                return std::nullopt;
            return static_cast<size_t>(offset);
        }
    }
    return std::nullopt;
}

// An RVA that cannot be mapped yields an empty string. Reading stops at a zero byte, at the end of
// the file, or at 4096 characters, so a missing terminator cannot run on.
std::string Image::stringAt(uint32_t rva) const {
    auto offset = offsetOf(rva);
    if (!offset)
        return {};
    std::string text;
    for (size_t i = *offset; i < bytes_.size() && bytes_[i] != 0 && text.size() < 4096; ++i)
        text.push_back(static_cast<char>(bytes_[i]));
    return text;
}

bool Image::parse(std::string& error) {
    uint16_t dosMagic = 0;
    uint32_t peOffset = 0;
    // The DOS header holds at offset 0x3C the file offset of the PE signature.
    if (!get(0, dosMagic) || dosMagic != 0x5A4D || !get(0x3C, peOffset)) {
        error = "no MZ header";
        return false;
    }
    uint32_t signature = 0;
    if (!get(peOffset, signature) || signature != 0x00004550) {
        error = "no PE signature";
        return false;
    }
    // COFF header fields: machine at +0, section count at +2, optional header size at +16 and
    // characteristics at +18. The optional header follows the 20-byte COFF header.
    const size_t coff = peOffset + 4;
    uint16_t sectionCount = 0, optionalSize = 0;
    if (!get(coff, machine_) || !get(coff + 2, sectionCount) || !get(coff + 16, optionalSize) ||
        !get(coff + 18, characteristics_)) {
        error = "truncated COFF header";
        return false;
    }
    const size_t optional = coff + 20;
    uint16_t magic = 0;
    if (!get(optional, magic) || (magic != 0x20B && magic != 0x10B)) {
        error = "unknown optional header";
        return false;
    }
    pe32Plus_ = magic == 0x20B;
    // The wider size fields of PE32+ put the directory count and the directory array 16 bytes
    // further in than in PE32.
    const size_t countField = optional + (pe32Plus_ ? 108 : 92);
    const size_t directories = optional + (pe32Plus_ ? 112 : 96);
    uint32_t directoryCount = 0;
    if (!get(countField, directoryCount)) {
        error = "truncated optional header";
        return false;
    }

    // Sections start after the optional header's declared size, not after its fixed fields, so
    // extra directory entries are stepped over. Each section header is 40 bytes, with virtual
    // size, virtual address, raw size and raw offset at +8, +12, +16 and +20.
    const size_t sectionTable = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const size_t h = sectionTable + 40u * i;
        Section s;
        if (!get(h + 8, s.virtualSize) || !get(h + 12, s.virtualAddress) || !get(h + 16, s.rawSize) ||
            !get(h + 20, s.rawOffset)) {
            error = "truncated section table";
            return false;
        }
        sections_.push_back(s);
    }

    // A directory counts as absent, and returns 0, when its index is past the declared count, its
    // entry cannot be read, or its size is zero. The readers below run only for a nonzero RVA.
    auto directory = [&](uint32_t index) -> uint32_t {
        uint32_t rva = 0, size = 0;
        if (index >= directoryCount || !get(directories + 8u * index, rva) || !get(directories + 8u * index + 4, size) ||
            size == 0)
            return 0;
        return rva;
    };
    if (uint32_t rva = directory(kDirectoryExport); rva && !readExports(rva, error))
        return false;
    if (uint32_t rva = directory(kDirectoryImport); rva && !readImports(rva, error))
        return false;
    if (uint32_t rva = directory(kDirectoryResource); rva && !readResources(rva, error))
        return false;
    return true;
}

bool Image::readExports(uint32_t rva, std::string& error) {
    // Export directory fields: function count at +20, name count at +24, and the RVA of the
    // name-pointer table at +32. Each table slot is the 4-byte RVA of a zero-terminated name.
    auto dir = offsetOf(rva, 40);
    uint32_t functionCount = 0, nameCount = 0, names = 0;
    if (!dir || !get(*dir + 20, functionCount) || !get(*dir + 24, nameCount) || !get(*dir + 32, names)) {
        error = "bad export directory";
        return false;
    }
    // Exports by ordinal only would have no name: count them as unnamed.
    for (uint32_t i = 0; i < nameCount; ++i) {
        uint32_t nameRva = 0;
        auto at = offsetOf(names + 4 * i, 4);
        if (!at || !get(*at, nameRva)) {
            error = "bad export name table";
            return false;
        }
        exports_.push_back(stringAt(nameRva));
    }
    // Functions beyond the named count get a "#index" placeholder. With 3 names and 5 functions,
    // the list ends with "#3" and "#4".
    for (uint32_t i = nameCount; i < functionCount; ++i)
        exports_.push_back(std::string(1, '#').append(std::to_string(i)));
    return true;
}

// Import descriptors are 20 bytes: lookup table RVA at +0, library name RVA at +12, thunk table
// RVA at +16. An all-zero descriptor ends the list. A list still running at index 4097 is rejected
// after that entry has been pushed.
bool Image::readImports(uint32_t rva, std::string& error) {
    for (uint32_t i = 0;; ++i) {
        auto descriptor = offsetOf(rva + 20 * i, 20);
        uint32_t lookup = 0, name = 0, thunks = 0;
        if (!descriptor || !get(*descriptor, lookup) || !get(*descriptor + 12, name) || !get(*descriptor + 16, thunks)) {
            error = "bad import directory";
            return false;
        }
        if (lookup == 0 && name == 0 && thunks == 0)
            return true;
        imports_.push_back(stringAt(name));
        if (i > 4096) {
            error = "import directory without end";
            return false;
        }
    }
}

bool Image::readResources(uint32_t rva, std::string& error) {
    // Walks type -> name -> language; leaf entries point at the data.
    struct Walker {
        Image& image;
        uint32_t base;
        std::string& error;
        // Each directory has a 16-byte header with named and id entry counts at +12 and +14,
        // followed by 8-byte entries. All these offsets are relative to the resource directory's
        // RVA, held in base.
        bool walk(uint32_t dirOffset, int depth, Resource path) {
            auto dir = image.offsetOf(base + dirOffset, 16);
            uint16_t named = 0, ids = 0;
            if (!dir || !image.get(*dir + 12, named) || !image.get(*dir + 14, ids)) {
                error = "bad resource directory";
                return false;
            }
            for (uint32_t i = 0; i < uint32_t(named) + ids; ++i) {
                uint32_t nameOrId = 0, target = 0;
                auto entry = image.offsetOf(base + dirOffset + 16 + 8 * i, 8);
                if (!entry || !image.get(*entry, nameOrId) || !image.get(*entry + 4, target)) {
                    error = "bad resource entry";
                    return false;
                }
                // Entries named by a string have the high bit set and are recorded with id 0. They
                // therefore share an id with any entry whose id really is 0.
                const uint32_t id = (nameOrId & 0x80000000u) ? 0 : nameOrId;
                // path arrives by value, so each sibling starts from its parent's type and id.
                // Depth 0 sets the type, depth 1 the name id and depth 2 the language.
                Resource next = path;
                if (depth == 0)
                    next.type = id;
                else if (depth == 1)
                    next.id = id;
                else
                    next.language = id;
                // A target with the high bit set is a subdirectory offset; otherwise it points at
                // a 16-byte data entry.
                if (target & 0x80000000u) {
                    // Depth counts from 0 at the root, so a subdirectory found at depth 2 is
                    // refused. This also bounds the recursion.
                    if (depth + 1 >= kMaxResourceDepth) {
                        error = "resource tree too deep";
                        return false;
                    }
                    if (!walk(target & 0x7FFFFFFFu, depth + 1, next))
                        return false;
                    continue;
                }
                auto leaf = image.offsetOf(base + target, 16);
                uint32_t dataRva = 0, size = 0;
                if (!leaf || !image.get(*leaf, dataRva) || !image.get(*leaf + 4, size)) {
                    error = "bad resource data entry";
                    return false;
                }
                // The data entry holds a plain RVA, not an offset from base. The bytes are copied,
                // so each Resource owns its data.
                auto data = image.offsetOf(dataRva, size);
                if (!data) {
                    error = "resource data outside the file";
                    return false;
                }
                next.data.assign(image.bytes_.begin() + *data, image.bytes_.begin() + *data + size);
                image.resources_.push_back(std::move(next));
            }
            return true;
        }
    };
    Walker walker {*this, rva, error};
    return walker.walk(0, 0, Resource {});
}

// The pointers refer to elements of resources_ and are valid only while this Image lives
// unchanged.
std::vector<const Resource*> Image::resourcesOfType(uint32_t type) const {
    std::vector<const Resource*> found;
    for (const Resource& r : resources_)
        if (r.type == type)
            found.push_back(&r);
    return found;
}

// --- Version block ----------------------------------------------------------

namespace {

// One node of the block: wLength, wValueLength, wType, a UTF-16 key, then the
// value and the children, each aligned to 4 bytes from the block's start.
struct Node {
    std::string key;
    size_t valueOffset = 0;
    size_t valueBytes = 0;
    uint16_t type = 0;
    size_t childrenOffset = 0;
    size_t end = 0;
};

// Rounds up to a multiple of four: 5, 6, 7 and 8 all give 8.
size_t aligned(size_t offset) { return (offset + 3) & ~size_t(3); }

// Reads a little-endian 16-bit value without a bounds check, so callers must keep offset + 1
// inside d.
uint16_t word(const std::vector<uint8_t>& d, size_t offset) { return uint16_t(d[offset] | (d[offset + 1] << 8)); }

// UTF-16 text up to its terminator, as UTF-8 (the block holds ASCII here;
// anything else is kept as a question mark).
std::string narrow(const std::vector<uint8_t>& d, size_t offset, size_t limit, size_t* after) {
    std::string text;
    size_t i = offset;
    // Stops at a zero character, which is consumed, or when fewer than two bytes remain before
    // limit. after then holds the offset just past the terminator, or where the text ran out.
    for (; i + 1 < limit; i += 2) {
        const uint16_t c = word(d, i);
        if (c == 0) {
            i += 2;
            break;
        }
        text.push_back(c < 0x80 ? char(c) : '?');
    }
    if (after)
        *after = i;
    return text;
}

// Header fields: total length at +0, value length at +2, type at +4. The length must cover at
// least these 6 bytes and stay within limit. After that, the node's key, value and children are
// bounded by its end.
std::optional<Node> readNode(const std::vector<uint8_t>& d, size_t offset, size_t limit) {
    if (offset + 6 > limit)
        return std::nullopt;
    Node n;
    const uint16_t length = word(d, offset);
    const uint16_t valueLength = word(d, offset + 2);
    n.type = word(d, offset + 4);
    if (length < 6 || offset + length > limit)
        return std::nullopt;
    n.end = offset + length;
    size_t afterKey = 0;
    n.key = narrow(d, offset + 6, n.end, &afterKey);
    n.valueOffset = aligned(afterKey);
    // Text values count UTF-16 characters, binary ones bytes.
    n.valueBytes = n.type == 1 ? size_t(valueLength) * 2 : valueLength;
    // A value claiming more bytes than remain in the node is clipped to what is left. It becomes
    // zero when the key already reaches the end.
    if (n.valueOffset + n.valueBytes > n.end)
        n.valueBytes = n.end > n.valueOffset ? n.end - n.valueOffset : 0;
    n.childrenOffset = aligned(n.valueOffset + n.valueBytes);
    return n;
}

template <class F>
bool forEachChild(const std::vector<uint8_t>& d, const Node& parent, F f) {
    size_t offset = parent.childrenOffset;
    // Children are read while a full 6-byte header still fits. Each node's length is at least 6,
    // so the offset always advances and the loop ends. An unreadable child, or a callback
    // returning false, aborts the whole walk.
    while (offset + 6 <= parent.end) {
        auto child = readNode(d, offset, parent.end);
        if (!child)
            return false;
        if (!f(*child))
            return false;
        offset = aligned(child->end);
    }
    return true;
}

uint32_t dword(const std::vector<uint8_t>& d, size_t offset) {
    return uint32_t(word(d, offset)) | (uint32_t(word(d, offset + 2)) << 16);
}

} // namespace

std::optional<VersionInfo> parseVersionInfo(const std::vector<uint8_t>& d) {
    auto root = readNode(d, 0, d.size());
    // The fixed-file-info value needs 52 bytes, and the fields read below end at +44, inside that.
    if (!root || root->key != "VS_VERSION_INFO" || root->valueBytes < 52)
        return std::nullopt;
    VersionInfo info;
    const size_t f = root->valueOffset;
    // The word at +4 is skipped. Each version pair is split into a high and a low 32-bit word.
    info.signature = dword(d, f);
    info.fileVersionMS = dword(d, f + 8);
    info.fileVersionLS = dword(d, f + 12);
    info.productVersionMS = dword(d, f + 16);
    info.productVersionLS = dword(d, f + 20);
    info.fileFlagsMask = dword(d, f + 24);
    info.fileFlags = dword(d, f + 28);
    info.fileOS = dword(d, f + 32);
    info.fileType = dword(d, f + 36);
    info.fileSubtype = dword(d, f + 40);

    // Blocks with other keys are skipped. A failure anywhere in a StringFileInfo or VarFileInfo
    // subtree makes the whole parse return nullopt.
    const bool ok = forEachChild(d, *root, [&](const Node& block) {
        if (block.key == "StringFileInfo") {
            return forEachChild(d, block, [&](const Node& table) {
                VersionInfo::StringTable strings;
                strings.key = table.key;
                const bool read = forEachChild(d, table, [&](const Node& entry) {
                    strings.entries.emplace_back(entry.key,
                                                 narrow(d, entry.valueOffset, entry.valueOffset + entry.valueBytes, nullptr));
                    return true;
                });
                // The table is stored even when one of its entries failed. read then fails the
                // whole parse, so the table is never returned.
                info.stringTables.push_back(std::move(strings));
                return read;
            });
        }
        if (block.key == "VarFileInfo") {
            return forEachChild(d, block, [&](const Node& var) {
                // A Translation value holds 4-byte pairs of language and code page. A trailing
                // partial pair is ignored.
                if (var.key == "Translation")
                    for (size_t i = 0; i + 4 <= var.valueBytes; i += 4)
                        info.translations.emplace_back(word(d, var.valueOffset + i), word(d, var.valueOffset + i + 2));
                return true;
            });
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    return info;
}

} // namespace pe
