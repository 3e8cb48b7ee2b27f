/*
 * Implements module_library with the Win32 loader. UTF-8 paths are widened to UTF-16 for
 * LoadLibraryW, and a failed load is reported as "error N" followed by the system's message in
 * parentheses. InitDll takes no argument, so callEntry ignores the handle it is given.
 */
#include "module_library.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace vst3host::module_library {

const char* const kPlatformFolder = "x86_64-win";
const char* const kExtension = ".vst3";
const char* const kEntryName = "InitDll";
const char* const kExitName = "ExitDll";

namespace {

// Paths travel as UTF-8 through the library; Windows wants UTF-16.
std::wstring widened(const std::string& text)
{
    if (text.empty())
        return {};
    // The first call, with a null buffer, returns the number of UTF-16 units needed, and the
    // second fills the buffer. If conversion fails, size is 0 and an empty string results.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string describe(DWORD code)
{
    char* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer, hence the cast of &message and the LocalFree below.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = "error " + std::to_string(code);
    if (length && message) {
        std::string why(message, length);
        // System messages end in CR LF, and these are trimmed so the text sits inside the
        // parentheses.
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' '))
            why.pop_back();
        text += " (" + why + ")";
    }
    if (message)
        LocalFree(message);
    return text;
}

} // namespace

void* open(const std::string& path, std::string& error)
{
    // No "cannot find DLL" message boxes for a host without a window.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryW(widened(path).c_str());
    // The code is read before the error mode is restored, so no later call can replace it.
    const DWORD code = handle ? 0 : GetLastError();
    // Restores the previous mode, so the process-wide setting changes only for the duration of
    // this load.
    SetErrorMode(previousMode);
    if (!handle)
        error = describe(code);
    return reinterpret_cast<void*>(handle);
}

void* symbol(void* handle, const char* name)
{
    if (!handle)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void* handle)
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

bool callEntry(void* entryFunction, void* /*handle*/) { return reinterpret_cast<bool (*)()>(entryFunction)(); }

bool callExit(void* exitFunction) { return reinterpret_cast<bool (*)()>(exitFunction)(); }

} // namespace vst3host::module_library
