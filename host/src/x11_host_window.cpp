#include "vst3host/x11_host_window.h"

#include <chrono>
#include <thread>

// Xlib after our own headers: its macros would rename their types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace vst3host {

Expected<std::unique_ptr<X11HostWindow>> X11HostWindow::open(int width, int height, const char* displayName) {
    if (width <= 0 || height <= 0)
        return Error {"the host window needs a positive size"};
    // A server just started, or one busy with other clients, can refuse a
    // connection for a moment: try for a few seconds before giving up.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 40 && !display; ++attempt) {
        display = XOpenDisplay(displayName);
        if (!display)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display)
        return Error {std::string("cannot open X display ") + (displayName ? displayName : "$DISPLAY")};
    std::unique_ptr<X11HostWindow> host(new X11HostWindow);
    host->display_ = display;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = WhitePixel(display, screen);
    host->window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel, &attributes);
    XStoreName(display, host->window_, "vst3host editor");
    XMapWindow(display, host->window_);
    XSync(display, False);
    return host;
}

X11HostWindow::~X11HostWindow() {
    if (!display_)
        return;
    if (window_)
        XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

bool X11HostWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
    return true;
}

int X11HostWindow::childCount() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window_, &root, &parent, &children, &count))
        return -1;
    if (children)
        XFree(children);
    return static_cast<int>(count);
}

} // namespace vst3host
