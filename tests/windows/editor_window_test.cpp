// The Windows bundle's editor in a real Win32 window under Wine, as a
// Windows host embeds it: a top-level window of ours is the parent, the
// editor makes its child window, this thread's message loop serves it, and
// posted mouse and key messages play the user (keys the host handles itself
// reach the editor through IPlugView::onKeyDown).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "vst3host/module.h"
#include "../support/descriptionlayout.h"
#include "../support/hostedits.h"
#include "vst3host/plug_frame.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/win32_host_window.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;
using vst3host::ComponentHandler;

namespace qz::testing {
namespace {

// Parameter IDs these tests edit, and the platform type string that accompanies an HWND parent.
constexpr Vst::ParamID kAttack = 0;
constexpr Vst::ParamID kThreshold = 2;
constexpr FIDString kHwnd = "HWND";

// The shipped description's, in the built bundle.
PixelRect viewRect(const std::string& viewClass, const std::string& tag) {
    // The rectangle of the view with this class and tag, taken from the description inside the
    // built bundle, so the clicks land where the shipped layout puts the control.
    return viewRectIn(std::string(QZ_BUNDLE_PATH) + "/Contents/Resources/plug.uidesc", viewClass, tag);
}
PixelRect thresholdSliderRect() { return viewRect("CSlider", "Threshold"); }

// Serves this thread's messages until done() or the limit (failure only).
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15000ms) {
    // Each round drains every queued message, then checks done, then the deadline, then waits up
    // to 5 ms for new input. The result is true as soon as done() holds after a drain, and false
    // only once the limit has passed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
// done never holds, so this serves messages for the whole time given.
void pumpFor(std::chrono::milliseconds time) { pumpUntil([] { return false; }, time); }

// The editor's window inside the host's window.
HWND childOf(const vst3host::Win32HostWindow& host) { return static_cast<HWND>(host.child()); }
// The top-level window of ours that the editor is attached to; childOf gives the window the editor
// made inside it.
HWND handleOf(const vst3host::Win32HostWindow& host) { return static_cast<HWND>(host.parentHandle()); }

// The pixels of a window, drawn by its own WM_PRINTCLIENT or copied from
// its device context (BGRA, top-down).
std::vector<uint32_t> capture(HWND window, bool fromScreen) {
    // An empty client area returns an empty vector. Otherwise the result holds one value per pixel
    // of a 32-bit DIB.
    RECT client {};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the window's top row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The screen path copies what the window's device context shows now. WM_PRINTCLIENT instead
    // asks the window to paint its client area into our memory DC.
    if (fromScreen) {
        HDC dc = GetDC(window);
        BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    } else {
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    }
    // GDI may batch drawing, so the flush completes the bits before they are read.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + static_cast<size_t>(width) * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    // The top byte of a BI_RGB pixel holds no colour, so it is cleared and comparisons see colour
    // only.
    for (auto& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

size_t distinctColours(const std::vector<uint32_t>& pixels) {
    // More than 50 distinct colours is taken below as proof of a real picture rather than a flat
    // fill.
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// x goes in the low word and y in the high word. These are client coordinates for presses and
// moves, and screen coordinates for the wheel.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // Without an X display Wine cannot make windows, so the test is skipped rather than
        // failed.
        if (!display || !*display)
            GTEST_SKIP() << "Wine needs an X display for windows (scripts/test-windows.sh starts one)";
        // Loads the built bundle, creates the instance and its editor, and opens a host window at
        // the editor's reported size. Each step stops the test with its error message.
        auto loaded = vst3host::Module::load(QZ_BUNDLE_PATH);
        ASSERT_TRUE(loaded) << loaded.error();
        auto created = vst3host::PluginInstance::create(loaded.value());
        ASSERT_TRUE(created) << created.error();
        plugin = std::move(created.value());
        ASSERT_NE(plugin->controller(), nullptr) << plugin->controllerError();
        view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->getSize(&size), kResultTrue);
        ASSERT_GT(size.getWidth(), 0);
        auto window = vst3host::Win32HostWindow::open(size.getWidth(), size.getHeight());
        ASSERT_TRUE(window) << window.error();
        host = std::move(window.value());
        // Resizes that the editor asks for through the plug frame are applied to the host window.
        frame.setResizeWindow([this](int w, int h) { return host->resize(w, h); });
    }

    void TearDown() override {
        // The editor is detached and its frame cleared before its last reference goes. The host
        // window, its parent, goes next, and the plug-in that made it goes last.
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view = nullptr;
        }
        host.reset();
        plugin.reset();
    }

    tresult attach() {
        // The frame is set before attached, so the editor can request resizes from the start.
        EXPECT_EQ(view->setFrame(&frame), kResultTrue);
        return view->attached(handleOf(*host), kHwnd);
    }


    // Two clicks as the system reports them to a CS_DBLCLKS window.
    void doubleClick(HWND child, int x, int y) {
        // For a CS_DBLCLKS class the system turns the second press into WM_LBUTTONDBLCLK, so a
        // double click arrives as down, up, double-click, up.
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        PostMessageW(child, WM_LBUTTONUP, 0, at(x, y));
        PostMessageW(child, WM_LBUTTONDBLCLK, MK_LBUTTON, at(x, y));
        PostMessageW(child, WM_LBUTTONUP, 0, at(x, y));
    }
    void typeText(HWND child, const std::wstring& text) {
        for (wchar_t c : text)
            PostMessageW(child, WM_CHAR, c, 1);
    }

    // A press, an upward drag and a release, posted as the system would.
    void drag(HWND child, int x, int y, int distance, int step) {
        // A move comes first so the control sees the pointer, then the press, served for 30 ms.
        // With distance 48 and step 8, the moves go to y - 8, y - 16 and so on up to y - 48, each
        // served for 20 ms. The release comes at y - 48.
        PostMessageW(child, WM_MOUSEMOVE, 0, at(x, y));
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        pumpFor(30ms);
        for (int dy = step; dy <= distance; dy += step) {
            PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(x, y - dy));
            pumpFor(20ms);
        }
        PostMessageW(child, WM_LBUTTONUP, 0, at(x, y - distance));
    }

    std::unique_ptr<vst3host::PluginInstance> plugin;
    IPtr<IPlugView> view;
    ViewRect size;
    vst3host::PlugFrame frame;
    std::unique_ptr<vst3host::Win32HostWindow> host;
};

TEST_F(EditorWindow, TheEditorTakesAnHwndAndNothingElse) {
    // Only HWND is accepted; the other types and a null string are refused.
    EXPECT_EQ(view->isPlatformTypeSupported(kHwnd), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    // An attach with a refused type must fail before any child window exists.
    EXPECT_EQ(view->attached(handleOf(*host), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(childOf(*host), nullptr);
}

TEST_F(EditorWindow, PaintsRightAwayAndADragOnASliderEditsItsParameter) {
    const PixelRect slider = thresholdSliderRect();
    // A missing slider gives an empty rectangle and fails here. The 40-pixel minimum also keeps a
    // 48-pixel drag within reach.
    ASSERT_GT(slider.height, 40) << "no Threshold slider in the description";

    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    ASSERT_NE(child, nullptr);
    RECT client {};
    GetClientRect(child, &client);
    // At scale 1 the child window takes exactly the size getSize reported.
    EXPECT_EQ(client.right, size.getWidth());
    EXPECT_EQ(client.bottom, size.getHeight());

    // The editor's picture: its own paint, and what reached the window.
    pumpFor(100ms);
    // Both the editor's own paint into our DC and what its window shows on screen must be a real
    // picture.
    const std::vector<uint32_t> printed = capture(child, false);
    ASSERT_EQ(printed.size(), static_cast<size_t>(size.getWidth()) * size.getHeight());
    EXPECT_GT(distinctColours(printed), 50u) << "the editor drew next to nothing";
    const std::vector<uint32_t> onScreen = capture(child, true);
    EXPECT_GT(distinctColours(onScreen), 50u) << "nothing of the editor reached its window";

    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    // Forgets the edits recorded so far, so the list holds only the drag's gesture.
    plugin->componentHandler().clear();
    drag(child, slider.centreX(), slider.centreY(), 48, 8);
    EXPECT_TRUE(pumpUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::End, kThreshold); }));

    const auto edits = plugin->componentHandler().edits();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front().kind, ComponentHandler::EditKind::Begin);
    EXPECT_EQ(edits.front().id, kThreshold);
    EXPECT_EQ(edits.back().kind, ComponentHandler::EditKind::End);
    // The last Threshold perform holds the value the drag left, and the controller must now hold
    // exactly that value.
    const auto lastPerform = std::find_if(edits.rbegin(), edits.rend(), [](const auto& e) {
        return e.kind == ComponentHandler::EditKind::Perform && e.id == kThreshold;
    });
    ASSERT_NE(lastPerform, edits.rend());
    EXPECT_GT(lastPerform->value, valueBefore) << "dragging up raises the threshold";
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(kThreshold), lastPerform->value);

    // The slider shows its new value.
    EXPECT_TRUE(pumpUntil([&] { return capture(child, false) != printed; }));

    // removed destroys the child window, after which the host reports none.
    EXPECT_EQ(view->removed(), kResultTrue);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(childOf(*host), nullptr);
}

TEST_F(EditorWindow, WheelOverASliderEditsIt) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_GT(slider.height, 0);
    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    ASSERT_NE(child, nullptr);
    pumpFor(50ms);
    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    plugin->componentHandler().clear();
    // Wheel positions are in screen coordinates.
    POINT where {slider.centreX(), slider.centreY()};
    ClientToScreen(child, &where);
    PostMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at(where.x, where.y));
    EXPECT_TRUE(pumpUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::Perform, kThreshold); }));
    EXPECT_GT(plugin->controller()->getParamNormalized(kThreshold), valueBefore);
}

using Kind = ComponentHandler::EditKind;

TEST_F(EditorWindow, TypingAValueIntoThresholdsDisplaySetsItAsOneEdit) {
    const PixelRect value = viewRect("CTextEdit", "Threshold");
    ASSERT_GT(value.width, 0);
    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    ASSERT_NE(child, nullptr);
    pumpFor(50ms);
    plugin->componentHandler().clear();
    // A double click on the value display opens a text field.
    doubleClick(child, value.centreX(), value.centreY());
    // The field takes the keyboard focus for the editor's window.
    ASSERT_TRUE(pumpUntil([&] { return GetFocus() == child; }));
    typeText(child, L"-12");
    PostMessageW(child, WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kThreshold); }));
    // Typing followed by Enter makes one gesture, and the plain value becomes the typed -12 within
    // 1e-4.
    EXPECT_EQ(editsOf(*plugin, kThreshold), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::End}));
    EXPECT_NEAR(plainValue(*plugin, kThreshold), -12.0, 1e-4);
    EXPECT_NE(GetFocus(), child) << "and gives it back";
}

TEST_F(EditorWindow, EscapeClosesTheFieldAndLeavesTheValue) {
    const PixelRect value = viewRect("CTextEdit", "Threshold");
    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    pumpFor(50ms);
    const double before = plainValue(*plugin, kThreshold);
    plugin->componentHandler().clear();
    doubleClick(child, value.centreX(), value.centreY());
    ASSERT_TRUE(pumpUntil([&] { return GetFocus() == child; }));
    typeText(child, L"-3");
    // Escape closes the field, records no edit and leaves the value exactly as it was.
    PostMessageW(child, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() != child; }));
    pumpFor(50ms);
    EXPECT_TRUE(editsOf(*plugin, kThreshold).empty());
    EXPECT_EQ(plainValue(*plugin, kThreshold), before);
}

TEST_F(EditorWindow, ArrowKeysTheHostHandsOverStepAFocusedKnob) {
    const PixelRect knob = viewRect("CKnob", "Attack");
    ASSERT_GT(knob.width, 0);
    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    pumpFor(50ms);
    // The click focuses the knob and makes a gesture of its own. The test waits for that gesture's
    // end and then clears it.
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(knob.centreX(), knob.centreY()));
    PostMessageW(child, WM_LBUTTONUP, 0, at(knob.centreX(), knob.centreY()));
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kAttack); }));
    plugin->componentHandler().clear();
    const double before = plugin->controller()->getParamNormalized(kAttack);
    // Key codes as a host passes them through IPlugView::onKeyDown after keeping the key from the
    // window.
    constexpr int16 kKeyUp = 12, kKeyDown = 14, kShift = 1;
    EXPECT_EQ(view->onKeyDown(0, kKeyUp, 0), kResultTrue);
    EXPECT_EQ(view->onKeyUp(0, kKeyUp, 0), kResultTrue);
    EXPECT_EQ(editsOf(*plugin, kAttack), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::End}));
    // One step up adds 0.01 as one gesture. A shifted step is 0.001, so shift plus down leaves
    // before + 0.01 - 0.001 = before + 0.009.
    EXPECT_NEAR(plugin->controller()->getParamNormalized(kAttack), before + 0.01, 1e-6);
    EXPECT_EQ(view->onKeyDown(0, kKeyDown, kShift), kResultTrue);
    EXPECT_NEAR(plugin->controller()->getParamNormalized(kAttack), before + 0.009, 1e-6);
    EXPECT_EQ(view->onKeyDown('q', 0, 0), kResultFalse) << "a letter stays the host's";
    EXPECT_NE(GetFocus(), child) << "the editor's window took no keyboard for this";
}

TEST_F(EditorWindow, AWheelBurstReachesTheHostAsOneGesture) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_EQ(attach(), kResultTrue);
    const HWND child = childOf(*host);
    pumpFor(50ms);
    plugin->componentHandler().clear();
    POINT where {slider.centreX(), slider.centreY()};
    ClientToScreen(child, &where);
    // Three notches 20 ms apart, each served before the next, must still form one gesture with one
    // perform per notch.
    for (int notch = 0; notch < 3; ++notch) {
        PostMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at(where.x, where.y));
        pumpFor(20ms);
    }
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kThreshold); }));
    EXPECT_EQ(editsOf(*plugin, kThreshold), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::Perform, Kind::Perform,
                                                      Kind::End}));
}

TEST_F(EditorWindow, ContentScaleResizesTheWindowAndTheMouseFollows) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_GT(slider.height, 40);
    ASSERT_EQ(attach(), kResultTrue);
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    // At scale 2 the editor requests a resize through the frame, and the child window doubles in
    // both directions.
    ASSERT_EQ(scaling->setContentScaleFactor(2.0), kResultTrue);
    EXPECT_GE(frame.resizeRequests(), 1);
    const HWND child = childOf(*host);
    ASSERT_NE(child, nullptr);
    RECT client {};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 2 * size.getWidth());
    EXPECT_EQ(client.bottom, 2 * size.getHeight());
    pumpFor(50ms);
    EXPECT_GT(distinctColours(capture(child, false)), 50u);

    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    plugin->componentHandler().clear();
    // Positions are now window pixels, so the centre and the distance are doubled. 96 in steps of
    // 16 gives the same six moves as before.
    drag(child, 2 * slider.centreX(), 2 * slider.centreY(), 96, 16);
    EXPECT_TRUE(pumpUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::End, kThreshold); }));
    EXPECT_GT(plugin->controller()->getParamNormalized(kThreshold), valueBefore);
}

TEST_F(EditorWindow, AParentThatIsNoWindowIsRefused) {
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    // A handle that names no window is refused, and removed then fails because nothing was
    // attached.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t {0x7ffe1234}), kHwnd), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    // The editor is still fit for a real window afterwards.
    EXPECT_EQ(view->attached(handleOf(*host), kHwnd), kResultTrue);
    EXPECT_NE(childOf(*host), nullptr);
    EXPECT_EQ(view->removed(), kResultTrue);
    EXPECT_EQ(childOf(*host), nullptr);
}

TEST_F(EditorWindow, AttachAgainAfterRemovedAndTwoEditorsAtOnce) {
    ASSERT_EQ(attach(), kResultTrue);
    EXPECT_EQ(view->attached(handleOf(*host), kHwnd), kResultFalse) << "second attach";
    pumpFor(30ms);
    EXPECT_EQ(view->removed(), kResultTrue);
    // A second removed has nothing left to remove, and attaching again afterwards succeeds.
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->attached(handleOf(*host), kHwnd), kResultTrue);

    // A second editor of the same controller in a window of its own.
    IPtr<IPlugView> second = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(second);
    auto secondWindow = vst3host::Win32HostWindow::open(size.getWidth(), size.getHeight());
    ASSERT_TRUE(secondWindow) << secondWindow.error();
    vst3host::Win32HostWindow& secondHost = *secondWindow.value();
    vst3host::PlugFrame secondFrame;
    ASSERT_EQ(second->setFrame(&secondFrame), kResultTrue);
    ASSERT_EQ(second->attached(handleOf(secondHost), kHwnd), kResultTrue);
    pumpFor(50ms);
    EXPECT_GT(distinctColours(capture(childOf(secondHost), false)), 50u);
    EXPECT_EQ(second->removed(), kResultTrue);
    // The second editor is removed and released first; the first editor must then still paint and
    // detach.
    second->setFrame(nullptr);
    second = nullptr;
    // The first one still paints and works.
    pumpFor(30ms);
    EXPECT_GT(distinctColours(capture(childOf(*host), false)), 50u);
    EXPECT_EQ(view->removed(), kResultTrue);
}

} // namespace
} // namespace qz::testing
