// A top-level Win32 window that a host embeds a plug-in's editor in
// ("HWND"), its client area the editor's size. The window belongs to the
// thread that opened it; that thread's message loop serves it and the
// editor's own window. No windows.h here: handles are passed as void*.
#pragma once

#include "vst3host/expected.h"

#include <memory>

namespace vst3host {

class Win32HostWindow {
public:
    static Expected<std::unique_ptr<Win32HostWindow>> open(int width, int height);
    ~Win32HostWindow();
    Win32HostWindow(const Win32HostWindow&) = delete;
    Win32HostWindow& operator=(const Win32HostWindow&) = delete;

    // What IPlugView::attached takes for "HWND".
    void* parentHandle() const { return window_; }
    // The window the plug-in created inside this one, or null.
    void* child() const;
    bool resize(int width, int height);

private:
    Win32HostWindow() = default;
    void* window_ = nullptr;
};

} // namespace vst3host
