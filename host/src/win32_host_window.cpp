/*
 * Opens a visible, borderless top-level window on Windows for a plug-in editor, with a client area
 * of exactly the requested size, and destroys it with the object. child returns the first child
 * window, which is the view a plug-in attached, and resize changes the size without moving,
 * reordering or activating the window.
 */
#include "vst3host/win32_host_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vst3host {

namespace {
constexpr const wchar_t* kClassName = L"Vst3HostEditorWindow";
}

Expected<std::unique_ptr<Win32HostWindow>> Win32HostWindow::open(int width, int height) {
    if (width <= 0 || height <= 0)
        return Error {"the host window needs a positive size"};
    WNDCLASSW windowClass {};
    // The host handles no messages of its own, so every message takes the default behaviour.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // The result is ignored: registration fails once the class exists, and CreateWindowExW below
    // reports any real failure.
    RegisterClassW(&windowClass); // a second window finds it registered
    // A borderless window: its client area is exactly width x height.
    HWND window = CreateWindowExW(0, kClassName, L"vst3host editor", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return Error {"cannot create the host window (error " + std::to_string(GetLastError()) + ")"};
    // window_ is set only after creation has succeeded, so the destructor only destroys a real
    // window.
    std::unique_ptr<Win32HostWindow> host(new Win32HostWindow);
    host->window_ = window;
    return host;
}

Win32HostWindow::~Win32HostWindow() {
    if (window_)
        DestroyWindow(static_cast<HWND>(window_));
}

// This is null while no view is attached.
void* Win32HostWindow::child() const { return GetWindow(static_cast<HWND>(window_), GW_CHILD); }

bool Win32HostWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    return SetWindowPos(static_cast<HWND>(window_), nullptr, 0, 0, width, height,
                        SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE) != FALSE;
}

} // namespace vst3host
