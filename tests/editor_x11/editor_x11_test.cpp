// The bundle's editor embedded in a real X window, as a Linux host embeds
// it: our host window is the parent, our PlugFrame hands out our run loop,
// and XTest plays the user's mouse and keyboard. Each test runs on its own
// Xvfb server.
#include "xvfb_server.h"
#include "../support/descriptionlayout.h"
#include "../support/hostedits.h"
#include "../support/waitfor.h"

#include "vst3host/module.h"
#include "vst3host/parameter_changes.h"
#include "vst3host/plug_frame.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/run_loop.h"
#include "vst3host/x11_host_window.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

// Xlib last: its macros (Status, None, Bool) would rename names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "../support/x11windows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Steinberg;
using namespace std::chrono_literals;
using vst3host::ComponentHandler;

namespace qz::testing {
namespace {

// Ids of the parameters behind the Attack knob and the Threshold slider and value display; the
// tests read them back from the controller and find them in the component handler's edit log.
constexpr Vst::ParamID kAttack = 0;
constexpr Vst::ParamID kThreshold = 2;
// The platform type handed to attached(): the parent pointer that goes with it is taken as an X
// window id, here the host window's parentHandle().
constexpr FIDString kX11 = "X11EmbedWindowID";

// The shipped description's, in the built bundle.
PixelRect viewRect(const std::string& viewClass, const std::string& tag) {
    // Looks a view up by its class and its tag in the bundle's plug.uidesc and returns its
    // rectangle in editor pixels; the tests treat a zero or tiny size as the view being absent
    // from the description.
    return viewRectIn(std::string(QZ_BUNDLE_PATH) + "/Contents/Resources/plug.uidesc", viewClass, tag);
}
// The drag tests need more than 40 pixels of height, so that six steps upwards stay on the slider.
PixelRect thresholdSliderRect() { return viewRect("CSlider", "Threshold"); }
// Same lookup for a custom view by its name, used for the history and the transfer curve.
PixelRect customViewRect(const std::string& name) {
    return customViewRectIn(std::string(QZ_BUNDLE_PATH) + "/Contents/Resources/plug.uidesc", name);
}

// Each test gets a fresh Xvfb display, a freshly loaded module and plug-in, an unattached editor
// view and a host window of exactly the view's size. Attaching is left to the test, so refusal
// cases can pass their own frame or parent.
class EditorX11 : public ::testing::Test {
protected:
    // Order matters: DISPLAY is set before the module loads, and the view's size comes from
    // getSize() before the host window is opened with it, so whole() and the window agree.
    void SetUp() override {
        std::string why;
        // Without an X server every test is skipped, not failed.
        xvfb = XvfbServer::start(why);
        if (!xvfb)
            GTEST_SKIP() << why;
        // The plug-in opens its own connection to the display the host uses.
        ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);

        auto loaded = vst3host::Module::load(QZ_BUNDLE_PATH);
        ASSERT_TRUE(loaded) << loaded.error();
        auto created = vst3host::PluginInstance::create(loaded.value());
        ASSERT_TRUE(created) << created.error();
        plugin = std::move(created.value());
        ASSERT_NE(plugin->controller(), nullptr) << plugin->controllerError();
        // owned() adopts the reference that createView() returns, so the IPtr releases it once and
        // the view goes away when the pointer is cleared.
        view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->getSize(&size), kResultTrue);

        auto window = vst3host::X11HostWindow::open(size.getWidth(), size.getHeight(), xvfb->displayName().c_str());
        ASSERT_TRUE(window) << window.error();
        host = std::move(window.value());
        // When the editor asks the frame to resize, the host window grows or shrinks to match; the
        // content-scale test counts these requests.
        frame.setResizeWindow([this](int w, int h) { return host->resize(w, h); });
        display = host->display();
    }

    // The view is detached and unhooked from the frame before the host window and the plug-in go,
    // because it embeds in the one and belongs to the other. removed() on a view that was never
    // attached only returns kResultFalse, so it runs whatever the test did.
    void TearDown() override {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view = nullptr;
        }
        host.reset();
        plugin.reset();
    }

    // setFrame() must come before attached(): the frame is where the editor finds the run loop,
    // and without one attaching is refused.
    tresult attach() {
        EXPECT_EQ(view->setFrame(&frame), kResultTrue);
        return view->attached(host->parentHandle(), kX11);
    }

    // The host window's pixels, the editor's included (no compositor).
    std::vector<unsigned long> capture(const PixelRect& r) const { return capturePixels(display, host->window(), r); }
    // Uses the unscaled size read in SetUp; after a content-scale change it covers only the
    // top-left quarter.
    PixelRect whole() const { return {0, 0, size.getWidth(), size.getHeight()}; }

    // XTest works in screen coordinates.
    void moveTo(int x, int y) {
        // Host-window coordinates are turned into root coordinates on the host's own connection;
        // XSync makes sure the server has moved the pointer before the next step.
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, host->window(), DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        XSync(display, False);
    }
    // X button numbers: 1 is the left button, and 4 and 5 are the wheel's two directions, each
    // notch a press and a release.
    void button(unsigned int number, bool press) {
        XTestFakeButtonEvent(display, number, press ? True : False, CurrentTime);
        XSync(display, False);
    }

    // The keysym is mapped to a keycode through the server's current keyboard map; XSync puts each
    // fake event in order before the next.
    void key(KeySym symbol, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), press ? True : False, CurrentTime);
        XSync(display, False);
    }
    void typeKey(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }
    // With times 2, two press-release pairs land at one spot with no pause between them, which the
    // text fields take as a double click.
    void click(int x, int y, int times = 1) {
        moveTo(x, y);
        for (int i = 0; i < times; ++i) {
            button(1, true);
            button(1, false);
        }
    }
    // Reads which window holds the X input focus right now; the revert mode is not used.
    Window focusWindow() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    // The editor's X window is the host window's only child once attached.
    Window editorWindow() const { return firstChildWindow(display, host->window()); }
    // The host's loop: its run loop, and the keys typed into its window
    // handed to the editor.
    bool pumpUntil(const std::function<bool()>& done) {
        // On each turn, keys that reached the host window are handed to the view before done() is
        // asked. It gives up after 15 seconds and returns false.
        return runLoop.runUntil(
            [&] {
                host->forwardKeys(view);
                return done();
            },
            15000ms);
    }


    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<vst3host::PluginInstance> plugin;
    IPtr<IPlugView> view;
    ViewRect size;
    // runLoop is declared before frame, so it is built first and its address is valid when frame
    // takes it.
    vst3host::RunLoop runLoop;
    vst3host::PlugFrame frame {&runLoop};
    std::unique_ptr<vst3host::X11HostWindow> host;
    // Borrowed from the host window: valid only while host lives.
    Display* display = nullptr;
};

TEST_F(EditorX11, PaintsRightAwayAndADragOnASliderEditsItsParameter) {
    // The slider's rectangle from the description doubles as the editor-pixel area to press on and
    // to capture.
    const PixelRect slider = thresholdSliderRect();
    ASSERT_GT(slider.height, 40) << "no Threshold slider in the description";
    // The host window's picture before attaching, to tell when the editor has painted over it.
    const std::vector<unsigned long> blank = capture(whole());

    ASSERT_EQ(attach(), kResultTrue);
    // One attach gives one child window, one fd handler and one timer; removed() must take all
    // three back.
    EXPECT_EQ(host->childCount(), 1);
    EXPECT_EQ(runLoop.eventHandlerCount(), 1u);
    EXPECT_EQ(runLoop.timerCount(), 1u);
    // The first picture arrives with no event and no run-loop turn.
    EXPECT_TRUE(waitFor([&] { return capture(whole()) != blank; }));

    // A few turns let the first ticks paint before the slider's picture and the parameter value
    // are taken as the baseline.
    runLoop.runFor(50ms);
    const std::vector<unsigned long> before = capture(slider);
    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    // Empties the edit log so that it holds only this drag's edits.
    plugin->componentHandler().clear();

    // Press on the slider and drag upwards, the run loop turning in between.
    moveTo(slider.centreX(), slider.centreY());
    button(1, true);
    // Waiting for Begin before moving makes sure the press reached the slider first.
    EXPECT_TRUE(runLoop.runUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::Begin, kThreshold); }, 15000ms));
    // Six moves of 8 pixels each, 48 pixels in all, with a run-loop turn between them so the
    // editor sees every step.
    for (int dy = 8; dy <= 48; dy += 8) {
        moveTo(slider.centreX(), slider.centreY() - dy);
        runLoop.runFor(20ms);
    }
    button(1, false);
    EXPECT_TRUE(runLoop.runUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::End, kThreshold); }, 15000ms));

    const auto edits = plugin->componentHandler().edits();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front().kind, ComponentHandler::EditKind::Begin);
    EXPECT_EQ(edits.back().kind, ComponentHandler::EditKind::End);
    // Searches from the end, so the value found is the one the drag finished on.
    const auto lastPerform = std::find_if(edits.rbegin(), edits.rend(), [](const auto& e) {
        return e.kind == ComponentHandler::EditKind::Perform && e.id == kThreshold;
    });
    ASSERT_NE(lastPerform, edits.rend());
    EXPECT_GT(lastPerform->value, valueBefore) << "dragging up raises the threshold";
    // The controller holds exactly the value it last reported through performEdit.
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(kThreshold), lastPerform->value);

    // The slider shows its new value on screen.
    EXPECT_TRUE(runLoop.runUntil([&] { return capture(slider) != before; }, 15000ms));

    // After removed(), the handler and the timer are unregistered at once, but the child window's
    // destruction is only seen once the server has processed it, so it is polled.
    EXPECT_EQ(view->removed(), kResultTrue);
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
    EXPECT_TRUE(waitFor([&] { return host->childCount() == 0; }));
}

// The meters as a host passes on the processor's output during playback:
// the history scrolls on screen, the curve's dot moves, and once only
// silence is left on show nothing is painted any more.
TEST_F(EditorX11, TheHistoryAndTheCurveFollowTheMetersAndGoQuietOnSilence) {
    // Both custom views are found by name; the widths asserted below only check that they are in
    // the description.
    const PixelRect history = customViewRect("LevelHistory");
    const PixelRect curve = customViewRect("TransferCurve");
    ASSERT_GT(history.width, 100) << "no history in the description";
    ASSERT_GT(curve.width, 50) << "no curve in the description";
    ASSERT_EQ(attach(), kResultTrue);
    // The baseline is taken after a few ticks, when the history has drawn only its empty state.
    runLoop.runFor(50ms);
    const std::vector<unsigned long> emptyHistory = capture(history);
    const std::vector<unsigned long> curveBefore = capture(curve);

    // Ids of the parameters a host passes from the processor's output to the controller.
    constexpr Vst::ParamID kVuIn = 7, kVuOut = 8, kReduction = 13;
    vst3host::ParameterChanges changes(4, 4);
    // Packs one block's meter readings and hands them to the controller as the host would. The
    // reduction is scaled as (dB + 40) / 50, so -6 dB gives 0.68 and 0 dB gives 0.8.
    const auto forward = [&](double in, double out, double reductionDb) {
        changes.clear();
        changes.add(kVuIn, in);
        changes.add(kVuOut, out);
        changes.add(kReduction, (reductionDb + 40.0) / 50.0);
        plugin->forwardToController(changes);
    };
    // Half a second of a level going up and down, 60 updates a second.
    for (int i = 0; i < 30; ++i) {
        // The input level cycles through 0.7, 0.75, 0.8, 0.85 and 0.9, and the reduction through
        // 0, -6 and -12 dB, so every update differs from the one before.
        forward(0.7 + 0.2 * (i % 5) / 4.0, 0.6, -6.0 * (i % 3));
        runLoop.runFor(16ms);
    }
    EXPECT_TRUE(runLoop.runUntil([&] { return capture(history) != emptyHistory; }, 15000ms)) << "the history shows the levels";
    EXPECT_NE(capture(curve), curveBefore) << "the dot appears on the curve";
    // A capture taken after the first change, to show that the history keeps moving between
    // updates with no new values coming in.
    const std::vector<unsigned long> moving = capture(history);
    runLoop.runFor(100ms);
    EXPECT_NE(capture(history), moving) << "it scrolls on its own";

    // Silence: the history scrolls the sound away, then stops painting.
    forward(0.0, 0.0, 0.0);
    // After silence, each step waits 250 ms and stops once two captures in a row agree and match
    // the empty history; 40 steps allow up to 10 seconds.
    std::vector<unsigned long> last = capture(history);
    bool still = false;
    for (int i = 0; i < 40 && !still; ++i) {
        runLoop.runFor(250ms);
        const std::vector<unsigned long> now = capture(history);
        still = now == last && now == emptyHistory;
        last = now;
    }
    EXPECT_TRUE(still) << "the history ends empty and still";
    // A further 200 ms shows the still picture is not just a pause between paints.
    runLoop.runFor(200ms);
    EXPECT_EQ(capture(history), last);
}

TEST_F(EditorX11, ContentScaleResizesTheWindowAndTheMouseFollows) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_GT(slider.height, 40);
    ASSERT_EQ(attach(), kResultTrue);
    // Queried through FUnknownPtr; an editor without content-scale support makes the test fail
    // here.
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    ASSERT_EQ(scaling->setContentScaleFactor(2.0), kResultTrue);
    // The new size goes out through the frame's resize callback, which also resizes the host
    // window.
    EXPECT_GE(frame.resizeRequests(), 1);
    ViewRect scaled;
    ASSERT_EQ(view->getSize(&scaled), kResultTrue);
    EXPECT_EQ(scaled.getWidth(), 2 * size.getWidth());
    EXPECT_EQ(scaled.getHeight(), 2 * size.getHeight());

    // Exactly one child is expected; its size on the server is polled, because the resize reaches
    // the server asynchronously.
    const std::vector<Window> children = childWindows(display, host->window());
    ASSERT_EQ(children.size(), 1u);
    XWindowAttributes attributes {};
    EXPECT_TRUE(runLoop.runUntil(
        [&] {
            XGetWindowAttributes(display, children[0], &attributes);
            return attributes.width == scaled.getWidth() && attributes.height == scaled.getHeight();
        },
        15000ms));
    // Lets the editor paint at the new scale before the pointer goes near it.
    runLoop.runFor(50ms);

    // The slider now sits at twice its description coordinates.
    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    plugin->componentHandler().clear();
    // At scale 2 the slider's centre in window pixels is twice its description centre, so a press
    // there only hits the slider if mouse coordinates are mapped back through the scale.
    moveTo(2 * slider.centreX(), 2 * slider.centreY());
    button(1, true);
    // Six steps of 16 pixels, 96 pixels in all: the same distance in description pixels as the
    // unscaled drag.
    for (int dy = 16; dy <= 96; dy += 16) {
        moveTo(2 * slider.centreX(), 2 * slider.centreY() - dy);
        runLoop.runFor(20ms);
    }
    button(1, false);
    EXPECT_TRUE(runLoop.runUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::End, kThreshold); }, 15000ms));
    EXPECT_GT(plugin->controller()->getParamNormalized(kThreshold), valueBefore);
}

TEST_F(EditorX11, WheelOverASliderEditsIt) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_GT(slider.height, 0);
    ASSERT_EQ(attach(), kResultTrue);
    runLoop.runFor(50ms);
    const Vst::ParamValue valueBefore = plugin->controller()->getParamNormalized(kThreshold);
    plugin->componentHandler().clear();
    // The pointer rests on the slider without pressing, so only the wheel notch can cause an edit.
    moveTo(slider.centreX(), slider.centreY());
    button(4, true); // away from the user
    button(4, false);
    // A single notch gives at least one performEdit; waiting for it shows the wheel is handled.
    EXPECT_TRUE(runLoop.runUntil([&] { return sawEdit(*plugin, ComponentHandler::EditKind::Perform, kThreshold); }, 15000ms));
    EXPECT_GT(plugin->controller()->getParamNormalized(kThreshold), valueBefore);
}

using Kind = ComponentHandler::EditKind;

TEST_F(EditorX11, TypingAValueIntoThresholdsDisplaySetsItAsOneEdit) {
    // The Threshold text field, a separate view from the slider but editing the same parameter.
    const PixelRect value = viewRect("CTextEdit", "Threshold");
    ASSERT_GT(value.width, 0) << "no Threshold value display in the description";
    ASSERT_EQ(attach(), kResultTrue);
    // The host window starts with the focus, so the test can tell when the editor takes it and
    // when it gives it back.
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    runLoop.runFor(50ms);
    plugin->componentHandler().clear();

    // A double click opens the field for typing.
    click(value.centreX(), value.centreY(), 2);
    // The field takes the keyboard: our window gets the X input focus.
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == editorWindow(); }));
    // Keys go to whichever window has the X focus, here the editor's, so the field receives them
    // directly.
    for (KeySym symbol : {XK_minus, XK_1, XK_2, XK_Return})
        typeKey(symbol);
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kThreshold); }));
    // The typed value arrives as one Begin, Perform, End group, not as one edit for each key.
    EXPECT_EQ(editsOf(*plugin, kThreshold), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::End}));
    // The value typed, -12, is checked in plain units, not normalized.
    EXPECT_NEAR(plainValue(*plugin, kThreshold), -12.0, 1e-4);
    // And gives it back to the host's window.
    EXPECT_TRUE(pumpUntil([&] { return focusWindow() == host->window(); }));
}

TEST_F(EditorX11, EscapeClosesTheFieldAndLeavesTheValue) {
    const PixelRect value = viewRect("CTextEdit", "Threshold");
    ASSERT_EQ(attach(), kResultTrue);
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    runLoop.runFor(50ms);
    // The plain value before typing, to show Escape leaves it untouched.
    const double before = plainValue(*plugin, kThreshold);
    plugin->componentHandler().clear();
    click(value.centreX(), value.centreY(), 2);
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == editorWindow(); }));
    // "-3" is typed and then discarded by Escape.
    for (KeySym symbol : {XK_minus, XK_3, XK_Escape})
        typeKey(symbol);
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == host->window(); }));
    // Keys typed now are the host's again.
    typeKey(XK_5);
    typeKey(XK_Return);
    runLoop.runFor(100ms);
    host->forwardKeys(view);
    // Nothing was begun, performed or ended for Threshold: neither the discarded "-3" nor the
    // later keys edited it.
    EXPECT_TRUE(editsOf(*plugin, kThreshold).empty());
    EXPECT_EQ(plainValue(*plugin, kThreshold), before);
}

TEST_F(EditorX11, ArrowKeysTheHostHandsOverStepAFocusedKnob) {
    const PixelRect knob = viewRect("CKnob", "Attack");
    ASSERT_GT(knob.width, 0);
    ASSERT_EQ(attach(), kResultTrue);
    XSetInputFocus(display, host->window(), RevertToParent, CurrentTime);
    runLoop.runFor(50ms);
    click(knob.centreX(), knob.centreY()); // a click without a drag: the knob takes the focus
    // The click itself makes an edit group; waiting for its End and then clearing the log keeps it
    // apart from the key edits.
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kAttack); }));
    plugin->componentHandler().clear();
    const double before = plugin->controller()->getParamNormalized(kAttack);

    typeKey(XK_Up);
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kAttack); }));
    EXPECT_EQ(editsOf(*plugin, kAttack), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::End}));
    // Up without a modifier raises the normalized value by 0.01.
    EXPECT_NEAR(plugin->controller()->getParamNormalized(kAttack), before + 0.01, 1e-6);

    plugin->componentHandler().clear();
    // Shift held around Down gives the finer step: 0.01 up, then 0.001 down, leaves the value at
    // before + 0.009.
    key(XK_Shift_L, true);
    typeKey(XK_Down);
    key(XK_Shift_L, false);
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kAttack); }));
    EXPECT_NEAR(plugin->controller()->getParamNormalized(kAttack), before + 0.009, 1e-6);
    // The editor's window never took the keyboard for this.
    EXPECT_EQ(focusWindow(), host->window());
}

TEST_F(EditorX11, AWheelBurstReachesTheHostAsOneGesture) {
    const PixelRect slider = thresholdSliderRect();
    ASSERT_EQ(attach(), kResultTrue);
    runLoop.runFor(50ms);
    plugin->componentHandler().clear();
    moveTo(slider.centreX(), slider.centreY());
    // Three notches, 20 ms apart, close enough together to count as one burst.
    for (int notch = 0; notch < 3; ++notch) {
        button(4, true);
        button(4, false);
        runLoop.runFor(20ms);
    }
    ASSERT_TRUE(runLoop.runUntil([&] { return sawEdit(*plugin, Kind::End, kThreshold); }, 15000ms));
    // One Begin and one End around all three Performs: the host sees a single gesture, not three.
    EXPECT_EQ(editsOf(*plugin, kThreshold), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::Perform, Kind::Perform,
                                                      Kind::End}));
}

TEST_F(EditorX11, TheSidechainSwitchSetsTheKeyAndItsReadingShowsItOnScreen) {
    constexpr Vst::ParamID kSidechain = 14;
    const PixelRect key = viewRect("COnOffButton", "Sidechain");
    const PixelRect reading = viewRect("CParamDisplay", "Sidechain");
    ASSERT_GT(key.width, 0) << "no SIDECHAIN switch in the description";
    ASSERT_GT(reading.width, 0) << "no Sidechain reading in the description";
    ASSERT_EQ(attach(), kResultTrue);
    runLoop.runFor(50ms);
    // A picture of the reading while the switch is off, to compare with after the click.
    const std::vector<unsigned long> internal = capture(reading);
    plugin->componentHandler().clear();

    click(key.centreX(), key.centreY());
    ASSERT_TRUE(pumpUntil([&] { return sawEdit(*plugin, Kind::End, kSidechain); }));
    EXPECT_EQ(editsOf(*plugin, kSidechain), (std::vector<Kind> {Kind::Begin, Kind::Perform, Kind::End}));
    // A single click turns the switch fully on: normalized 1.0.
    EXPECT_EQ(plugin->controller()->getParamNormalized(kSidechain), 1.0);
    // The reading on screen changes once the parameter has changed.
    EXPECT_TRUE(runLoop.runUntil([&] { return capture(reading) != internal; }, 15000ms)) << "still reads Internal";
}

TEST_F(EditorX11, AHostWithoutARunLoopIsRefused) {
    // A frame built without a run loop: attaching must be refused.
    vst3host::PlugFrame withoutRunLoop;
    ASSERT_EQ(view->setFrame(&withoutRunLoop), kResultTrue);
    // Refusal leaves no child window behind; XSync makes sure the server has answered any requests
    // already made.
    EXPECT_EQ(view->attached(host->parentHandle(), kX11), kResultFalse);
    XSync(display, False);
    EXPECT_EQ(host->childCount(), 0);
    // Since the attach failed, there is nothing to remove.
    EXPECT_EQ(view->removed(), kResultFalse);
    // The view lets go of the frame here, before the frame leaves scope at the end of this test
    // body and before TearDown runs.
    view->setFrame(nullptr);
}

TEST_F(EditorX11, AParentThatDoesNotExistIsRefusedAndLeavesNothingRegistered) {
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    // Ids of a client the server never had.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t {0x1fe00001}), kX11), kResultFalse);
    // A failed attach registers nothing on the run loop.
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
    // The editor is still fit for a real window afterwards.
    EXPECT_EQ(view->attached(host->parentHandle(), kX11), kResultTrue);
    EXPECT_EQ(view->removed(), kResultTrue);
}

TEST_F(EditorX11, AttachTwiceRemoveTwiceAndEmptySizesHaveDefinedAnswers) {
    // removed() before any attach returns kResultFalse.
    EXPECT_EQ(view->removed(), kResultFalse) << "removed without attached";
    ViewRect empty(0, 0, 0, 0);
    // An empty size is refused both before and after attaching.
    EXPECT_NE(view->onSize(&empty), kResultTrue);

    ASSERT_EQ(attach(), kResultTrue);
    // A second attach is refused and adds no second child, handler or timer.
    EXPECT_EQ(view->attached(host->parentHandle(), kX11), kResultFalse) << "second attach";
    EXPECT_EQ(host->childCount(), 1);
    EXPECT_EQ(runLoop.eventHandlerCount(), 1u);
    EXPECT_EQ(runLoop.timerCount(), 1u);

    // The refused resize leaves the view with a positive size.
    EXPECT_NE(view->onSize(&empty), kResultTrue);
    ViewRect current;
    ASSERT_EQ(view->getSize(&current), kResultTrue);
    EXPECT_GT(current.getWidth(), 0);
    EXPECT_GT(current.getHeight(), 0);
    runLoop.runFor(50ms);

    EXPECT_EQ(view->removed(), kResultTrue);
    // The second removed() finds nothing attached and returns kResultFalse.
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);

    // And it attaches again after all that.
    EXPECT_EQ(view->attached(host->parentHandle(), kX11), kResultTrue);
    runLoop.runFor(50ms);
    EXPECT_EQ(view->removed(), kResultTrue);
}

// A host that keeps the handlers it was given and calls them after the
// editor has gone: the calls must land nowhere.
class KeepingRunLoop final : public Linux::IRunLoop {
public:
    // Every call is passed on to the real loop, so the editor runs as usual; on top of that, each
    // handler is held in an IPtr, which keeps it alive past its unregistering and even past the
    // view.
    explicit KeepingRunLoop(vst3host::RunLoop& inner) : inner_(inner) {}
    // fds_ runs in parallel with events_, so each kept handler is called back later with the
    // descriptor it registered.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        events_.emplace_back(handler);
        fds_.push_back(fd);
        return inner_.registerEventHandler(handler, fd);
    }
    // Unregistering is passed on, but the kept handler is not dropped, so callEverything() can
    // still reach it.
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        return inner_.unregisterEventHandler(handler);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        timers_.emplace_back(handler);
        return inner_.registerTimer(handler, ms);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        return inner_.unregisterTimer(handler);
    }
    // Fires every kept handler as if its descriptor were readable or its timer had expired,
    // whether or not it is still registered.
    void callEverything() {
        for (size_t i = 0; i < events_.size(); ++i)
            events_[i]->onFDIsSet(fds_[i]);
        for (auto& timer : timers_)
            timer->onTimer();
    }
    // The number of handlers kept: each fd handler and each timer counts once.
    size_t kept() const { return events_.size() + timers_.size(); }

    // Answers for IRunLoop and FUnknown only, which is enough for the frame to hand it out as the
    // host's run loop.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on the test's stack, so reference counting is a no-op.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    vst3host::RunLoop& inner_;
    // IPtr takes a reference on each handler it is given, which keeps the handler alive.
    std::vector<IPtr<Linux::IEventHandler>> events_;
    std::vector<int> fds_;
    std::vector<IPtr<Linux::ITimerHandler>> timers_;
};

TEST_F(EditorX11, HandlersCalledAfterRemovedDoNothing) {
    // The keeping loop wraps the fixture's real loop, so the run-loop counts below still see
    // registrations.
    KeepingRunLoop keeping(runLoop);
    vst3host::PlugFrame keepingFrame(&keeping);
    ASSERT_EQ(view->setFrame(&keepingFrame), kResultTrue);
    ASSERT_EQ(view->attached(host->parentHandle(), kX11), kResultTrue);
    runLoop.runFor(50ms);
    // One attach registered two things: one fd handler and one timer.
    ASSERT_EQ(keeping.kept(), 2u);
    ASSERT_EQ(view->removed(), kResultTrue);
    EXPECT_EQ(runLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop.timerCount(), 0u);
    // First round: the editor is detached but the view still exists.
    keeping.callEverything();
    view->setFrame(nullptr);
    // Clearing the view releases the last reference the test holds, so the second round calls
    // handlers that only the kept IPtrs keep alive. The test passes if neither round crashes or
    // paints.
    view = nullptr; // the editor is gone entirely
    keeping.callEverything();
}

} // namespace
} // namespace qz::testing
