// The LV2 UI loaded as LV2 hosts load it: lilv finds it through the bundle's
// Turtle files, suil instantiates its binary into a parent window of ours on
// a private Xvfb, with ui:resize, ui:touch and the idle interface; XTest
// plays the user. The plug-in itself is not loaded: the UI must live on port
// events and port writes alone. The bundle is the one on LV2_PATH (the
// build's; the package check points it at the installed one).
#include "lv2testhost.h"

#include "../editor_x11/xvfb_server.h"
#include "../support/descriptionlayout.h"

#include "lv2/portlayout.h"
#include "lv2/lv2uris.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (Status, None, Bool) would rename names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "../support/x11windows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

// The stereo plug-in's ports, which the UI is opened for unless a test says
// otherwise.
constexpr uint32_t parameterPort(uint32_t id) { return qz::lv2::kStereoPorts.parameterPort(id); }
using qz::testing::PixelRect;
using qz::testing::capturePixels;
using qz::testing::viewRectIn;

// Counts the entries in /proc/self/fd. These include . and .. and the descriptor opendir itself
// holds, so only the difference between two calls means anything; if /proc cannot be opened, the
// result is 0.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// What the UI told the host, in order.
struct HostEvent {
    // Write carries the float that was written; TouchBegin and TouchEnd carry 0.
    enum Kind { Write, TouchBegin, TouchEnd } kind;
    uint32_t port;
    float value;
};

// What the host offers the UI.
struct Options {
    bool parent = true;
    bool touch = true;
    float scaleFactor = 0; // 0: no option
    // The plug-in URI passed to suil: the stereo plug-in unless a test picks another.
    const char* pluginUri = qz::lv2::kPluginUri;
};

class Lv2UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        xvfb = qz::testing::XvfbServer::start(why);
        // Without a usable Xvfb the test is skipped rather than failed.
        if (!xvfb)
            GTEST_SKIP() << why;
        // The UI opens its own connection to the display the host uses.
        ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);
        // The test's own connection, used for the parent window, for reading pixels and for XTest
        // input.
        display = XOpenDisplay(xvfb->displayName().c_str());
        ASSERT_NE(display, nullptr);
        // An 800x500 parent on the root window; the editor is expected to open inside it at
        // 772x500.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 500, 0, 0, 0);
        XMapWindow(display, parent);
        // XSync makes sure the parent exists on the server before the UI creates its window in it.
        XSync(display, False);

        const LilvPlugin* plugin = world.plugin(qz::lv2::kPluginUri);
        ASSERT_NE(plugin, nullptr) << "the plug-in is not found through LV2_PATH";
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        const LilvUI* ui = lilv_uis_get_by_uri(uis, world.uri(qz::lv2::kUiUri));
        ASSERT_NE(ui, nullptr) << "the plug-in announces no UI";
        ASSERT_TRUE(lilv_ui_is_a(ui, world.uri(LV2_UI__X11UI)));
        // lilv_file_uri_parse returns allocated paths; they are copied into strings and then
        // released with lilv_free.
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        uiBundle = bundle;
        uiBinary = binary;
        lilv_free(bundle);
        lilv_free(binary);
        lilv_uis_free(uis);
    }

    void TearDown() override {
        // The UI instance is freed before the suil host and the display it uses.
        close();
        if (host)
            suil_host_free(host);
        if (display)
            XCloseDisplay(display);
    }

    // Instantiates the UI through suil; false when suil (that is, the UI)
    // refuses.
    bool open(const Options& options = {}) {
        // open may be called more than once in a test, and each call starts with a fresh host.
        if (host)
            suil_host_free(host);
        host = suil_host_new(&Lv2UiTest::writePort, nullptr, nullptr, nullptr);
        // The touch callback is registered only when requested, so a test can run the UI without
        // touch.
        if (options.touch)
            suil_host_set_touch_func(host, &Lv2UiTest::touchPort);
        resizeFeature = {this, &Lv2UiTest::resizeUi};
        // Kept in a member because the option's value points at it for as long as the UI lives.
        scaleFactor = options.scaleFactor;
        optionList.clear();
        if (options.scaleFactor > 0)
            optionList.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof(float),
                                  urids.map(LV2_ATOM__Float), &scaleFactor});
        // An entry with key 0 and a null value ends the options array.
        optionList.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

        std::vector<LV2_Feature> list;
        // The parent's X window ID travels in the feature's pointer field.
        if (options.parent)
            list.push_back({LV2_UI__parent, reinterpret_cast<void*>(parent)});
        list.push_back({LV2_UI__resize, &resizeFeature});
        list.push_back({LV2_UI__idleInterface, nullptr});
        list.push_back({LV2_URID__map, urids.feature()});
        list.push_back({LV2_OPTIONS__options, optionList.data()});
        // The features are copied into members so the pointers handed to suil stay valid while the
        // instance lives; the pointer list ends with null.
        featureList = list;
        featurePointers.clear();
        for (LV2_Feature& f : featureList)
            featurePointers.push_back(&f);
        featurePointers.push_back(nullptr);

        // Host container type and UI type are both X11UI, so the widget is the UI's own X11 window
        // inside the parent.
        instance = suil_instance_new(host, this, LV2_UI__X11UI, options.pluginUri, qz::lv2::kUiUri, LV2_UI__X11UI,
                                     uiBundle.c_str(), uiBinary.c_str(), featurePointers.data());
        if (!instance)
            return false;
        // May be null; the first test checks it, and pumpUntil calls through it without a check.
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(instance, LV2_UI__idleInterface));
        return true;
    }

    // Where the description in the UI's bundle puts a view.
    PixelRect viewRect(const std::string& viewClass, const std::string& tag) const {
        return viewRectIn(uiBundle + "/plug.uidesc", viewClass, tag);
    }

    void close() {
        if (instance) {
            suil_instance_free(instance);
            instance = nullptr;
        }
    }

    // suil returns the widget as a pointer; for an X11 UI it carries the window ID, which is
    // recovered through uintptr_t.
    Window widget() const { return static_cast<Window>(reinterpret_cast<uintptr_t>(suil_instance_get_widget(instance))); }

    // The host's loop: idle calls at about 60 Hz until done.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15000ms) {
        // Each round makes one idle call, flushes X, then tests done, so done always sees at least
        // one idle call. The loop returns false when idle returns non-zero, meaning the UI asks to
        // close, or when the limit passes; 16 ms sleeps give about 60 rounds a second.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            lastIdle = idleInterface->idle(suil_instance_get_handle(instance));
            XSync(display, False);
            if (done())
                return true;
            if (lastIdle != 0 || std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(16ms);
        }
    }
    void pumpFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        // This returns early only if the UI's idle asks to close; the result is not needed here.
        pumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }

    void portEvent(uint32_t port, float value) {
        // Protocol 0 is the plain float protocol for LV2 UI port events.
        suil_instance_port_event(instance, port, sizeof(float), 0, &value);
    }

    // Pixels are read from the parent window, so rects are in parent coordinates, the same ones
    // the description's layout uses.
    std::vector<unsigned long> capture(const PixelRect& r) const { return capturePixels(display, parent, r); }
    size_t childWindows() const { return qz::testing::childWindows(display, parent).size(); }
    // The number of distinct pixel values; a blank or flat window gives very few.
    static size_t colours(const std::vector<unsigned long>& pixels) {
        return std::set<unsigned long>(pixels.begin(), pixels.end()).size();
    }

    void moveTo(int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        // XTest moves the pointer in root coordinates, so the parent-relative point is translated
        // first.
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        XSync(display, False);
    }
    void button(bool press) {
        XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
        XSync(display, False);
    }
    void typeKey(KeySym symbol) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), False, CurrentTime);
        XSync(display, False);
    }
    // A press and release, handled before the next one.
    void click(int x, int y) {
        moveTo(x, y);
        button(true);
        // Pumping between press and release lets the UI handle the press before the release
        // arrives.
        pumpFor(40ms);
        button(false);
        pumpFor(40ms);
    }

    // Keeps one port's events in the order they were recorded.
    std::vector<HostEvent> eventsOf(uint32_t port) const {
        std::vector<HostEvent> out;
        for (const HostEvent& e : events)
            if (e.port == port)
                out.push_back(e);
        return out;
    }

    static void writePort(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                          const void* buffer) {
        auto* self = static_cast<Lv2UiTest*>(controller);
        // Anything other than one float on protocol 0 fails the test instead of being recorded.
        if (size != sizeof(float) || protocol != 0) {
            ADD_FAILURE() << "a write that is not one float";
            return;
        }
        self->events.push_back({HostEvent::Write, port, *static_cast<const float*>(buffer)});
    }
    static void touchPort(SuilController controller, uint32_t port, bool grabbed) {
        static_cast<Lv2UiTest*>(controller)->events.push_back(
            {grabbed ? HostEvent::TouchBegin : HostEvent::TouchEnd, port, 0});
    }
    // Records each requested size and returns 0, accepting every resize.
    static int resizeUi(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<Lv2UiTest*>(handle)->resized.emplace_back(width, height);
        return 0;
    }

    std::unique_ptr<qz::testing::XvfbServer> xvfb;
    Display* display = nullptr;
    Window parent = 0;
    lv2test::World world;
    lv2test::UridMap urids;
    std::string uiBundle, uiBinary;

    SuilHost* host = nullptr;
    SuilInstance* instance = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resizeFeature {};
    float scaleFactor = 0;
    std::vector<LV2_Options_Option> optionList;
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> featurePointers;
    // Return value of the last idle call; non-zero means the UI asked to close.
    int lastIdle = 0;

    std::vector<HostEvent> events;
    // Sizes the UI requested through ui:resize, in order.
    std::vector<std::pair<int, int>> resized;
};

TEST_F(Lv2UiTest, OpensAsAChildOfTheParentAnnouncesItsSizeAndPaints) {
    ASSERT_TRUE(open());
    ASSERT_NE(idleInterface, nullptr) << "no idle interface";
    const Window editor = widget();
    ASSERT_NE(editor, 0u);

    Window root = 0, parentOfEditor = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree also returns the editor's children; they are not needed and are freed at once.
    ASSERT_TRUE(XQueryTree(display, editor, &root, &parentOfEditor, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(parentOfEditor, parent);
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, editor, &attributes));
    EXPECT_EQ(attributes.width, 772);
    EXPECT_EQ(attributes.height, 500);
    EXPECT_EQ(attributes.map_state, IsViewable);
    ASSERT_FALSE(resized.empty());
    // The last size requested through ui:resize must match the window's actual 772x500.
    EXPECT_EQ(resized.back(), std::make_pair(772, 500));

    // Painted: the editor's picture, not one flat colour.
    EXPECT_TRUE(pumpUntil([&] { return colours(capture({0, 0, 772, 500})) > 50; }));
    // 0: the UI never asked to close while being pumped.
    EXPECT_EQ(lastIdle, 0);
    EXPECT_TRUE(events.empty()) << "opening wrote to a port";
}

TEST_F(Lv2UiTest, PortEventsMoveAMeterAndAControlWithoutWritingBack) {
    ASSERT_TRUE(open());
    const PixelRect meter = viewRect("CVuMeter", "VuIn");
    const PixelRect slider = viewRect("CSlider", "Threshold");
    ASSERT_GT(meter.width, 0);
    ASSERT_GT(slider.width, 0);
    // Lets the first paint settle before the reference pictures are taken.
    pumpFor(200ms);
    const auto meterBefore = capture(meter);
    const auto sliderBefore = capture(slider);

    portEvent(parameterPort(qz::kVuIn), 0.9f);
    EXPECT_TRUE(pumpUntil([&] { return capture(meter) != meterBefore; })) << "the meter did not move";
    // The meter's event must leave the slider's picture untouched.
    EXPECT_EQ(capture(slider), sliderBefore);

    portEvent(parameterPort(qz::kThreshold), -35.0f);
    EXPECT_TRUE(pumpUntil([&] { return capture(slider) != sliderBefore; })) << "the slider did not move";

    // Ports that are no control's, and values of another format, are ignored.
    const float ignored = 1.0f;
    // Four events the UI must not act on: an audio input port, the latency port, protocol 1
    // instead of 0, and a port index past every port.
    suil_instance_port_event(instance, qz::lv2::kStereoPorts.input(0), sizeof(float), 0, &ignored);
    suil_instance_port_event(instance, qz::lv2::kStereoPorts.latencyPort(), sizeof(float), 0, &ignored);
    suil_instance_port_event(instance, parameterPort(qz::kThreshold), sizeof(float), 1, &ignored);
    suil_instance_port_event(instance, 999, sizeof(float), 0, &ignored);
    pumpFor(100ms);
    EXPECT_TRUE(events.empty()) << "a port event was written back";
}

TEST_F(Lv2UiTest, DraggingASliderWritesItsPortBetweenTouchBeginAndEnd) {
    ASSERT_TRUE(open());
    const PixelRect slider = viewRect("CSlider", "Threshold");
    pumpFor(100ms);
    moveTo(slider.centreX(), slider.centreY());
    button(true);
    pumpFor(40ms);
    // Six steps of 8 px down, up to 48 px below the centre, each one pumped so the UI sees
    // separate motions.
    for (int dy = 8; dy <= 48; dy += 8) {
        moveTo(slider.centreX(), slider.centreY() + dy);
        pumpFor(30ms);
    }
    button(false);
    pumpFor(60ms);

    const auto threshold = eventsOf(parameterPort(qz::kThreshold));
    ASSERT_GE(threshold.size(), 3u);
    EXPECT_EQ(threshold.front().kind, HostEvent::TouchBegin);
    EXPECT_EQ(threshold.back().kind, HostEvent::TouchEnd);
    int writes = 0;
    // Everything between the first and last events must be a write within the slider's range of
    // -40 to 0.
    for (size_t i = 1; i + 1 < threshold.size(); ++i) {
        ASSERT_EQ(threshold[i].kind, HostEvent::Write) << "touch inside the gesture at " << i;
        EXPECT_GE(threshold[i].value, -40.0f);
        EXPECT_LE(threshold[i].value, 0.0f);
        ++writes;
    }
    EXPECT_GE(writes, 2);
    // Dragged down from the middle: below the default -20 dB.
    EXPECT_LT(threshold[threshold.size() - 2].value, -21.0f);
    // Every recorded event belongs to Threshold's port.
    EXPECT_EQ(events.size(), threshold.size()) << "other ports were written";
}

TEST_F(Lv2UiTest, ATypedValueIsOneWriteInsideOneTouch) {
    ASSERT_TRUE(open());
    const PixelRect field = viewRect("CTextEdit", "Threshold");
    ASSERT_GT(field.width, 0);
    pumpFor(100ms);
    // A double-click opens the field with the value selected; what is typed
    // replaces it.
    moveTo(field.centreX(), field.centreY());
    // Two press/release pairs with no pumping in between, delivered back to back as one
    // double-click.
    for (int i = 0; i < 2; ++i) {
        button(true);
        button(false);
    }
    pumpFor(150ms);
    // Types -30 then Enter, pumping after each key so the field handles them in order.
    for (KeySym key : {XK_minus, XK_3, XK_0, XK_Return}) {
        typeKey(key);
        pumpFor(30ms);
    }
    // Waits, for at most 3 s, until the last event recorded is a TouchEnd.
    ASSERT_TRUE(pumpUntil([&] { return !events.empty() && events.back().kind == HostEvent::TouchEnd; }, 3000ms));
    const uint32_t port = parameterPort(qz::kThreshold);
    // Exactly three events: one touch begin, one write and one touch end, with nothing recorded
    // for the single keystrokes.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, HostEvent::TouchBegin);
    EXPECT_EQ(events[0].port, port);
    EXPECT_EQ(events[1].kind, HostEvent::Write);
    EXPECT_EQ(events[1].port, port);
    EXPECT_NEAR(events[1].value, -30.0f, 1e-4);
    EXPECT_EQ(events[2].kind, HostEvent::TouchEnd);
    EXPECT_EQ(events[2].port, port);
}

TEST_F(Lv2UiTest, TheBypassButtonSwitchesTheEnablePortOff) {
    ASSERT_TRUE(open());
    pumpFor(100ms);
    const PixelRect bypass = viewRect("COnOffButton", "Bypass");
    click(bypass.centreX(), bypass.centreY());
    const auto enable = eventsOf(parameterPort(qz::kBypass));
    ASSERT_EQ(enable.size(), 3u);
    EXPECT_EQ(enable[0].kind, HostEvent::TouchBegin);
    EXPECT_EQ(enable[1].kind, HostEvent::Write);
    EXPECT_EQ(enable[1].value, 0.0f) << "Bypass on is the enable port at 0";
    EXPECT_EQ(enable[2].kind, HostEvent::TouchEnd);

    // The host's echo of that write, and a later switch back by the host.
    events.clear();
    // An echo of 0, then a switch to 1 by the host. If the button ignored the host, it would still
    // be on and the next click would write 1 instead of 0.
    portEvent(parameterPort(qz::kBypass), 0.0f);
    portEvent(parameterPort(qz::kBypass), 1.0f);
    pumpFor(60ms);
    click(bypass.centreX(), bypass.centreY());
    const auto again = eventsOf(parameterPort(qz::kBypass));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].value, 0.0f) << "the host's switch back did not reach the button";
}

TEST_F(Lv2UiTest, WithoutTouchEditsStillReachTheHost) {
    ASSERT_TRUE(open({.touch = false}));
    pumpFor(100ms);
    // A switch of the first edition, and one whose port follows the latency port.
    for (const auto& [tag, id] : {std::pair("SoftKnee", qz::kSoftKnee), std::pair("Sidechain", qz::kSidechain)}) {
        SCOPED_TRACE(tag);
        events.clear();
        const PixelRect button = viewRect("COnOffButton", tag);
        ASSERT_GT(button.width, 0);
        click(button.centreX(), button.centreY());
        // Without touch, an edit shows as one write alone, with no begin or end around it.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, HostEvent::Write);
        EXPECT_EQ(events[0].port, parameterPort(id));
        // 1.0: the click turns the switch on from its starting state of off.
        EXPECT_EQ(events[0].value, 1.0f);
    }
}

// Shown for the mono plug-in, the UI maps that plug-in's ports: a port
// event moves the control whose port it is there, an edit writes there.
TEST_F(Lv2UiTest, ForTheMonoPluginItSpeaksThroughTheMonoPluginsPorts) {
    const qz::lv2::PortLayout& mono = qz::lv2::kMonoPorts;
    ASSERT_TRUE(open({.pluginUri = qz::lv2::kMonoPluginUri}));
    const PixelRect slider = viewRect("CSlider", "Threshold");
    pumpFor(200ms);
    const auto before = capture(slider);
    // The stereo plug-in's Threshold port is Output Gain's in the mono one.
    ASSERT_EQ(mono.parameterOfPort(parameterPort(qz::kThreshold)), qz::kOutputGain);
    portEvent(parameterPort(qz::kThreshold), -35.0f);
    pumpFor(150ms);
    // Port numbers now follow the mono layout, so the stereo Threshold port number must not move
    // the Threshold slider.
    EXPECT_EQ(capture(slider), before) << "the stereo plug-in's port moved Threshold";
    portEvent(mono.parameterPort(qz::kThreshold), -35.0f);
    EXPECT_TRUE(pumpUntil([&] { return capture(slider) != before; })) << "the slider did not move";
    EXPECT_TRUE(events.empty()) << "a port event was written back";

    const PixelRect softKnee = viewRect("COnOffButton", "SoftKnee");
    click(softKnee.centreX(), softKnee.centreY());
    const auto knee = eventsOf(mono.parameterPort(qz::kSoftKnee));
    ASSERT_EQ(knee.size(), 3u);
    EXPECT_EQ(knee[1].kind, HostEvent::Write);
    EXPECT_EQ(knee[1].value, 1.0f);
    // Every recorded event belongs to the mono Soft Knee port.
    EXPECT_EQ(events.size(), knee.size()) << "other ports were written";
}

TEST_F(Lv2UiTest, TheHostsScaleFactorScalesTheWindow) {
    ASSERT_TRUE(open({.scaleFactor = 2.0f}));
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, widget(), &attributes));
    // Twice the 772x500 of scale factor 1 in each direction.
    EXPECT_EQ(attributes.width, 1544);
    EXPECT_EQ(attributes.height, 1000);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.back(), std::make_pair(1544, 1000));
}

TEST_F(Lv2UiTest, RefusesWithoutAParentOrForAnotherPlugin) {
    // Each call to open frees the previous host first, so the two refusals are independent.
    EXPECT_FALSE(open({.parent = false}));
    EXPECT_FALSE(open({.pluginUri = "urn:example:other"}));
    // A refused instance leaves no child window under the parent.
    EXPECT_EQ(childWindows(), 0u) << "a refused UI left a window";
}

TEST_F(Lv2UiTest, CleanupLeavesNoWindowAndNoConnection) {
    // The first round loads what stays loaded (fonts, the module itself).
    ASSERT_TRUE(open());
    pumpFor(100ms);
    close();
    // The baseline is taken after a full open and close, so only what a live UI holds can differ
    // from it.
    const int descriptors = openDescriptors();

    ASSERT_TRUE(open());
    pumpFor(100ms);
    // A live UI holds at least one descriptor more than the baseline.
    EXPECT_GT(openDescriptors(), descriptors) << "the UI's own display connection";
    close();
    // Flushes the test's connection so the window query sees the server's state after the UI is
    // freed.
    XSync(display, False);
    EXPECT_EQ(childWindows(), 0u) << "the editor's window is still there";
    EXPECT_EQ(openDescriptors(), descriptors) << "the UI's display connection is still open";
}

} // namespace
