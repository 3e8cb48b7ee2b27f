// The operating system's half of loading a VST 3 module: where the library
// lies in a bundle, opening it, finding its exports and calling the
// platform's entry and exit functions. module_library_posix.cpp (dlopen,
// ModuleEntry/ModuleExit) and module_library_windows.cpp (LoadLibraryW,
// InitDll/ExitDll) implement it.
#pragma once

#include <string>

namespace vst3host::module_library {

extern const char* const kPlatformFolder; // "x86_64-linux", "x86_64-win"
extern const char* const kExtension;      // of the library inside the bundle: ".so", ".vst3"
extern const char* const kEntryName;      // "ModuleEntry", "InitDll"
extern const char* const kExitName;       // "ModuleExit", "ExitDll"

// The library's handle, or null with a reason in error.
void* open(const std::string& path, std::string& error);
void* symbol(void* handle, const char* name);
void close(void* handle);

// Calls the entry function found under kEntryName (with the library handle
// where the platform passes one) and the exit function under kExitName.
bool callEntry(void* entryFunction, void* handle);
bool callExit(void* exitFunction);

} // namespace vst3host::module_library
