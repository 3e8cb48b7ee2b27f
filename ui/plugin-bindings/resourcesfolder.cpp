#include "resourcesfolder.h"

#include "sdk/moduleentry.h"

#include <dlfcn.h>

namespace VSTGUI {

namespace {
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}
std::string& moduleFolder() {
    static std::string folder;
    return folder;
}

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

void findModuleFolder() {
    Dl_info info {};
    // Any function of this module names the module's file.
    if (dladdr(reinterpret_cast<const void*>(&findModuleFolder), &info) && info.dli_fname)
        moduleFolder() = resourcesFolderForModule(info.dli_fname);
}

const Steinberg::ModuleInitializer findAtEntry(findModuleFolder);
} // namespace

std::string resourcesFolderForModule(const std::string& modulePath) {
    const std::string platformFolder = parentOf(modulePath);
    const std::string contents = parentOf(platformFolder);
    if (nameOf(contents) == "Contents")
        return contents + "/Resources";
    return platformFolder;
}

std::string getResourcesFolder() {
    if (!overrideFolder().empty())
        return overrideFolder();
    if (moduleFolder().empty())
        findModuleFolder();
    return moduleFolder();
}

void setResourcesFolder(const std::string& path) { overrideFolder() = path; }

} // namespace VSTGUI
