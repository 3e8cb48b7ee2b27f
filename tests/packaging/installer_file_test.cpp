// The Windows installer read from outside: a 64-bit program whose version
// resource names the product, and whose manifest asks for administrator
// rights (it writes below Program Files and ProgramData). The package checks
// (scripts/test-packages.sh) run it with QZ_TEST_INSTALLER naming the file.
#include "pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Reads the file named by QZ_TEST_INSTALLER and throws if the variable is unset or empty, or if
// the image cannot be read. GoogleTest reports the exception as a failure, so a test with no
// installer never passes.
pe::Image readInstaller() {
    const char* path = std::getenv("QZ_TEST_INSTALLER");
    if (!path || !*path)
        throw std::runtime_error("QZ_TEST_INSTALLER names no installer");
    std::string error;
    // read gives back an empty result and puts its reason in error; that reason becomes the
    // exception text.
    auto image = pe::Image::read(path, error);
    if (!image)
        throw std::runtime_error(error);
    return *image;
}

TEST(WindowsInstaller, IsA64BitProgram) {
    const auto image = readInstaller();
    EXPECT_EQ(image.machine(), 0x8664) << "AMD64";
    EXPECT_TRUE(image.isPe32Plus());
    EXPECT_EQ(image.characteristics() & 0x2000, 0) << "a program, not a DLL";
}

TEST(WindowsInstaller, VersionResourceNamesTheProduct) {
    const auto image = readInstaller();
    // Resource type 16 is the PE format's version-information type. The ASSERT demands exactly
    // one, so versions[0] is never read from an empty list.
    const auto versions = image.resourcesOfType(16);
    ASSERT_EQ(versions.size(), 1u);
    const auto info = pe::parseVersionInfo(versions[0]->data);
    ASSERT_TRUE(info);
    // The major version sits in the high 16 bits and the minor in the low 16: 2 and 1 give
    // 0x00020001, which stands for 2.1.
    EXPECT_EQ(info->fileVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(info->productVersionMS, (2u << 16) | 1u);
    EXPECT_EQ(info->productVersionLS, 0u);
    // Only the first string table is searched, so a second table fails this count instead of being
    // silently ignored.
    ASSERT_EQ(info->stringTables.size(), 1u);
    const std::pair<std::string, std::string> expected[] = {
        {"ProductName", "qz HV2R"},
        {"CompanyName", "Quazel Soft"},
        {"FileDescription", "qz HV2R installer"},
        {"FileVersion", "2.1.0"},
        {"ProductVersion", "2.1.0"},
    };
    const auto& entries = info->stringTables[0].entries;
    for (const auto& [key, value] : expected) {
        // Each expected key is looked up by name, so the order of entries and any extra entries do
        // not matter; a missing key stops the test.
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        ASSERT_NE(found, entries.end()) << key;
        EXPECT_EQ(found->second, value) << key;
    }
}

TEST(WindowsInstaller, ManifestAsksForAdministratorRights) {
    const auto image = readInstaller();
    // Resource type 24 is the manifest type. Its bytes are searched as plain text for the
    // requested execution level.
    const auto manifests = image.resourcesOfType(24);
    ASSERT_EQ(manifests.size(), 1u);
    const std::string text(manifests[0]->data.begin(), manifests[0]->data.end());
    EXPECT_NE(text.find("requireAdministrator"), std::string::npos) << text;
}

} // namespace
