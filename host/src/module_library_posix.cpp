/*
 * Implements module_library with dlopen. The library is opened with all symbols bound at once and
 * kept out of the global symbol namespace, and ModuleEntry is given the dlopen handle.
 */
#include "module_library.h"

#include <dlfcn.h>

namespace vst3host::module_library {

#if defined(__aarch64__)
const char* const kPlatformFolder = "aarch64-linux";
#else
const char* const kPlatformFolder = "x86_64-linux";
#endif
const char* const kExtension = ".so";
const char* const kEntryName = "ModuleEntry";
const char* const kExitName = "ModuleExit";

void* open(const std::string& path, std::string& error)
{
    // Clears any stale message so the dlerror read after a failed dlopen describes this call.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "unknown error";
    }
    return handle;
}

void* symbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

void close(void* handle)
{
    if (handle)
        dlclose(handle);
}

// ModuleEntry takes the library handle and returns bool.
bool callEntry(void* entryFunction, void* handle)
{
    return reinterpret_cast<bool (*)(void*)>(entryFunction)(handle);
}

bool callExit(void* exitFunction) { return reinterpret_cast<bool (*)()>(exitFunction)(); }

} // namespace vst3host::module_library
