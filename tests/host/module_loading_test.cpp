/*
 * Checks that Module::load fails cleanly on paths that are missing, lack a platform folder, are
 * not shared objects, or are shared objects without the expected entry point, each failure
 * carrying a one-line message from error(). It also checks that Module::findLibrary locates the
 * .so inside Contents/x86_64-linux of a bundle. Each test builds its layout in its own scratch
 * folder and deletes it at the end.
 */
#include "vst3host/module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using vst3host::Module;

namespace {

// The process id in the name keeps parallel test runs apart, and removing any leftover first gives
// every test an empty folder.
fs::path scratchDir(const std::string& name)
{
    auto dir = fs::temp_directory_path() / ("vst3host_test_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(ModuleLoading, ReportsEveryFailureAsAMessage)
{
    const auto dir = scratchDir("loading");
    // A bundle whose library is not an ELF file.
    const auto broken = dir / "Broken.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(broken);
    std::ofstream(broken / "Broken.so") << "not a shared object";
    // A bundle without a platform folder.
    fs::create_directories(dir / "Empty.vst3" / "Contents");
    // A plain file that is no library.
    std::ofstream(dir / "notes.txt") << "hello";
    // A real shared object without the VST 3 exports.
    const std::string libm = "libm.so.6";

    struct Row {
        std::string path;
        std::string expectedFragment;
    };
    // Each row pairs a path with a fragment its error must contain; Missing.vst3 is never created.
    const std::vector<Row> rows = {
        {(dir / "Missing.vst3").string(), "no such plug-in"},
        {(dir / "Empty.vst3").string(), "bundle has no x86_64-linux library"},
        {(dir / "Broken.vst3").string(), "cannot load"},
        {(dir / "notes.txt").string(), "cannot load"},
    };
    for (const auto& row : rows) {
        auto module = Module::load(row.path);
        EXPECT_FALSE(module) << row.path;
        EXPECT_NE(module.error().find(row.expectedFragment), std::string::npos)
            << row.path << ": " << module.error();
        // The message must fit on one line, with no embedded newline.
        EXPECT_EQ(module.error().find('\n'), std::string::npos) << "one line";
    }
    fs::remove_all(dir);
}

TEST(ModuleLoading, RefusesALibraryWithoutModuleEntry)
{
    const auto dir = scratchDir("noentry");
    const auto platform = dir / "Fake.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(platform);
    // Any system library will do: it loads but exports no VST 3 entry.
    const fs::path candidates[] = {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"};
    fs::path libm;
    for (const auto& c : candidates)
        if (fs::exists(c))
            libm = c;
    if (libm.empty())
        GTEST_SKIP() << "no libm to stand in for a module";
    // A copy inside the bundle's platform folder makes the library loadable through the bundle
    // path, so the failure can only come from the missing export.
    fs::copy_file(libm, platform / "Fake.so");
    auto module = Module::load((dir / "Fake.vst3").string());
    EXPECT_FALSE(module);
    EXPECT_NE(module.error().find("does not export ModuleEntry"), std::string::npos) << module.error();
    fs::remove_all(dir);
}

TEST(ModuleLoading, FindsTheLibraryOfABundle)
{
    const auto dir = scratchDir("find");
    const auto platform = dir / "Some.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(platform);
    // The file's contents do not matter here: findLibrary is expected to find the path even though
    // "x" is no library.
    std::ofstream(platform / "Some.so") << "x";
    auto found = Module::findLibrary((dir / "Some.vst3").string());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(fs::path(*found), platform / "Some.so");
    // A trailing slash, as shells complete folder names.
    auto slashed = Module::findLibrary((dir / "Some.vst3").string() + "/");
    ASSERT_TRUE(slashed) << slashed.error();
    EXPECT_EQ(fs::path(*slashed).filename(), "Some.so");
    fs::remove_all(dir);
}
