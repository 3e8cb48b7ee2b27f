#pragma once
// The one seam between the view system and a windowing system. A platform
// back end (X11 on Linux) implements IPlatformFrame and createPlatformFrame;
// the editor's CFrame implements IPlatformFrameCallback. Nothing here names
// an X11, cairo or Win32 type.
//
// Coordinates crossing this seam are window pixels (physical pixels, origin
// at the child window's top-left). The frame applies the content scale
// factor on its side.
//
// Threading: everything runs on the host's UI thread, from run-loop
// callbacks or the host's idle calls (Linux) or window procedures (Windows).

#include "../lib/cbuttonstate.h"
#include "../lib/cgeometry.h"
#include "../lib/vstkeycode.h"

#include <memory>

namespace Steinberg {
class IPlugFrame;
}

namespace VSTGUI {

class CDrawContext;

class IPlatformFrameCallback {
public:
    // Paint: the back end makes a draw context for its back buffer (e.g.
    // CairoDrawContext over a cairo image) and hands it over with one
    // window-pixel rectangle that needs repainting, once per rectangle of
    // its dirty list; what is drawn outside that rectangle may be lost.
    virtual void platformDrawRect(CDrawContext& context, const CRect& updateRect) = 0;

    // Mouse, in window pixels. buttons carries the pressed button
    // (kLButton, kMButton, kRButton) and the modifiers (kShift, kControl,
    // kAlt) at the time of the event; moves carry the buttons held.
    // The back end grabs nothing itself: after a press answered
    // kMouseEventHandled it should keep delivering moves and the release to
    // this callback even when the pointer leaves the window (an X11 pointer
    // grab is implicit on a button press).
    virtual CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons) = 0;
    virtual CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons) = 0;
    virtual CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons) = 0;
    // Wheel: distance in notches, positive away from the user (X11 button 4).
    virtual bool platformOnMouseWheel(CPoint where, float distance, const CButtonState& buttons) = 0;
    // A drag ends without a release (grab broken, window unmapped, focus lost).
    virtual void platformOnMouseCancel() = 0;

    // Keys typed into our own window, which gets them only while it holds
    // the keyboard focus (see IPlatformFrame::setKeyboardFocus); hosts hand
    // the other keys over through IPlugView. Answers whether the key was used.
    virtual bool platformOnKeyDown(VstKeyCode& key) = 0;
    virtual bool platformOnKeyUp(VstKeyCode& key) = 0;
    // The window lost the keyboard focus it had taken (the user went
    // elsewhere); it will not get it back by itself.
    virtual void platformOnKeyboardFocusLost() = 0;

    // Called every kPlatformTimerIntervalMs while a repaint is pending or
    // the callback asked for it (IPlatformFrame::setTimerNeeded): the
    // editor runs its animations here and calls invalidRect for what
    // changed. An idle editor is not woken at all.
    virtual void platformOnTimer() = 0;

protected:
    ~IPlatformFrameCallback() = default;
};

inline constexpr int kPlatformTimerIntervalMs = 16;

class IPlatformFrame {
public:
    // Destroying the platform frame undoes everything it registered (child
    // window, event handler and timer on the host's run loop) and never
    // calls the callback again.
    virtual ~IPlatformFrame() = default;

    // Marks a window-pixel rectangle for repainting. Repaints are done
    // later (not from within this call) through platformDrawRect, one call
    // per rectangle of a dirty list in which only overlapping or nearly
    // touching rectangles merge (CDirtyRegion).
    virtual void invalidRect(const CRect& rect) = 0;
    // The child window's new size in window pixels (origin 0, 0).
    virtual void setSize(const CRect& size) = 0;
    // Whether the callback needs platformOnTimer calls even when nothing is
    // to be painted (its views run timers: a lamp's hold, a ramp, the end
    // of a wheel gesture).
    virtual void setTimerNeeded(bool needed) = 0;
    // Takes the keyboard focus for the window (a text field opened: keys
    // then arrive through platformOnKeyDown), or gives it back to where it
    // was (the field closed). Outside these the window takes no keys, so
    // the host keeps its shortcuts.
    virtual void setKeyboardFocus(bool focus) = 0;
    // The child window: its X11 window id (cast to void*) or its HWND.
    virtual void* getPlatformRepresentation() const = 0;
    // For a frame driven by PlatformFrameDriver::HostIdle: handles what the
    // window received and runs the timer steps that fell due since the last
    // call, painting what they dirtied. Other frames do nothing here.
    virtual void idle() {}
};

// Who services the window on Linux. Windows frames run on their window's
// own messages and timer either way.
enum class PlatformFrameDriver {
    // The host's Steinberg::Linux::IRunLoop, looked up from the plug frame
    // (a VST 3 host): an event handler on the connection and a timer.
    HostRunLoop,
    // The host's idle callback calls IPlatformFrame::idle() regularly (an
    // LV2 UI's idle interface); no run loop is needed.
    HostIdle,
};

// What the editor passes when it opens a platform frame.
struct PlatformFrameConfig {
    // The host's window handle given to IPlugView::attached: an X11 Window
    // id (XID cast to void*) on Linux, an HWND on Windows.
    void* parent {nullptr};
    // The host's IPlugFrame (never null when called by the editor). On Linux
    // with the HostRunLoop driver the back end looks up
    // Steinberg::Linux::IRunLoop from it for its event handler and timer; it
    // holds a reference only as long as it lives.
    Steinberg::IPlugFrame* plugFrame {nullptr};
    PlatformFrameDriver driver {PlatformFrameDriver::HostRunLoop};
    // Initial window size in window pixels.
    CRect size;
};

// Implemented once per platform (ui/platform/linux/x11platformframe.cpp on
// Linux). Opens a child window in config.parent, maps it and paints it once
// right away (through callback.platformDrawRect). Returns null, having left
// nothing behind, when that cannot be done (no run loop for the HostRunLoop
// driver, no display, bad parent). callback outlives the returned object.
std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback& callback,
                                                    const PlatformFrameConfig& config);

} // namespace VSTGUI
