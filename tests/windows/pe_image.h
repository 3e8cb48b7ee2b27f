#pragma once
// Just enough of the Portable Executable format to check our Windows module
// from outside: its machine and kind, the names it exports, the DLLs it
// imports and its resources (version block, manifest). Plain C++, so the
// same reader runs on Linux against the cross-built file and on Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

struct Resource {
    uint32_t type = 0; // numeric types only (RT_VERSION 16, RT_MANIFEST 24)
    uint32_t id = 0;   // numeric name; 0 when named by a string
    uint32_t language = 0;
    std::vector<uint8_t> data;
};

class Image {
public:
    // The file's image, or an error text in error.
    static std::optional<Image> read(const std::string& path, std::string& error);

    uint16_t machine() const { return machine_; }
    uint16_t characteristics() const { return characteristics_; }
    bool isPe32Plus() const { return pe32Plus_; }

    std::vector<std::string> exportedNames() const { return exports_; }
    std::vector<std::string> importedLibraries() const { return imports_; }
    const std::vector<Resource>& resources() const { return resources_; }
    std::vector<const Resource*> resourcesOfType(uint32_t type) const;

private:
    struct Section {
        uint32_t virtualAddress = 0;
        uint32_t virtualSize = 0;
        uint32_t rawOffset = 0;
        uint32_t rawSize = 0;
    };

    bool parse(std::string& error);
    // File offset of an address relative to the image base, or nothing when
    // no section holds size bytes from there.
    std::optional<size_t> offsetOf(uint32_t rva, size_t size = 1) const;
    std::string stringAt(uint32_t rva) const;
    bool readExports(uint32_t rva, std::string& error);
    bool readImports(uint32_t rva, std::string& error);
    bool readResources(uint32_t rva, std::string& error);

    template <class T>
    bool get(size_t offset, T& value) const;

    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    uint16_t machine_ = 0;
    uint16_t characteristics_ = 0;
    bool pe32Plus_ = false;
    std::vector<std::string> exports_;
    std::vector<std::string> imports_;
    std::vector<Resource> resources_;
};

// The Windows version block (VS_VERSIONINFO) of a version resource.
struct VersionInfo {
    uint32_t signature = 0; // 0xFEEF04BD
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
    struct StringTable {
        std::string key; // e.g. "040904E4"
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<StringTable> stringTables;
    // Translation pairs of VarFileInfo: language, code page.
    std::vector<std::pair<uint16_t, uint16_t>> translations;
};

// Reads a version block; nothing when it is malformed.
std::optional<VersionInfo> parseVersionInfo(const std::vector<uint8_t>& data);

} // namespace pe
