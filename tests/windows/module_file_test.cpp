// The Windows module file read from outside, as Windows and tools see it:
// a 64-bit DLL that exports exactly the three VST 3 entry points, needs no
// MinGW runtime DLL, and carries the version resource and an asInvoker
// manifest. QZ_WINDOWS_BUNDLE is the cross-built bundle.
#include "pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The bundle root comes from a build-time definition, and every test reads the module at this
// fixed path below it. A bundle laid out differently therefore fails the regular-file check
// instead of failing inside the parser.
const fs::path kBundle = QZ_WINDOWS_BUNDLE;
const fs::path kModule = kBundle / "Contents" / "x86_64-win" / "QZ_HV2R.vst3";

// These are compared against what the parsed headers report: the COFF machine field, the DLL bit
// of the characteristics word, and the resource type numbers that select the version and manifest
// resources.
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kImageFileDll = 0x2000;
constexpr uint32_t kTypeVersion = 16;
constexpr uint32_t kTypeManifest = 24;

// Reads and parses the module afresh for each caller. A failed read records a non-fatal
// expectation with the path and the reason, then throws. The throw stops the calling test instead
// of letting it work on an empty image, and gtest reports it as that test's failure.
pe::Image readModule() {
    std::string error;
    auto image = pe::Image::read(kModule.string(), error);
    EXPECT_TRUE(image) << kModule << ": " << error;
    if (!image)
        throw std::runtime_error(error);
    return *image;
}

// Import names are compared case-insensitively because the import table may spell a library in
// upper or mixed case. The unsigned char parameter keeps tolower defined for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Exactly one version resource with name id 1 is expected. Only an empty list or an unparsable
// block throws; a wrong count or id is recorded, and the first resource is still parsed.
pe::VersionInfo versionInfo() {
    const auto image = readModule();
    const auto versions = image.resourcesOfType(kTypeVersion);
    EXPECT_EQ(versions.size(), 1u);
    if (versions.empty())
        throw std::runtime_error("no version resource");
    EXPECT_EQ(versions[0]->id, 1u);
    auto info = pe::parseVersionInfo(versions[0]->data);
    if (!info)
        throw std::runtime_error("malformed version block");
    return *info;
}

} // namespace

TEST(WindowsModuleFile, IsA64BitDllInsideTheBundle) {
    EXPECT_TRUE(fs::is_regular_file(kModule)) << kModule;
    EXPECT_TRUE(fs::is_regular_file(kBundle / "Contents" / "Resources" / "plug.uidesc"));
    // What is compiled into the module does not ship beside it.
    EXPECT_FALSE(fs::exists(kBundle / "Contents" / "Resources" / "QZ_HV2R.rc"));
    EXPECT_FALSE(fs::exists(kBundle / "Contents" / "Resources" / "QZ_HV2R.manifest"));
    const auto image = readModule();
    EXPECT_EQ(image.machine(), kMachineAmd64);
    EXPECT_TRUE(image.isPe32Plus());
    // Characteristics is a bit field, so the DLL flag is tested with a mask and any other set bits
    // do not matter.
    EXPECT_TRUE(image.characteristics() & kImageFileDll);
}

TEST(WindowsModuleFile, ExportsExactlyTheThreeEntryPoints) {
    // The reader lists ordinal-only exports as "#n" entries, so any of those would also push the
    // count past three.
    const auto names = readModule().exportedNames();
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"GetPluginFactory", "InitDll", "ExitDll"}));
}

TEST(WindowsModuleFile, NeedsOnlyLibrariesWindowsShips) {
    // Linked fully static: no MinGW runtime (libstdc++-6, libgcc_s_seh-1,
    // libwinpthread-1) among the imports.
    const auto imports = readModule().importedLibraries();
    // Without this check an empty import list would let the loop below pass with nothing tested.
    EXPECT_FALSE(imports.empty());
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "ole32.dll", "msvcrt.dll",
                                          "advapi32.dll", "shell32.dll", "oleaut32.dll", "gdi32.dll",
                                          "gdiplus.dll"};
    for (const auto& name : imports)
        EXPECT_TRUE(system.count(lower(name))) << name << " is not a library every Windows has";
}

TEST(WindowsModuleFile, VersionNumbersAre2_1_0_0) {
    const auto info = versionInfo();
    EXPECT_EQ(info.signature, 0xFEEF04BDu);
    // The MS word holds the major number in its high 16 bits and the minor in its low 16 bits. So
    // (2 << 16) | 1 is 0x00020001, read as 2.1, and an LS word of zero supplies the trailing .0.0.
    EXPECT_EQ(info.fileVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(info.fileVersionLS, 0u);
    EXPECT_EQ(info.productVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(info.productVersionLS, 0u);
    EXPECT_EQ(info.fileType, 2u) << "VFT_DLL";
    EXPECT_EQ(info.fileFlags, 0u);
}

TEST(WindowsModuleFile, VersionStringsInTheUsEnglish1252Table) {
    const auto info = versionInfo();
    ASSERT_EQ(info.stringTables.size(), 1u);
    EXPECT_EQ(info.stringTables[0].key, "040904E4");
    const std::pair<std::string, std::string> expected[] = {
        {"FileVersion", "2.1.0"},
        {"ProductVersion", "2.1.0"},
        {"OriginalFilename", "QZ_HV2R.vst3"},
        {"FileDescription", "qz HV2R VST3 x86_64-win"},
        {"InternalName", "qz HV2R VST3 x86_64-win"},
        {"ProductName", "qz HV2R"},
        {"CompanyName", "Quazel Soft"},
    };
    const auto& entries = info.stringTables[0].entries;
    // Each key must appear exactly once. find_if alone would accept a duplicate whose first copy
    // matches, so count_if rejects any second copy.
    for (const auto& [key, value] : expected) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        ASSERT_NE(found, entries.end()) << key;
        EXPECT_EQ(found->second, value) << key;
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }), 1)
            << key;
    }
}

TEST(WindowsModuleFile, TranslationIsLanguageNeutral0x0400WithCodePage1252) {
    const auto info = versionInfo();
    ASSERT_EQ(info.translations.size(), 1u);
    EXPECT_EQ(info.translations[0].first, 0x0400);
    EXPECT_EQ(info.translations[0].second, 1252);
}

TEST(WindowsModuleFile, ManifestRequestsAsInvoker) {
    const auto image = readModule();
    const auto manifests = image.resourcesOfType(kTypeManifest);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_EQ(manifests[0]->id, 2u) << "a DLL's manifest id";
    // The manifest bytes are searched as plain text for the attribute exactly as written, so a
    // different quote style or spacing would not match.
    const std::string text(manifests[0]->data.begin(), manifests[0]->data.end());
    EXPECT_NE(text.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << text;
}

TEST(PeReader, RefusesWhatIsNotAPeFile) {
    std::string error;
    // A missing file fails at open, before any parsing, and still fills the error string.
    EXPECT_FALSE(pe::Image::read("/nonexistent/QZ_HV2R.vst3", error));
    EXPECT_FALSE(error.empty());
    // A truncated version block reads as nothing rather than garbage.
    EXPECT_FALSE(pe::parseVersionInfo({}));
    // Eight 0xFF bytes declare a node length of 0xFFFF, past the eight bytes available, so
    // readNode refuses the root. An empty vector cannot even hold the 6-byte header.
    EXPECT_FALSE(pe::parseVersionInfo(std::vector<uint8_t>(8, 0xFF)));
}
