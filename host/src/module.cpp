/*
 * Finds a plug-in's shared library from either a library file or a bundle directory, opens it
 * through module_library, calls the platform entry function and fetches the plug-in factory, then
 * answers questions about that factory and its classes. load is the only shown path that fills a
 * Module, in a fixed order: find, open, enter, get factory. When a step fails, load returns an
 * Error and the partly built module is destroyed, so the destructor undoes only the steps already
 * done. classes reads the factory afresh on each call, and findClass searches that list.
 */
#include "vst3host/module.h"

#include "vst3host/string_convert.h"

#include "module_library.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vst3host {

namespace fs = std::filesystem;
using namespace Steinberg;

namespace {

using GetFactoryFunc = IPluginFactory* (*)();

using module_library::kExtension;
using module_library::kPlatformFolder;

} // namespace

// Writes each of the 16 bytes as two uppercase hex digits with no separators, so the result is 32
// characters; a byte 0x0A becomes "0A".
std::string cidToString(const TUID cid)
{
    std::string out;
    // Two digits plus the null that snprintf always writes.
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // The cast keeps a negative char byte from sign-extending, so -1 prints as "FF" and not as
        // a longer value.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(cid[i]));
        out += hex;
    }
    return out;
}

std::string classIdText(const TUID cid)
{
    // The buffer starts zeroed, so the result is empty if toString writes nothing.
    char8 text[64] = {};
    FUID::fromTUID(cid).toString(text);
    return text;
}

// A regular file is taken as the library itself. A directory is treated as a bundle whose library
// lies under Contents/<platform folder>. A missing path or any other kind of entry is an Error.
Expected<std::string> Module::findLibrary(const std::string& path)
{
    // The error_code overloads keep filesystem failures from throwing; a failed query answers
    // false and falls through to the next check.
    std::error_code ec;
    const fs::path p(path);
    if (!fs::exists(p, ec))
        return Error {"no such plug-in: " + path};
    if (fs::is_regular_file(p, ec))
        return path;
    if (!fs::is_directory(p, ec))
        return Error {"not a VST 3 bundle: " + path};

    const fs::path platform = p / "Contents" / kPlatformFolder;
    // A path with a trailing separator, such as "Delay.vst3/", has an empty filename, so the
    // parent's filename is used instead.
    fs::path stem = p.filename();
    if (stem.empty())
        stem = p.parent_path().filename();
    // stem() drops the bundle extension: "Delay.vst3" on x86-64 Linux gives
    // Contents/x86_64-linux/Delay.so.
    const fs::path expected = platform / (stem.stem().string() + kExtension);
    if (fs::is_regular_file(expected, ec))
        return expected.string();
    // Bundles renamed after building keep their original library name.
    if (fs::is_directory(platform, ec)) {
        // Takes the first regular file with the platform extension in directory iteration order,
        // which is unspecified when there are several.
        for (const auto& entry : fs::directory_iterator(platform, ec)) {
            if (entry.path().extension() == kExtension && fs::is_regular_file(entry.path(), ec))
                return entry.path().string();
        }
    }
    // Also reached when the platform folder does not exist.
    return Error {"bundle has no " + std::string(kPlatformFolder) + " library: " + path};
}

Expected<std::shared_ptr<Module>> Module::load(const std::string& path)
{
    auto library = findLibrary(path);
    if (!library)
        return Error {library.error()};

    // From here the module is owned, so each early return below runs the destructor on the partly
    // loaded module.
    std::shared_ptr<Module> module(new Module);
    module->libraryPath_ = *library;
    std::string why;
    module->handle_ = module_library::open(module->libraryPath_, why);
    if (!module->handle_)
        return Error {"cannot load " + module->libraryPath_ + ": " + why};

    // Copied into a std::string so it can be joined with + in the messages below.
    const std::string entryName = module_library::kEntryName;
    void* entry = module->symbol(module_library::kEntryName);
    if (!entry)
        return Error {module->libraryPath_ + " does not export " + entryName};
    if (!module_library::callEntry(entry, module->handle_))
        return Error {entryName + " of " + module->libraryPath_ + " failed"};
    // Set only after the entry function succeeds, so the destructor calls the exit function only
    // for a module that was entered.
    module->entered_ = true;

    auto getFactory = reinterpret_cast<GetFactoryFunc>(module->symbol("GetPluginFactory"));
    if (!getFactory)
        return Error {module->libraryPath_ + " does not export GetPluginFactory"};
    // The factory reference is held by the Module and released in the destructor.
    module->factory_ = getFactory();
    if (!module->factory_)
        return Error {"GetPluginFactory of " + module->libraryPath_ + " returned no factory"};
    return module;
}

// Runs in reverse of load: the factory is released before the exit function runs, and the library
// is unloaded last because the factory's code lives in it.
Module::~Module()
{
    if (factory_)
        factory_->release();
    factory_ = nullptr;
    if (entered_) {
        if (void* exitFunction = symbol(module_library::kExitName))
            module_library::callExit(exitFunction);
    }
    // Both shown implementations ignore a null handle, which is what remains when open failed.
    module_library::close(handle_);
}

void* Module::symbol(const char* name) const
{
    return module_library::symbol(handle_, name);
}

// Returns a default FactoryInfo when getFactoryInfo fails. Each fixed-size field is passed to
// fromFixedField together with its size.
FactoryInfo Module::factoryInfo() const
{
    FactoryInfo info;
    // factory_ is dereferenced without a check; it is non-null for any Module returned by load.
    PFactoryInfo raw {};
    if (factory_->getFactoryInfo(&raw) != kResultOk)
        return info;
    info.vendor = fromFixedField(raw.vendor, sizeof raw.vendor);
    info.url = fromFixedField(raw.url, sizeof raw.url);
    info.email = fromFixedField(raw.email, sizeof raw.email);
    info.flags = raw.flags;
    return info;
}

// Falls back per index: if getClassInfo2 is unavailable or fails, getClassInfo is tried. If that
// also fails, the class is skipped, so the result can be shorter than countClasses. hasInfo2 tells
// which of the extra fields were filled.
std::vector<ClassInfo> Module::classes() const
{
    std::vector<ClassInfo> result;
    // Null when the factory does not implement IPluginFactory2.
    FUnknownPtr<IPluginFactory2> factory2(factory_);
    const int32 count = factory_->countClasses();
    for (int32 i = 0; i < count; ++i) {
        ClassInfo info;
        PClassInfo2 raw2 {};
        if (factory2 && factory2->getClassInfo2(i, &raw2) == kResultOk) {
            std::memcpy(info.cid, raw2.cid, sizeof(TUID));
            info.cardinality = raw2.cardinality;
            info.category = fromFixedField(raw2.category, sizeof raw2.category);
            info.name = fromFixedField(raw2.name, sizeof raw2.name);
            info.hasInfo2 = true;
            info.classFlags = raw2.classFlags;
            info.subCategories = fromFixedField(raw2.subCategories, sizeof raw2.subCategories);
            info.vendor = fromFixedField(raw2.vendor, sizeof raw2.vendor);
            info.version = fromFixedField(raw2.version, sizeof raw2.version);
            info.sdkVersion = fromFixedField(raw2.sdkVersion, sizeof raw2.sdkVersion);
        } else {
            PClassInfo raw {};
            if (factory_->getClassInfo(i, &raw) != kResultOk)
                continue;
            std::memcpy(info.cid, raw.cid, sizeof(TUID));
            info.cardinality = raw.cardinality;
            info.category = fromFixedField(raw.category, sizeof raw.category);
            info.name = fromFixedField(raw.name, sizeof raw.name);
        }
        result.push_back(std::move(info));
    }
    return result;
}

Expected<ClassInfo> Module::findClass(const std::string& category) const
{
    // Returns the first class in factory order whose category matches exactly, case included. Each
    // call re-reads every class from the factory.
    for (auto& info : classes()) {
        if (info.category == category)
            return info;
    }
    return Error {"no class of category \"" + category + "\" in " + libraryPath_};
}

} // namespace vst3host
