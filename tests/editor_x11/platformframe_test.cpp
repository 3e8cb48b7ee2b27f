// The X11 platform frame on its own, with a small recording callback in
// place of the editor: the window it opens, how it paints, what it makes of
// the mouse and the keys, when it takes and gives back the keyboard focus,
// that its timer runs only while there is work, and that it leaves nothing
// behind.
#include "xvfb_server.h"
#include "../support/waitfor.h"

#include "ui/lib/cdrawcontext.h"
#include "ui/platform/iplatformframe.h"
#include "vst3host/plug_frame.h"
#include "vst3host/run_loop.h"
#include "vst3host/x11_host_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// Xlib last: its macros (Status, None, Bool) would rename names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "../support/x11windows.h"
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

using namespace VSTGUI;
using namespace std::chrono_literals;

namespace qz::testing {
namespace {

// The host window's size, which is also the size every frame opens at.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// One recorded mouse callback. distance is set only for Wheel; a Cancel carries an empty point and
// no buttons.
struct MouseEvent {
    enum Kind { Down, Moved, Up, Wheel, Cancel } kind;
    CPoint where;
    uint32_t buttons;
    float distance;
};

// Records every frame callback in order, and returns handled or true from each, so the frame
// treats all input as consumed.
class RecordingCallback final : public IPlatformFrameCallback {
public:
    // Each paint fills its update rectangle with fill, so a painted area reads as something other
    // than the window's white background.
    void platformDrawRect(CDrawContext& context, const CRect& updateRect) override {
        draws.push_back(updateRect);
        context.setFillColor(fill);
        context.drawRect(updateRect, kDrawFilled);
    }
    CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons) override {
        mouse.push_back({MouseEvent::Down, where, buttons.getButtonState(), 0});
        return kMouseEventHandled;
    }
    CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons) override {
        mouse.push_back({MouseEvent::Moved, where, buttons.getButtonState(), 0});
        return kMouseEventHandled;
    }
    CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons) override {
        mouse.push_back({MouseEvent::Up, where, buttons.getButtonState(), 0});
        return kMouseEventHandled;
    }
    bool platformOnMouseWheel(CPoint where, float distance, const CButtonState& buttons) override {
        mouse.push_back({MouseEvent::Wheel, where, buttons.getButtonState(), distance});
        return true;
    }
    void platformOnMouseCancel() override { mouse.push_back({MouseEvent::Cancel, {}, 0, 0}); }
    bool platformOnKeyDown(VstKeyCode& key) override {
        keysDown.push_back(key);
        return true;
    }
    bool platformOnKeyUp(VstKeyCode& key) override {
        keysUp.push_back(key);
        return true;
    }
    void platformOnKeyboardFocusLost() override { ++focusLost; }
    void platformOnTimer() override { ++ticks; }

    // The newest event of the kind, found by searching from the end; nullptr if none was recorded.
    const MouseEvent* last(MouseEvent::Kind kind) const {
        for (auto it = mouse.rbegin(); it != mouse.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    CColor fill {200, 40, 40};
    std::vector<CRect> draws;
    std::vector<MouseEvent> mouse;
    std::vector<VstKeyCode> keysDown;
    std::vector<VstKeyCode> keysUp;
    int focusLost = 0;
    int ticks = 0;
};

// Each test has its own Xvfb display and a host window of kWidth by kHeight; frames are created by
// the test through open().
class X11PlatformFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        xvfb = XvfbServer::start(why);
        if (!xvfb)
            GTEST_SKIP() << why;
        ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);
        auto window = vst3host::X11HostWindow::open(kWidth, kHeight, xvfb->displayName().c_str());
        ASSERT_TRUE(window) << window.error();
        host = std::move(window.value());
        display = host->display();
    }

    // Builds a frame on the given plug frame and parent. createPlatformFrame() returns nullptr
    // when it refuses, which the refusal tests rely on.
    std::unique_ptr<IPlatformFrame> open(Steinberg::IPlugFrame* plugFrame, void* parent) {
        PlatformFrameConfig config;
        config.parent = parent;
        config.plugFrame = plugFrame;
        config.size = CRect(0, 0, kWidth, kHeight);
        return createPlatformFrame(callback, config);
    }
    // The usual case: the fixture's plug frame, whose run loop the frame registers on, and the
    // host window as parent.
    std::unique_ptr<IPlatformFrame> open() { return open(&frame, host->parentHandle()); }

    Window child() const { return firstChildWindow(display, host->window()); }
    // Reads one pixel of the host window through a 1×1 image; a failed read gives 0.
    unsigned long pixel(int x, int y) const {
        XImage* image = XGetImage(display, host->window(), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = image ? XGetPixel(image, 0, 0) : 0;
        if (image)
            XDestroyImage(image);
        return value;
    }
    // Because the host window sits at the root's origin and the child at the host's, screen, host
    // and child coordinates coincide, and the expected event points below use them unchanged.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime); // host window sits at 0, 0
        XSync(display, False);
    }
    void button(unsigned number, bool press) {
        XTestFakeButtonEvent(display, number, press ? True : False, CurrentTime);
        XSync(display, False);
    }
    void key(KeySym symbol, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), press ? True : False, CurrentTime);
        XSync(display, False);
    }
    // Turns the run loop until at least count mouse events are recorded, for up to 15 seconds.
    bool pumpUntilMouse(size_t count) {
        return runLoop.runUntil([&] { return callback.mouse.size() >= count; }, 15000ms);
    }
    // Reads which window currently holds the X input focus.
    Window focusWindow() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    void typeKey(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }

    // Destroyed in reverse order: callback last, so a frame still alive in a test body never calls
    // into a destroyed callback.
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<vst3host::X11HostWindow> host;
    Display* display = nullptr;
    vst3host::RunLoop runLoop;
    // Built after runLoop, whose address it takes.
    vst3host::PlugFrame frame {&runLoop};
    RecordingCallback callback;
};

TEST_F(X11PlatformFrame, OpensAMappedXEmbedChildAndPaintsItAtOnce) {
    // A frame's open paints at once and maps its child window, without waiting for a run-loop
    // turn.
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    const Window window = child();
    ASSERT_NE(window, 0u);

    // _XEMBED_INFO is read as two 32-bit items, which Xlib returns as longs: a version of 0, and a
    // flags word whose lowest bit is checked.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    ASSERT_EQ(XGetWindowProperty(display, window, info, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                                 &data),
              Success);
    ASSERT_EQ(count, 2u);
    const auto* words = reinterpret_cast<const long*>(data);
    EXPECT_EQ(words[0], 0) << "XEmbed version";
    EXPECT_EQ(words[1] & 1, 1) << "XEMBED_MAPPED";
    XFree(data);

    // The child has the size the frame was opened with and is viewable on screen.
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);

    // Exactly one paint, covering the whole window, happened inside createPlatformFrame().
    ASSERT_EQ(callback.draws.size(), 1u) << "painted while opening";
    EXPECT_EQ(callback.draws[0], CRect(0, 0, kWidth, kHeight));
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    // Polled, since the paint reaches the server's picture asynchronously.
    EXPECT_TRUE(waitFor([&] { return pixel(kWidth / 2, kHeight / 2) != white; }));
}

TEST_F(X11PlatformFrame, InvalidRectsPaintLaterEachAreaOnItsOwn) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    // Drops the paint made while opening, so only the invalid rectangles below are counted.
    callback.draws.clear();
    // Traced merging: (10,10,20,20) and (15,15,30,25) overlap to (10,10,30,25); (31,10,34,12) lies
    // one pixel from its right edge, giving (10,10,34,25). (50.5,30,60,40.2) is widened to whole
    // pixels, (50,30,60,41). (-5,300,5,400) is below the 200-pixel window and is dropped.
    platform->invalidRect(CRect(10, 10, 20, 20));
    platform->invalidRect(CRect(50.5, 30, 60, 40.2));
    platform->invalidRect(CRect(15, 15, 30, 25));  // overlaps the first: merges
    platform->invalidRect(CRect(31, 10, 34, 12));  // a pixel from it: merges too
    platform->invalidRect(CRect(-5, 300, 5, 400)); // wholly outside: ignored
    EXPECT_TRUE(callback.draws.empty()) << "nothing paints from within invalidRect";
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.draws.size() >= 2; }, 15000ms));
    std::vector<CRect> draws = callback.draws;
    // The two areas may be painted in either order, so they are sorted by left edge before
    // comparing.
    std::sort(draws.begin(), draws.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], CRect(10, 10, 34, 25));
    EXPECT_EQ(draws[1], CRect(50, 30, 60, 41));
    const int ticks = callback.ticks;
    // Three further ticks with nothing invalid must paint nothing.
    runLoop.runUntil([&] { return callback.ticks >= ticks + 3; }, 15000ms);
    EXPECT_EQ(callback.draws.size(), 2u) << "nothing dirty, nothing painted";
}

TEST_F(X11PlatformFrame, TheTimerRunsOnlyWhileThereIsWork) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    // Opening asks for a tick; with nothing to do the timer stops soon.
    EXPECT_EQ(runLoop.timerCount(), 1u);
    // Polls until the frame itself unregisters its timer with nothing to do.
    ASSERT_TRUE(runLoop.runUntil([&] { return runLoop.timerCount() == 0; }, 15000ms));
    const int idleTicks = callback.ticks;
    // With the timer gone the callback gets no ticks, so an idle frame costs the host nothing.
    runLoop.runFor(100ms);
    EXPECT_EQ(callback.ticks, idleTicks) << "an idle frame is not woken";

    // A repaint starts it, and it paints on the next tick.
    callback.draws.clear();
    platform->invalidRect(CRect(0, 0, 10, 10));
    // invalidRect() registers the timer at once, without waiting for a run-loop turn.
    EXPECT_EQ(runLoop.timerCount(), 1u);
    ASSERT_TRUE(runLoop.runUntil([&] { return !callback.draws.empty(); }, 15000ms));
    ASSERT_TRUE(runLoop.runUntil([&] { return runLoop.timerCount() == 0; }, 15000ms));

    // The callback's own timers keep it going as long as they ask.
    platform->setTimerNeeded(true);
    EXPECT_EQ(runLoop.timerCount(), 1u);
    const int ticks = callback.ticks;
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.ticks >= ticks + 40; }, 15000ms));
    EXPECT_EQ(runLoop.timerCount(), 1u);
    platform->setTimerNeeded(false);
    // After setTimerNeeded(false) the timer unregisters once nothing else is left to do.
    EXPECT_TRUE(runLoop.runUntil([&] { return runLoop.timerCount() == 0; }, 15000ms));
}

TEST_F(X11PlatformFrame, KeysReachTheCallbackOnlyWhileItHoldsTheKeyboardFocus) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    // The host holds the focus and the pointer rests over the child, so an 'a' typed now is the
    // host's, not the frame's.
    moveTo(kWidth / 2, kHeight / 2); // over the child: keys go there if it wants them
    typeKey(XK_a);
    runLoop.runFor(60ms);
    EXPECT_TRUE(callback.keysDown.empty()) << "keys stay the host's";

    // Asking for the keyboard focus moves the X input focus to the child window; this is polled
    // because the change is asynchronous.
    platform->setKeyboardFocus(true);
    ASSERT_TRUE(runLoop.runUntil([&] { return focusWindow() == child(); }, 15000ms));
    struct Row {
        KeySym symbol;
        bool shift;
        VstKeyCode expected;
    };
    // Each row gives a keysym, whether Shift is held, and the VstKeyCode expected: printable keys
    // give a character, named keys a virtual code, Space gives both, and Shift appears as
    // MODIFIER_SHIFT and changes 'a' to 'A'.
    const Row rows[] = {
        {XK_minus, false, {'-', 0, 0}},
        {XK_1, false, {'1', 0, 0}},
        {XK_a, true, {'A', 0, MODIFIER_SHIFT}},
        {XK_Return, false, {0, VKEY_RETURN, 0}},
        {XK_Escape, false, {0, VKEY_ESCAPE, 0}},
        {XK_BackSpace, false, {0, VKEY_BACK, 0}},
        {XK_Up, true, {0, VKEY_UP, MODIFIER_SHIFT}},
        {XK_Page_Down, false, {0, VKEY_PAGEDOWN, 0}},
        {XK_space, false, {' ', VKEY_SPACE, 0}},
    };
    for (const Row& row : rows) {
        callback.keysDown.clear();
        callback.keysUp.clear();
        if (row.shift)
            key(XK_Shift_L, true);
        typeKey(row.symbol);
        if (row.shift)
            key(XK_Shift_L, false);
        if (row.expected == VstKeyCode {}) {
            runLoop.runFor(40ms);
            EXPECT_TRUE(callback.keysDown.empty()) << XKeysymToString(row.symbol);
            continue;
        }
        // Waiting for the key-up means both events of the press have been handled before the
        // key-down is checked.
        ASSERT_TRUE(runLoop.runUntil([&] { return !callback.keysUp.empty(); }, 15000ms)) << XKeysymToString(row.symbol);
        ASSERT_FALSE(callback.keysDown.empty());
        const VstKeyCode& got = callback.keysDown.back();
        EXPECT_EQ(got.character, row.expected.character) << XKeysymToString(row.symbol);
        EXPECT_EQ(got.virt, row.expected.virt) << XKeysymToString(row.symbol);
        EXPECT_EQ(got.modifier, row.expected.modifier) << XKeysymToString(row.symbol);
    }

    // Given back: the host's window has the focus again and keys stay there.
    platform->setKeyboardFocus(false);
    XSync(display, False);
    EXPECT_TRUE(runLoop.runUntil([&] { return focusWindow() == host->window(); }, 15000ms));
    callback.keysDown.clear();
    typeKey(XK_b);
    runLoop.runFor(60ms);
    EXPECT_TRUE(callback.keysDown.empty());
    // Giving the focus up of its own accord is not reported as a loss.
    EXPECT_EQ(callback.focusLost, 0);
}

TEST_F(X11PlatformFrame, FocusTakenAwayIsReportedAndNotTakenBack) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    XSync(display, False);
    platform->setKeyboardFocus(true);
    ASSERT_TRUE(runLoop.runUntil([&] { return focusWindow() == child(); }, 15000ms));
    // The user clicks into the host: its window takes the focus.
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.focusLost == 1; }, 15000ms));
    // Releasing a focus the frame no longer has neither moves the X focus nor reports a second
    // loss.
    platform->setKeyboardFocus(false);
    XSync(display, False);
    runLoop.runFor(40ms);
    EXPECT_EQ(focusWindow(), host->window());
    EXPECT_EQ(callback.focusLost, 1);
}

TEST_F(X11PlatformFrame, UnderAnXEmbedEmbedderTheFocusIsRequestedFromIt) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    // The host says it embeds us (XEMBED_EMBEDDED_NOTIFY, embedder = its window).
    XEvent notify {};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = child();
    notify.xclient.message_type = xembed;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = 0;
    notify.xclient.data.l[3] = static_cast<long>(host->window());
    XSendEvent(display, child(), False, NoEventMask, &notify);
    XSync(display, False);
    runLoop.runFor(60ms);

    // Under an embedder, asking for the focus sends the embedder a client message and leaves the X
    // focus where it is. By the same delivery rule, that message reaches this connection, which
    // owns the host window, where XCheckTypedWindowEvent picks it up.
    platform->setKeyboardFocus(true);
    XEvent request {};
    ASSERT_TRUE(runLoop.runUntil(
        [&] { return XCheckTypedWindowEvent(display, host->window(), ClientMessage, &request) == True; }, 15000ms));
    EXPECT_EQ(request.xclient.message_type, xembed);
    EXPECT_EQ(request.xclient.data.l[1], 3) << "XEMBED_REQUEST_FOCUS";
    EXPECT_EQ(focusWindow(), host->window()) << "the embedder decides, not us";

    // The embedder forwards keys; XEMBED_FOCUS_OUT ends the field's focus.
    XEvent out = notify;
    out.xclient.data.l[1] = 5;
    XSendEvent(display, child(), False, NoEventMask, &out);
    XSync(display, False);
    EXPECT_TRUE(runLoop.runUntil([&] { return callback.focusLost == 1; }, 15000ms));
}

TEST_F(X11PlatformFrame, ExposeIsAnsweredFromTheBackBufferWithoutRepainting) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    // The first paint is allowed to settle, so any draws after the clear would come from the
    // Expose alone.
    runLoop.runFor(40ms);
    callback.draws.clear();
    // A zero width and height clear to the window's edges, so the Expose covers the whole child.
    XClearArea(display, child(), 0, 0, 0, 0, True); // asks for an Expose of the whole window
    XSync(display, False);
    runLoop.runFor(60ms);
    EXPECT_TRUE(callback.draws.empty());
}

TEST_F(X11PlatformFrame, MouseButtonsWheelAndModifiersReachTheCallback) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    // The press is made with Shift down; Shift is released before the move, so the drag's Moved
    // event carries the button without it.
    moveTo(40, 50);
    key(XK_Shift_L, true);
    button(1, true);
    ASSERT_TRUE(pumpUntilMouse(1));
    key(XK_Shift_L, false);
    moveTo(45, 60);
    button(1, false);
    runLoop.runUntil([&] { return callback.last(MouseEvent::Up) != nullptr; }, 15000ms);

    const MouseEvent* down = callback.last(MouseEvent::Down);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->where, CPoint(40, 50));
    EXPECT_EQ(down->buttons, uint32_t {kLButton | kShift});
    const MouseEvent* moved = callback.last(MouseEvent::Moved);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->where, CPoint(45, 60));
    EXPECT_EQ(moved->buttons, uint32_t {kLButton});
    const MouseEvent* up = callback.last(MouseEvent::Up);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->buttons & kLButton, uint32_t {kLButton});

    // Each row gives a modifier held around one press and release (0 for none), the X button, the
    // event kind expected, its button and modifier bits, and the wheel distance. Buttons 4 and 5
    // come through as wheel steps of +1 and -1.
    struct Row {
        KeySym modifier;
        unsigned button;
        MouseEvent::Kind kind;
        uint32_t buttons;
        float distance;
    };
    const Row rows[] = {
        {XK_Control_L, 3, MouseEvent::Down, kRButton | kControl, 0},
        {XK_Alt_L, 1, MouseEvent::Down, kLButton | kAlt, 0},
        {0, 2, MouseEvent::Down, kMButton, 0},
        {0, 4, MouseEvent::Wheel, 0, 1.0f},
        {XK_Shift_L, 5, MouseEvent::Wheel, kShift, -1.0f},
    };
    for (const Row& row : rows) {
        callback.mouse.clear();
        if (row.modifier)
            key(row.modifier, true);
        button(row.button, true);
        button(row.button, false);
        if (row.modifier)
            key(row.modifier, false);
        ASSERT_TRUE(runLoop.runUntil([&] { return callback.last(row.kind) != nullptr; }, 15000ms)) << row.button;
        // Lets the release arrive too, before the check that no Cancel was recorded.
        runLoop.runFor(20ms);
        const MouseEvent* event = callback.last(row.kind);
        // The double-click bit is masked off, since repeated presses at one spot in quick
        // succession may carry it.
        EXPECT_EQ(event->buttons & ~uint32_t {kDoubleClick}, row.buttons) << "button " << row.button;
        EXPECT_EQ(event->distance, row.distance) << "button " << row.button;
        EXPECT_EQ(callback.last(MouseEvent::Cancel), nullptr);
    }
}

TEST_F(X11PlatformFrame, TwoQuickClicksMakeADoubleClick) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    moveTo(100, 100);
    // Two press-release pairs at one spot with no pause between them.
    for (int i = 0; i < 2; ++i) {
        button(1, true);
        button(1, false);
    }
    std::vector<uint32_t> downs;
    ASSERT_TRUE(runLoop.runUntil(
        [&] {
            // Rebuilt on each turn from the whole log, so it holds the buttons of every Down in
            // order.
            downs.clear();
            for (const MouseEvent& e : callback.mouse)
                if (e.kind == MouseEvent::Down)
                    downs.push_back(e.buttons);
            return downs.size() >= 2;
        },
        15000ms));
    // Only the second press is marked as a double click.
    EXPECT_FALSE(CButtonState(downs[0]).isDoubleClick());
    EXPECT_TRUE(CButtonState(downs[1]).isDoubleClick());
}

TEST_F(X11PlatformFrame, HidingTheWindowDuringADragCancelsIt) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    moveTo(60, 60);
    button(1, true);
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.last(MouseEvent::Down) != nullptr; }, 15000ms));
    // The host hides its window under the held button: the press's grab ends.
    XUnmapWindow(display, host->window());
    XSync(display, False);
    EXPECT_TRUE(runLoop.runUntil([&] { return callback.last(MouseEvent::Cancel) != nullptr; }, 15000ms));
    button(1, false);
    runLoop.runFor(40ms);
    // After the cancel, the release is swallowed and no Up follows.
    EXPECT_EQ(callback.last(MouseEvent::Up), nullptr) << "the cancelled drag hears no release";
}

TEST_F(X11PlatformFrame, AReleaseOutsideTheWindowEndsTheDragNormally) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    moveTo(60, 60);
    button(1, true);
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.last(MouseEvent::Down) != nullptr; }, 15000ms));
    // The pointer leaves both the child and the host window while the button is held.
    moveTo(kWidth + 100, kHeight + 100); // outside the host window too
    button(1, false);
    ASSERT_TRUE(runLoop.runUntil([&] { return callback.last(MouseEvent::Up) != nullptr; }, 15000ms));
    // The release is still delivered to the frame, with coordinates outside it: 420 by 300 against
    // a 320 by 200 window.
    EXPECT_EQ(callback.last(MouseEvent::Up)->where, CPoint(kWidth + 100, kHeight + 100));
    runLoop.runFor(40ms);
    EXPECT_EQ(callback.last(MouseEvent::Cancel), nullptr);
}

TEST_F(X11PlatformFrame, SetSizeResizesTheWindowAndEmptySizesAreClamped) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    const Window window = child();
    callback.draws.clear();
    // A new size repaints the whole new area and resizes the child window to match.
    platform->setSize(CRect(0, 0, 200, 120));
    ASSERT_TRUE(runLoop.runUntil([&] { return !callback.draws.empty(); }, 15000ms));
    EXPECT_EQ(callback.draws.back(), CRect(0, 0, 200, 120));
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 120);

    // An empty size and a negative width with an enormous height both leave the child at least one
    // pixel each way.
    platform->setSize(CRect(0, 0, 0, 0));
    platform->setSize(CRect(0, 0, -5, 1e12));
    runLoop.runFor(40ms);
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_GE(attributes.width, 1);
    EXPECT_GE(attributes.height, 1);
}

TEST_F(X11PlatformFrame, DestroyingItUndoesEverythingAndCallsNothingMore) {
    auto platform = open();
    ASSERT_NE(platform, nullptr);
    // An open frame registers one fd handler and one timer.
    EXPECT_EQ(runLoop.eventHandlerCount(), 1u);
    EXPECT_EQ(runLoop.timerCount(), 1u);
    runLoop.runFor(40ms);
    // A paint is left pending just before destruction, to show it is dropped rather than run
    // later.
    platform->invalidRect(CRect(0, 0, 10, 10));
    platform.reset();
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
    // The child window's destruction is seen on this connection only after the server processes
    // it, so it is polled.
    EXPECT_TRUE(waitFor([&] { return child() == 0; }));
    const auto draws = callback.draws.size();
    const int ticks = callback.ticks;
    runLoop.runFor(40ms);
    EXPECT_EQ(callback.draws.size(), draws);
    EXPECT_EQ(callback.ticks, ticks);
}

TEST_F(X11PlatformFrame, RefusesWithoutARunLoopOrAUsableParent) {
    vst3host::PlugFrame withoutRunLoop;
    // Four refusals: a plug frame with no run loop, a parent id the server never issued, a null
    // parent, and no plug frame at all. Each returns nullptr and leaves no registration, no child
    // window and no paint.
    EXPECT_EQ(open(&withoutRunLoop, host->parentHandle()), nullptr);
    EXPECT_EQ(open(&frame, reinterpret_cast<void*>(uintptr_t {0x1fe00001})), nullptr);
    EXPECT_EQ(open(&frame, nullptr), nullptr);
    EXPECT_EQ(open(nullptr, host->parentHandle()), nullptr);
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
    XSync(display, False);
    EXPECT_EQ(child(), 0u);
    EXPECT_TRUE(callback.draws.empty());
}

TEST_F(X11PlatformFrame, RefusesWhenTheRunLoopRefuses) {
    // A run loop that hands itself out for any interface id but refuses every registration.
    struct RefusingRunLoop final : Steinberg::Linux::IRunLoop {
        Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler*, int) override {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
            *obj = this;
            return Steinberg::kResultOk;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    } refusing;
    vst3host::PlugFrame refusingFrame(&refusing);
    EXPECT_EQ(open(&refusingFrame, host->parentHandle()), nullptr);
    // Polled, because a window created before the refusal is destroyed asynchronously.
    EXPECT_TRUE(waitFor([&] { return child() == 0; }));
}

// Driven by the host's idle calls (an LV2 UI): no run loop is needed, input
// is handled at the next call, and the ticks keep to their 16 ms clock
// whatever the host's idle rate, so the views' tick-counted times hold.
class IdleDrivenX11PlatformFrame : public X11PlatformFrame {
protected:
    // HostIdle needs no plug frame and no run loop: the frame does its work only inside idle().
    std::unique_ptr<IPlatformFrame> openIdleDriven() {
        PlatformFrameConfig config;
        config.parent = host->parentHandle();
        config.driver = PlatformFrameDriver::HostIdle;
        config.size = CRect(0, 0, kWidth, kHeight);
        return createPlatformFrame(callback, config);
    }
    // Idle calls every interval for the time given.
    static void idleFor(IPlatformFrame& platform, std::chrono::milliseconds interval, std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            platform.idle();
            std::this_thread::sleep_for(interval);
        }
    }
};

TEST_F(IdleDrivenX11PlatformFrame, OpensWithoutARunLoopAndHandlesInputAtTheNextIdleCall) {
    auto platform = openIdleDriven();
    ASSERT_NE(platform, nullptr);
    // The platform representation is the child window's X id.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(platform->getPlatformRepresentation()), child());
    EXPECT_FALSE(callback.draws.empty()) << "painted at once";
    moveTo(10, 10);
    button(1, true);
    button(1, false);
    // Input sits unread until the next idle() call.
    EXPECT_TRUE(callback.mouse.empty()) << "nothing happens between idle calls";
    // Idles in 5 ms steps, for up to 5 seconds, until the release has been handled.
    const auto end = std::chrono::steady_clock::now() + 5000ms;
    while (!callback.last(MouseEvent::Up) && std::chrono::steady_clock::now() < end)
        idleFor(*platform, 5ms, 5ms);
    EXPECT_NE(callback.last(MouseEvent::Down), nullptr);
    EXPECT_NE(callback.last(MouseEvent::Up), nullptr);

    platform->invalidRect(CRect(0, 0, 20, 20));
    const size_t draws = callback.draws.size();
    // The invalid area is painted during the idle calls, not from within invalidRect().
    idleFor(*platform, 5ms, 50ms);
    EXPECT_GT(callback.draws.size(), draws);
}

TEST_F(IdleDrivenX11PlatformFrame, TicksKeepToTheirClockWhateverTheIdleRate) {
    auto platform = openIdleDriven();
    ASSERT_NE(platform, nullptr);
    platform->setTimerNeeded(true);
    // A host idling every millisecond: about one tick per 16 ms, not 320.
    callback.ticks = 0;
    // 320 ms at one tick per 16 ms is 20 ticks; the bounds 12 to 24 allow for scheduling, while a
    // tick on every call would give about 320.
    idleFor(*platform, 1ms, 320ms);
    EXPECT_GE(callback.ticks, 12);
    EXPECT_LE(callback.ticks, 24);
    // A host idling every 48 ms catches up to the same clock.
    callback.ticks = 0;
    // 480 ms is 30 ticks on the 16 ms clock, so each 48 ms call runs about three ticks to catch
    // up; the bounds are 22 to 34.
    idleFor(*platform, 48ms, 480ms);
    EXPECT_GE(callback.ticks, 22);
    EXPECT_LE(callback.ticks, 34);
    // Nothing to do: no ticks at all.
    platform->setTimerNeeded(false);
    // The first 700 ms let the frame run out of work before the counter is reset; the 200 ms after
    // that must bring no ticks.
    idleFor(*platform, 16ms, 700ms);
    callback.ticks = 0;
    idleFor(*platform, 16ms, 200ms);
    EXPECT_EQ(callback.ticks, 0);
}

} // namespace
} // namespace qz::testing
