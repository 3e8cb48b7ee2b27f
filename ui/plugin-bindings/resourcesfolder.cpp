/*
 * Resolves the folder the editor loads its UI description and bitmaps from. A folder set through
 * setResourcesFolder wins; otherwise the folder is derived from the module's own file. That lookup
 * is registered as a module initializer and is retried on first use while it is still empty. On
 * Windows the file name comes from the kept instance handle, or from the module holding this code,
 * converted to UTF-8 with forward slashes; elsewhere dladdr names it. resourcesFolderForModule
 * then maps that path to the bundle's Contents/Resources folder.
 */
#include "resourcesfolder.h"

#include "sdk/moduleentry.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace VSTGUI {

namespace {
// Function-local statics are built on first call, so they exist even when findAtEntry's
// initializer runs before other statics of this file.
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}
std::string& moduleFolder() {
    static std::string folder;
    return folder;
}

// Directory part of a slash-separated path: "a/b/c.so" gives "a/b", "/x" gives "/", and a bare "x"
// gives ".".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

#if defined(_WIN32)
// The module's file as UTF-8 with forward slashes (Windows takes both).
std::string moduleFilePath() {
    // The instance handle DllMain kept; before InitDll, the module that
    // holds this function.
    auto module = static_cast<HMODULE>(Steinberg::getModuleHandle());
    // With no kept handle, asks for the module whose code contains moduleFilePath's own address,
    // without raising its reference count.
    if (!module &&
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleFilePath), &module))
        return {};
    std::wstring wide(MAX_PATH, L'\0');
    // A result equal to the buffer size means the name was cut, so the buffer doubles from
    // MAX_PATH and the call repeats; once the buffer has reached 32768 units the lookup gives up.
    while (true) {
        const DWORD length = GetModuleFileNameW(module, wide.data(), static_cast<DWORD>(wide.size()));
        if (length == 0)
            return {};
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        if (wide.size() >= 32768)
            return {};
        wide.resize(wide.size() * 2);
    }
    // The first call only measures the UTF-8 size and the second fills it; the length passed
    // excludes any terminator, so none lands in the string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string path(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), path.data(), bytes, nullptr, nullptr);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

void findModuleFolder() {
    const std::string path = moduleFilePath();
    if (!path.empty())
        moduleFolder() = resourcesFolderForModule(path);
}
#else
void findModuleFolder() {
    Dl_info info {};
    // Any function of this module names the module's file.
    if (dladdr(reinterpret_cast<const void*>(&findModuleFolder), &info) && info.dli_fname)
        moduleFolder() = resourcesFolderForModule(info.dli_fname);
}
#endif

// Runs findModuleFolder when the module is entered, so the folder is usually known before the
// first editor asks.
const Steinberg::ModuleInitializer findAtEntry(findModuleFolder);
} // namespace

// Example: "/p/X.vst3/Contents/x86_64-linux/X.so" gives platform folder
// ".../Contents/x86_64-linux" and parent "/p/X.vst3/Contents", whose name matches, so the result
// is "/p/X.vst3/Contents/Resources"; "/usr/lib/X.so" gives "/usr/lib".
std::string resourcesFolderForModule(const std::string& modulePath) {
    const std::string platformFolder = parentOf(modulePath);
    const std::string contents = parentOf(platformFolder);
    if (nameOf(contents) == "Contents")
        return contents + "/Resources";
    return platformFolder;
}

// An empty module folder triggers a new lookup on every call, so a failed lookup is retried rather
// than kept.
std::string getResourcesFolder() {
    if (!overrideFolder().empty())
        return overrideFolder();
    if (moduleFolder().empty())
        findModuleFolder();
    return moduleFolder();
}

void setResourcesFolder(const std::string& path) { overrideFolder() = path; }

} // namespace VSTGUI
