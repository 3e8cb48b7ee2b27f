// The .vstpreset writer and reader: round trips, and hostile files that must
// give a clear error (never a crash, never an allocation the file does not
// justify).
#include "presets/vstpresetfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using qz::VstPreset;
using qz::VstPresetError;

// Thirty-two uppercase hex digits, the form the writer stores in header bytes 8 to 39; every read
// below that passes it also demands a matching class.
const std::string kClass = "5A8C3E217B4F4D929E16A0C341D7B58E";

// The preset the layout tests depend on: 60 bytes of state and a metadata chunk but no controller
// state, so the file holds exactly two chunks, Comp and Info.
VstPreset samplePreset() {
    VstPreset p;
    p.classId = kClass;
    p.componentState.assign(60, 0);
    // Each byte is i * 7 + 3 cut to eight bits, e.g. i = 40 gives 283, stored as 27, so no two
    // neighbours are equal and a shifted read shows up.
    for (size_t i = 0; i < p.componentState.size(); ++i)
        p.componentState[i] = static_cast<uint8_t>(i * 7 + 3);
    p.metaInfo = qz::vstPresetMetaInfo("Bus Glue", "qz HV2R", "Fx|Dynamics");
    return p;
}

// Writes v little-endian at b[at..at+7]; the caller must keep that range inside b.
void putInt64(std::vector<uint8_t>& b, size_t at, int64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}
// Same as putInt64 for four bytes; negative values go in as their two's-complement bit pattern, so
// -1 becomes four 0xFF bytes.
void putInt32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// Reads eight little-endian bytes, starting from the most significant one at at + 7; bytes 30 00
// 00 00 00 00 00 00 give 48.
int64_t getInt64(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return static_cast<int64_t>(v);
}

// Positions inside a file written by writeVstPreset.
size_t listOffset(const std::vector<uint8_t>& b) { return static_cast<size_t>(getInt64(b, 40)); }
// After the four-byte "List" tag and the four-byte count come 20-byte entries: a four-byte id, an
// eight-byte offset and an eight-byte size, so entry 1 starts 28 bytes after the list.
size_t entryAt(const std::vector<uint8_t>& b, int i) { return listOffset(b) + 8 + 20 * static_cast<size_t>(i); }

TEST(VstPresetFile, HeaderAndChunkListAsHostsExpectThem) {
    const auto bytes = qz::writeVstPreset(samplePreset());
    // Needed before any of the fixed-offset reads below; the header is 48 bytes long.
    ASSERT_GE(bytes.size(), 48u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VST3");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 40), kClass);
    const size_t list = listOffset(bytes);
    EXPECT_EQ(std::string(bytes.begin() + list, bytes.begin() + list + 4), "List");
    // The count is a little-endian int32, so checking its low byte is enough for a value of 2.
    EXPECT_EQ(bytes[list + 4], 2); // Comp and Info; no Cont
    // The list is the last thing in the file: it ends right after its two entries.
    EXPECT_EQ(bytes.size(), list + 8 + 2 * 20);
    EXPECT_EQ(std::string(bytes.begin() + entryAt(bytes, 0), bytes.begin() + entryAt(bytes, 0) + 4), "Comp");
    // Comp data starts right after the 48-byte header.
    EXPECT_EQ(getInt64(bytes, entryAt(bytes, 0) + 4), 48);
    EXPECT_EQ(getInt64(bytes, entryAt(bytes, 0) + 12), 60);
    EXPECT_EQ(std::string(bytes.begin() + entryAt(bytes, 1), bytes.begin() + entryAt(bytes, 1) + 4), "Info");
    // Info follows Comp directly: 48 + 60 = 108.
    EXPECT_EQ(getInt64(bytes, entryAt(bytes, 1) + 4), 108);
}

TEST(VstPresetFile, WriteThenReadGivesEveryChunkBackAndTheSameBytes) {
    // A fixed seed keeps the 200 rounds the same on every run.
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        VstPreset p;
        p.classId = kClass;
        // Sizes 0 to 299, so an empty component state is also covered.
        p.componentState.resize(random() % 300);
        for (auto& b : p.componentState)
            b = static_cast<uint8_t>(random());
        if (random() % 2) {
            // emplace(n) builds a vector of n bytes, 0 to 39, present in about half the rounds.
            p.controllerState.emplace(random() % 40);
            for (auto& b : *p.controllerState)
                b = static_cast<uint8_t>(random());
        }
        if (random() % 3)
            p.metaInfo = qz::vstPresetMetaInfo("n" + std::to_string(round) + " <&\"'>", "plug", "Fx");
        const auto bytes = qz::writeVstPreset(p);
        const auto read = qz::readVstPreset(bytes, kClass);
        ASSERT_TRUE(read.preset) << read.message;
        EXPECT_EQ(read.preset->classId, p.classId);
        EXPECT_EQ(read.preset->componentState, p.componentState);
        EXPECT_EQ(read.preset->controllerState, p.controllerState);
        EXPECT_EQ(read.preset->metaInfo, p.metaInfo);
        // Writing the read preset again must give identical bytes, so reading loses nothing and
        // the writer is deterministic.
        EXPECT_EQ(qz::writeVstPreset(*read.preset), bytes);
    }
}

TEST(VstPresetFile, ClassIdIsComparedWithoutRegardToCase) {
    auto p = samplePreset();
    // Written in lowercase, read against the uppercase kClass.
    p.classId = "5a8c3e217b4f4d929e16a0c341d7b58e";
    EXPECT_TRUE(qz::readVstPreset(qz::writeVstPreset(p), kClass).preset);
}

TEST(VstPresetFile, WriterRefusesAClassIdThatIsNotThirtyTwoHexDigits) {
    // Empty, too short, 33 digits, and 32 characters with a non-hex last one; each must give an
    // empty result instead of a file.
    for (const std::string& bad : std::vector<std::string>{"", "5A8C3E21", kClass + "0", "5A8C3E217B4F4D929E16A0C341D7B58G"}) {
        auto p = samplePreset();
        p.classId = bad;
        EXPECT_TRUE(qz::writeVstPreset(p).empty()) << bad;
    }
}

// One damaged-file case: a label for failure output, an edit applied to a copy of a valid file,
// and the error the reader must report.
struct HostileCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    VstPresetError expected;
};

TEST(VstPresetFile, HostileFilesGiveAClearError) {
    const std::vector<HostileCase> cases = {
        {"empty file", [](auto& b) { b.clear(); }, VstPresetError::TooShort},
        {"header cut at 47 bytes", [](auto& b) { b.resize(47); }, VstPresetError::TooShort},
        {"bigger than any preset", [](auto& b) { b.resize(qz::kVstPresetMaxFileSize + 1); },
         VstPresetError::TooLarge},
        {"bad magic", [](auto& b) { b[0] = 'F'; }, VstPresetError::BadMagic},
        {"a RIFF file", [](auto& b) { std::memcpy(b.data(), "RIFF", 4); }, VstPresetError::BadMagic},
        {"version 2", [](auto& b) { putInt32(b, 4, 2); }, VstPresetError::UnsupportedVersion},
        {"version 0", [](auto& b) { putInt32(b, 4, 0); }, VstPresetError::UnsupportedVersion},
        {"class id not hex", [](auto& b) { b[20] = 'Z'; }, VstPresetError::BadClassId},
        {"class id with a zero byte", [](auto& b) { b[39] = 0; }, VstPresetError::BadClassId},
        {"foreign class id", [](auto& b) { b[8] = '0'; }, VstPresetError::ForeignClass},
        {"list offset beyond the file", [](auto& b) { putInt64(b, 40, static_cast<int64_t>(b.size())); },
         VstPresetError::ListOutsideFile},
        {"list offset negative", [](auto& b) { putInt64(b, 40, -8); }, VstPresetError::ListOutsideFile},
        {"list offset huge", [](auto& b) { putInt64(b, 40, INT64_MAX); }, VstPresetError::ListOutsideFile},
        {"list offset inside the header", [](auto& b) { putInt64(b, 40, 16); }, VstPresetError::ListOutsideFile},
        {"list offset zero", [](auto& b) { putInt64(b, 40, 0); }, VstPresetError::ListOutsideFile},
        {"list offset at no list", [](auto& b) { putInt64(b, 40, 48); }, VstPresetError::BadList},
        {"list count zero", [](auto& b) { putInt32(b, listOffset(b) + 4, 0); }, VstPresetError::BadList},
        {"list count negative", [](auto& b) { putInt32(b, listOffset(b) + 4, -1); }, VstPresetError::BadList},
        {"list count absurd", [](auto& b) { putInt32(b, listOffset(b) + 4, INT32_MAX); }, VstPresetError::BadList},
        {"list cut inside an entry", [](auto& b) { b.resize(b.size() - 3); }, VstPresetError::BadList},
        {"chunk offset beyond the file", [](auto& b) { putInt64(b, entryAt(b, 0) + 4, 1 << 20); },
         VstPresetError::ChunkOutsideFile},
        {"chunk offset negative", [](auto& b) { putInt64(b, entryAt(b, 0) + 4, -1); },
         VstPresetError::ChunkOutsideFile},
        {"chunk inside the header", [](auto& b) { putInt64(b, entryAt(b, 0) + 4, 0); },
         VstPresetError::ChunkOutsideFile},
        {"chunk size negative", [](auto& b) { putInt64(b, entryAt(b, 0) + 12, -60); },
         VstPresetError::ChunkOutsideFile},
        {"chunk size absurd", [](auto& b) { putInt64(b, entryAt(b, 1) + 12, INT64_MAX); },
         VstPresetError::ChunkOutsideFile},
        {"chunk offset plus size wraps", [](auto& b) {
             // Together with the next line, offset plus size goes past INT64_MAX, so the reader
             // must catch this without doing the signed addition.
             putInt64(b, entryAt(b, 0) + 4, INT64_MAX - 10);
             putInt64(b, entryAt(b, 0) + 12, 100);
         }, VstPresetError::ChunkOutsideFile},
        {"chunk runs into the list", [](auto& b) { putInt64(b, entryAt(b, 1) + 12, getInt64(b, entryAt(b, 1) + 12) + 1); },
         VstPresetError::ChunkOutsideFile},
        {"two Comp chunks", [](auto& b) { std::memcpy(b.data() + entryAt(b, 1), "Comp", 4); },
         VstPresetError::DuplicateChunk},
        {"no Comp chunk", [](auto& b) { std::memcpy(b.data() + entryAt(b, 0), "Xtra", 4); },
         VstPresetError::NoComponentState},
    };
    // Every case edits its own copy of this file, so one case's damage never leaks into the next.
    const auto valid = qz::writeVstPreset(samplePreset());
    for (const auto& c : cases) {
        auto bytes = valid;
        c.spoil(bytes);
        const auto read = qz::readVstPreset(bytes, kClass);
        EXPECT_FALSE(read.preset) << c.what;
        EXPECT_EQ(read.error, c.expected) << c.what << ": " << read.message;
        // Each refusal must also come with a message that is not empty.
        EXPECT_FALSE(read.message.empty()) << c.what;
    }
}

TEST(VstPresetFile, EveryTruncationOfAValidFileIsRefused) {
    const auto valid = qz::writeVstPreset(samplePreset());
    // Every prefix from 0 bytes to one short of the full length is refused; the list sits at the
    // end, so any cut removes part of the list or the header.
    for (size_t size = 0; size < valid.size(); ++size) {
        const std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
        const auto read = qz::readVstPreset(cut, kClass);
        EXPECT_FALSE(read.preset) << size;
        EXPECT_FALSE(read.message.empty()) << size;
    }
}

TEST(VstPresetFile, UnknownChunksAndTrailingBytesAreIgnored) {
    auto p = samplePreset();
    auto bytes = qz::writeVstPreset(p);
    // Renaming the entry keeps its offset and size valid, so only the tag is unknown.
    std::memcpy(bytes.data() + entryAt(bytes, 1), "Xmpl", 4); // Info becomes an unknown chunk
    bytes.push_back(0xAA);
    // Reads with no expected class, so only the file's own class id is checked.
    const auto read = qz::readVstPreset(bytes);
    ASSERT_TRUE(read.preset) << read.message;
    EXPECT_EQ(read.preset->componentState, p.componentState);
    // The renamed chunk is skipped, so the preset has no metadata.
    EXPECT_FALSE(read.preset->metaInfo);
}

TEST(VstPresetFile, MissingFileOrAFolderIsAnErrorNamingIt) {
    const auto read = qz::readVstPresetFile("/nonexistent/folder/x.vstpreset");
    EXPECT_EQ(read.error, VstPresetError::CannotOpen);
    EXPECT_NE(read.message.find("/nonexistent/folder/x.vstpreset"), std::string::npos);
    // The system temp directory exists on every host, which makes it a folder that can be relied
    // on.
    const auto folder = std::filesystem::temp_directory_path().string();
    const auto readFolder = qz::readVstPresetFile(folder);
    EXPECT_EQ(readFolder.error, VstPresetError::CannotOpen);
    EXPECT_NE(readFolder.message.find("is not a file"), std::string::npos) << readFolder.message;
}

TEST(VstPresetMetaInfo, AttributesHostsReadWithEscapedValues) {
    const auto xml = qz::vstPresetMetaInfo("Drums & \"Bass\" <1>", "qz HV2R", "Fx|Dynamics");
    // rfind with position 0 tests for a prefix: the XML declaration, then the MetaInfo element.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n", 0), 0u);
    EXPECT_NE(xml.find("<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\""), std::string::npos);
    // All four characters are escaped in the attribute value, & first, so &lt; is not turned into
    // &amp;lt;.
    EXPECT_NE(xml.find("value=\"Drums &amp; &quot;Bass&quot; &lt;1&gt;\""), std::string::npos);
    // The lookup undoes the escaping and gives back the original string.
    EXPECT_EQ(qz::vstPresetMetaAttribute(xml, "Name"), "Drums & \"Bass\" <1>");
    EXPECT_EQ(qz::vstPresetMetaAttribute(xml, "PlugInName"), "qz HV2R");
    EXPECT_EQ(qz::vstPresetMetaAttribute(xml, "PlugInCategory"), "Fx|Dynamics");
    EXPECT_EQ(qz::vstPresetMetaAttribute(xml, "MediaType"), "VstPreset");
    EXPECT_FALSE(qz::vstPresetMetaAttribute(xml, "Missing"));
    // A value whose closing quote is cut off gives no result instead of the rest of the text.
    EXPECT_FALSE(qz::vstPresetMetaAttribute("<Attr id=\"Name\" value=\"cut", "Name"));
}

} // namespace
