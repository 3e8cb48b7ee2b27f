// Slider presses per mouse mode: where the handle is grabbed, when the value
// jumps, which presses are refused, and how the "mode" attribute is read.
#include "editortesting.h"

#include "ui/lib/controls/cslider.h"
#include "ui/lib/viewfactory.h"

using namespace VSTGUI;

namespace qz::testing {
namespace {

// Counts edit gestures and value changes.
struct Listener : IControlListener {
    // Counters for the press cases: after a press, begins minus ends is 1 exactly when an edit
    // gesture is still open, and the tests read that as a drag having started.
    int begins = 0, changes = 0, ends = 0;
    void valueChanged(CControl*) override { ++changes; }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
};

// A slider alone in a frame, at the frame's origin.
struct SliderFixture {
    // The destructor destroys this frame through CView::destroy, and slider points into its tree,
    // so slider is not freed on its own.
    CFrame* frame;
    CSlider* slider;
    // The slider gets this listener before the constructor's setValue. The wheel test expects
    // exactly three changes from three notches, so that setValue is not counted.
    Listener listener;

    // Vertical from the bottom: 40 x 200, handle 40 x 20, handle range 180.
    // Horizontal: 200 x 30, handle 20 x 30, handle range 180.
    SliderFixture(bool horizontal, const char* mode, float value) {
        // When mode is null the mode attribute is left out, so the slider falls back to the global
        // mode. The default-value of 0.5 is what the Alt-click cases reset to.
        std::string body = std::string("<view class=\"CSlider\" origin=\"0, 0\" ")
                           + (horizontal ? "size=\"200, 30\" orientation=\"horizontal\" handle-size=\"20, 30\""
                                         : "size=\"40, 200\" orientation=\"vertical\" handle-size=\"40, 20\"")
                           + (mode ? std::string(" mode=\"") + mode + "\"" : std::string()) + " default-value=\"0.5\"/>";
        UIDescription description;
        EXPECT_TRUE(description.parseText(descriptionText(body, "", horizontal ? "200, 30" : "40, 200"), "."));
        CView* root = description.createView("view", nullptr);
        // The frame takes the root view's size, and the slider sits at origin 0, 0, so the press
        // points in the cases are also slider coordinates.
        frame = new CFrame(root->getViewSize());
        frame->addView(root);
        slider = first<CSlider>(frame);
        slider->setListener(&listener);
        // At 0.25 the vertical handle's top is at (1 - 0.25) * 180 = 135 and the horizontal
        // handle's left is at 0.25 * 180 = 45. The spans the press cases rely on come from these.
        slider->setValue(value);
    }
    ~SliderFixture() { CView::destroy(frame); }
};

// With no mode attribute the global mode applies, which is QZ free click by default. In that mode
// a press from y 135 up to, but not including, y 155 is on the handle and keeps 0.25. A press at y
// 155 jumps to 1 - (155 - 9) * k, about 0.1889.
struct Press {
    const char* name;
    bool horizontal;
    const char* mode; // null: no attribute
    CPoint at;
    // Each case's modifiers are combined with kLButton at the press.
    uint32_t modifiers;
    float expected;   // value right after the press
    bool dragStarts;
};

// A handle move of 10 pixels is therefore 10 * k, about 0.0556 of the value.
constexpr float k = 1.0f / 180; // one pixel of handle range

class SliderPress : public ::testing::TestWithParam<Press> {};

// Every case starts from 0.25 and is checked right after mouseDown. The mouseUp only closes
// whatever gesture the press opened.
TEST_P(SliderPress, SetsTheValueThePressCalls) {
    const Press& p = GetParam();
    SliderFixture f(p.horizontal, p.mode, 0.25f);
    // In the default mode an Alt press resets the value to the 0.5 default anywhere and leaves no
    // drag open. In relative touch it resets only on the handle.
    f.frame->mouseDown(p.at, kLButton | p.modifiers);
    EXPECT_NEAR(f.slider->getValue(), p.expected, 1e-5);
    EXPECT_EQ(f.listener.begins - f.listener.ends, p.dragStarts ? 1 : 0); // an edit left open is a drag
    f.frame->mouseUp(p.at, kLButton);
}

// At value 0.25 the vertical handle spans y 135 to 155 (centre 145); the
// horizontal one spans x 45 to 65.
INSTANTIATE_TEST_SUITE_P(
    Modes, SliderPress,
    ::testing::Values(
        Press {"qzDefaultInsideHandleKeepsValue", false, nullptr, {20, 140}, 0, 0.25f, true},
        Press {"qzDefaultTopEdgeIsInside", false, nullptr, {20, 135}, 0, 0.25f, true},
        Press {"qzDefaultBottomEdgeIsOutsideAndJumps", false, nullptr, {20, 155}, 0, 1 - (155 - 9) * k, true},
        Press {"qzDefault30AboveCentreJumps", false, nullptr, {20, 115}, 0, 1 - (115 - 9) * k, true},
        Press {"qzNamedInsideKeepsValue", false, "QZ free click", {5, 150}, 0, 0.25f, true},
        Press {"freeClickInsideJumpsToCentre", false, "free click", {20, 140}, 0, 1 - (140 - 9) * k, true},
        Press {"touchOutsideIgnored", false, "touch", {20, 115}, 0, 0.25f, false},
        Press {"touchInsideKeepsValue", false, "touch", {20, 150}, 0, 0.25f, true},
        Press {"relativeTouchOutsideTakenNoJump", false, "relative touch", {20, 60}, 0, 0.25f, true},
        Press {"rampOutsideWaitsForTimer", false, "ramp", {20, 60}, 0, 0.25f, true},
        Press {"altClickResetsAnywhereInQz", false, nullptr, {20, 20}, kAlt, 0.5f, false},
        Press {"altClickOutsideRelativeTouchNoReset", false, "relative touch", {20, 20}, kAlt, 0.25f, true},
        Press {"altClickOnHandleRelativeTouchResets", false, "relative touch", {20, 140}, kAlt, 0.5f, false},
        Press {"shiftPressDoesNotMove", false, nullptr, {20, 60}, kShift, 0.25f, true},
        Press {"horizontalQzNearRightEndKeepsValue", true, nullptr, {63, 5}, 0, 0.25f, true},
        Press {"horizontalQzLowInHandleKeepsValue", true, nullptr, {63, 28}, 0, 0.25f, true},
        Press {"horizontalQzRightEdgeJumps", true, nullptr, {65, 15}, 0, (65 - 9) * k, true},
        Press {"horizontalQzLeftEdgeInside", true, nullptr, {45, 15}, 0, 0.25f, true},
        Press {"horizontalFreeClickJumps", true, "free click", {50, 15}, 0, (50 - 9) * k, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The press lands on the handle and keeps 0.25. Moving 10 pixels up adds 10 * k, giving about
// 0.3056. The whole drag is one begin and one end.
TEST(SliderDrag, TenPixelsUpRaisesByTenOverTheRange) {
    SliderFixture f(false, nullptr, 0.25f);
    f.frame->mouseDown({20, 140}, kLButton);
    f.frame->mouseMoved({20, 130}, kLButton);
    EXPECT_NEAR(f.slider->getValue(), 0.25f + 10 * k, 1e-5);
    f.frame->mouseUp({20, 130}, kLButton);
    EXPECT_EQ(f.listener.begins, 1);
    EXPECT_EQ(f.listener.ends, 1);
}

// With Shift held, 10 pixels move only 10 * k / 10 = k, giving about 0.2556. Releasing Shift
// mid-drag continues from there: the next 10 pixels add 10 * k, about 0.3111 in all.
TEST(SliderDrag, ShiftDividesTheMovementByTheZoomFactor) {
    SliderFixture f(false, nullptr, 0.25f);
    f.frame->mouseDown({20, 140}, kLButton | kShift);
    f.frame->mouseMoved({20, 130}, kLButton | kShift);
    EXPECT_NEAR(f.slider->getValue(), 0.25f + 10 * k / 10, 1e-5);
    // Letting go of Shift carries on from there without a jump.
    f.frame->mouseMoved({20, 120}, kLButton);
    EXPECT_NEAR(f.slider->getValue(), 0.25f + 1 * k + 10 * k, 1e-5);
}

// A ramp press at y 60 is outside the handle, so it leaves 0.25 until a tick; the first tick
// brings it to 0.30. After 41 ticks the value is 1 - 50 * k, about 0.7222. The handle's top is
// then at y 50 and its centre at 60.
TEST(SliderDrag, RampMovesTowardsTheMouseOnEachTick) {
    SliderFixture f(false, "ramp", 0.25f);
    f.frame->mouseDown({20, 60}, kLButton);
    f.frame->tick();
    EXPECT_NEAR(f.slider->getValue(), 0.30f, 1e-5);
    for (int i = 0; i < 40; ++i)
        f.frame->tick();
    // Arrived: the handle's centre is under the mouse.
    EXPECT_NEAR(f.slider->getValue(), 1 - (60 - 10) * k, 1e-5);
    f.frame->mouseUp({20, 60}, kLButton);
}

// Each notch adds 0.02. A pause one tick short of kWheelGestureEndTicks keeps the run open, so
// three notches make one begin, three changes and reach 0.31. A full kWheelGestureEndTicks of
// ticks closes the gesture.
TEST(SliderWheel, ARunOfNotchesIsOneGestureEndedAfterAPause) {
    SliderFixture f(false, nullptr, 0.25f);
    EXPECT_TRUE(f.frame->mouseWheel({20, 100}, 1.f, 0));
    EXPECT_NEAR(f.slider->getValue(), 0.27f, 1e-5) << "one notch, one wheel step";
    for (int notch = 0; notch < 2; ++notch) {
        for (int i = 0; i < CControl::kWheelGestureEndTicks - 1; ++i)
            f.frame->tick(); // a pause just short of the end
        EXPECT_TRUE(f.frame->mouseWheel({20, 100}, 1.f, 0));
    }
    EXPECT_NEAR(f.slider->getValue(), 0.31f, 1e-5);
    EXPECT_EQ(f.listener.begins, 1);
    EXPECT_EQ(f.listener.changes, 3);
    EXPECT_EQ(f.listener.ends, 0) << "still inside the gesture";
    for (int i = 0; i < CControl::kWheelGestureEndTicks; ++i)
        f.frame->tick();
    EXPECT_EQ(f.listener.ends, 1);
    EXPECT_FALSE(f.slider->isWheelGestureOpen());

    // The next notch begins a new gesture; a press ends it at once.
    EXPECT_TRUE(f.frame->mouseWheel({20, 100}, -1.f, 0));
    EXPECT_EQ(f.listener.begins, 2);
    // At 0.29 the handle spans roughly y 128 to 148, so y 195 is outside it. The press closes the
    // wheel gesture first (ends 2) and then opens its own drag (begins 3).
    f.frame->mouseDown({20, 195}, kLButton);
    EXPECT_EQ(f.listener.ends, 2) << "the wheel gesture ended before the drag began";
    EXPECT_EQ(f.listener.begins, 3);
    f.frame->mouseUp({20, 195}, kLButton);
    EXPECT_EQ(f.listener.ends, 3);
}

// One row for the attribute test: the free-click and mode attributes to write, the mode they
// should give and the text read back for "mode".
struct ModeAttribute {
    const char* freeClick; // null: no attribute
    const char* mode;      // null: no attribute
    CSliderMode expected;
    const char* readBack;
};

class SliderModeAttribute : public ::testing::TestWithParam<ModeAttribute> {};

TEST_P(SliderModeAttribute, AppliesAndReadsBack) {
    const ModeAttribute& c = GetParam();
    std::string attrs;
    if (c.freeClick)
        attrs += std::string(" free-click=\"") + c.freeClick + "\"";
    if (c.mode)
        attrs += std::string(" mode=\"") + c.mode + "\"";
    BuiltViews built;
    // The slider is 20 x 100, and each attribute is appended only when its field is non-null.
    ASSERT_TRUE(buildViews(built, descriptionText("<view class=\"CSlider\" origin=\"0, 0\" size=\"20, 100\"" + attrs + "/>")));
    auto* slider = first<CSlider>(built.frame.get());
    EXPECT_EQ(slider->getSliderMode(), c.expected);
    std::string value;
    // The value is read back through the view factory, so a name it did not accept reads back as
    // "use global".
    ASSERT_TRUE(ViewFactory::getAttributeValue(slider, "mode", value));
    EXPECT_EQ(value, c.readBack);
}

// Mode names are case-sensitive: "Ramp" and "qz free click" fall back to UseGlobal. Alone,
// free-click "true" gives free click and "yes" gives touch. When both attributes are present, mode
// wins.
INSTANTIATE_TEST_SUITE_P(
    Names, SliderModeAttribute,
    ::testing::Values(ModeAttribute {nullptr, nullptr, CSliderMode::UseGlobal, "use global"},
                      ModeAttribute {nullptr, "touch", CSliderMode::Touch, "touch"},
                      ModeAttribute {nullptr, "relative touch", CSliderMode::RelativeTouch, "relative touch"},
                      ModeAttribute {nullptr, "free click", CSliderMode::FreeClick, "free click"},
                      ModeAttribute {nullptr, "QZ free click", CSliderMode::QZFreeClick, "QZ free click"},
                      ModeAttribute {nullptr, "ramp", CSliderMode::Ramp, "ramp"},
                      ModeAttribute {nullptr, "use global", CSliderMode::UseGlobal, "use global"},
                      ModeAttribute {nullptr, "Ramp", CSliderMode::UseGlobal, "use global"},
                      ModeAttribute {nullptr, "qz free click", CSliderMode::UseGlobal, "use global"},
                      ModeAttribute {"true", nullptr, CSliderMode::FreeClick, "free click"},
                      ModeAttribute {"yes", nullptr, CSliderMode::Touch, "touch"},
                      ModeAttribute {"true", "touch", CSliderMode::Touch, "touch"},
                      ModeAttribute {"false", "ramp", CSliderMode::Ramp, "ramp"}));

// Checks the enum's numbers and the order of the names the factory offers for "mode".
TEST(SliderModes, ValuesNamesAndGlobalMode) {
    EXPECT_EQ(static_cast<int>(CSliderMode::QZFreeClick), 3);
    EXPECT_EQ(static_cast<int>(CSliderMode::Ramp), 4);
    EXPECT_EQ(static_cast<int>(CSliderMode::UseGlobal), 5);
    EXPECT_EQ(ViewFactory::getPossibleListValues("mode"),
              (std::vector<std::string> {"touch", "relative touch", "free click", "QZ free click", "ramp", "use global"}));
    EXPECT_EQ(CSliderBase::getGlobalMode(), CSliderMode::QZFreeClick);
    // The global mode is shared static state that the null-mode press cases depend on. Setting
    // UseGlobal leaves it at QZ free click, so this call changes nothing for them.
    CSliderBase::setGlobalMode(CSliderMode::UseGlobal);
    EXPECT_EQ(CSliderBase::getGlobalMode(), CSliderMode::QZFreeClick);
}

} // namespace
} // namespace qz::testing
