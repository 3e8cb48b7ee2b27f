// A top-level X11 window that a host embeds a plug-in's editor in, on the
// host's own Xlib connection. No Xlib header is included here: Xlib's
// macros (Status, None, Bool) would collide with names around it.
#pragma once

#include "vst3host/expected.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace Steinberg {
class IPlugView;
}

namespace vst3host {

class X11HostWindow {
public:
    // displayName null: the DISPLAY environment variable.
    static Expected<std::unique_ptr<X11HostWindow>> open(int width, int height, const char* displayName = nullptr);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    _XDisplay* display() const { return display_; }
    unsigned long window() const { return window_; }
    // What IPlugView::attached takes for "X11EmbedWindowID".
    void* parentHandle() const { return reinterpret_cast<void*>(window_); }

    bool resize(int width, int height);
    // Windows the plug-in created inside this one.
    int childCount() const;

    // Keys typed into this window (when it has the keyboard focus and the
    // window under the pointer does not take them) are handed to view
    // through IPlugView::onKeyDown and onKeyUp, as hosts pass keys on to a
    // plug-in's editor. Reads what has arrived without waiting; returns how
    // many key presses the view used.
    int forwardKeys(Steinberg::IPlugView* view);

private:
    X11HostWindow() = default;
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace vst3host
