/*
 * Gives a plug-in editor an X11 top-level window to embed into, and passes that window's key
 * events on to the view. open connects with retries, creates and maps a white window that selects
 * only key presses and releases, and syncs so the window exists on the server before its id is
 * used; the destructor destroys the window and closes the connection. forwardKeys drains the event
 * queue and translates keys that have a VST 3 code or printable Latin-1 text.
 */
#include "vst3host/x11_host_window.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <thread>

// Xlib after our own headers: its macros would rename their types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace vst3host {

Expected<std::unique_ptr<X11HostWindow>> X11HostWindow::open(int width, int height, const char* displayName) {
    if (width <= 0 || height <= 0)
        return Error {"the host window needs a positive size"};
    // A server just started, or one busy with other clients, can refuse a
    // connection for a moment: try for a few seconds before giving up.
    Display* display = nullptr;
    // Forty attempts 100 ms apart allow about four seconds.
    for (int attempt = 0; attempt < 40 && !display; ++attempt) {
        display = XOpenDisplay(displayName);
        if (!display)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display)
        return Error {std::string("cannot open X display ") + (displayName ? displayName : "$DISPLAY")};
    // display_ is set at once, so the destructor closes the connection whatever happens next.
    std::unique_ptr<X11HostWindow> host(new X11HostWindow);
    host->display_ = display;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = WhitePixel(display, screen);
    host->window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel, &attributes);
    XStoreName(display, host->window_, "vst3host editor");
    XSelectInput(display, host->window_, KeyPressMask | KeyReleaseMask);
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
    // XSync waits until the server has handled the resize before returning true.
    XSync(display_, False);
    return true;
}

// Returns the number of direct children, or -1 if the query fails; only the count is needed, so
// the list is freed at once.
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

namespace vst3host {

namespace {

// The VST 3 virtual key codes (Steinberg's VirtualKeyCodes) of the keys
// that type nothing; 0 for the others.
Steinberg::int16 vst3KeyCode(KeySym symbol) {
    // Keys not listed here, letters among them, return 0 and reach the view through their text
    // alone.
    switch (symbol) {
    case XK_BackSpace: return 1;
    case XK_Tab: return 2;
    case XK_Return: return 4;
    case XK_Escape: return 6;
    case XK_space: return 7;
    case XK_End: return 9;
    case XK_Home: return 10;
    case XK_Left: return 11;
    case XK_Up: return 12;
    case XK_Right: return 13;
    case XK_Down: return 14;
    case XK_Prior: return 15;
    case XK_Next: return 16;
    case XK_KP_Enter: return 19;
    case XK_Insert: return 21;
    case XK_Delete: return 22;
    default: return 0;
    }
}

// Steinberg's KeyModifier bits.
Steinberg::int16 vst3Modifiers(unsigned int state) {
    // Shift sets bit 0, Mod1 bit 1 and Control bit 2; other masks, such as lock states, are
    // dropped.
    Steinberg::int16 modifiers = 0;
    if (state & ShiftMask)
        modifiers |= 1 << 0;
    if (state & Mod1Mask)
        modifiers |= 1 << 1;
    if (state & ControlMask)
        modifiers |= 1 << 2;
    return modifiers;
}

} // namespace

int X11HostWindow::forwardKeys(Steinberg::IPlugView* view) {
    int used = 0;
    // The loop runs only while events are queued, so it never blocks; non-key events, and every
    // event when view is null, are consumed and discarded.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if ((event.type != KeyPress && event.type != KeyRelease) || !view)
            continue;
        char text[8] = {};
        KeySym symbol = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof text, &symbol, nullptr);
        const Steinberg::int16 keyCode = vst3KeyCode(symbol);
        // Latin-1 text, as XLookupString gives it.
        const Steinberg::char16 character =
            length == 1 && static_cast<unsigned char>(text[0]) >= 0x20 ? static_cast<unsigned char>(text[0]) : 0;
        if (!keyCode && !character)
            continue;
        const Steinberg::int16 modifiers = vst3Modifiers(event.xkey.state);
        if (event.type == KeyPress)
            used += view->onKeyDown(character, keyCode, modifiers) == Steinberg::kResultTrue ? 1 : 0;
        else
            view->onKeyUp(character, keyCode, modifiers);
    }
    // Counts only the key-downs the view accepted; key-ups are never counted.
    return used;
}

} // namespace vst3host
