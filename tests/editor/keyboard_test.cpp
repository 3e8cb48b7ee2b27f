// The editor without a mouse: focus, the stepping keys, typed values, and
// what the host hears of each (one begin/perform/end per key press or typed
// value). Keys come in as a host hands them over (IPlugView::onKeyDown).
#include "plugineditorfixture.h"

#include "ui/lib/controls/cknob.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/cslider.h"
#include "ui/lib/controls/ctextedit.h"
#include "ui/lib/ctextinputview.h"
#include "ui/plugin-bindings/utf16text.h"
#include "ui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

// Parameter ids the tests look controls up by with bound and compare the recorded handler calls
// against.
constexpr Vst::ParamID kAttack = 0, kThreshold = 2, kRatio = 3, kOutputGain = 4, kSoftKnee = 5, kLookAhead = 6,
                       kBypass = 12, kSidechain = 14, kMix = 15;

// The VST 3 key codes a host passes (Steinberg's VirtualKeyCodes).
enum HostKey : int16 {
    // Only the key codes these tests press, as a host passes them to onKeyDown, not the platform's
    // own key codes.
    KEY_BACK = 1, KEY_RETURN = 4, KEY_ESCAPE = 6, KEY_SPACE = 7, KEY_END = 9, KEY_HOME = 10, KEY_LEFT = 11,
    KEY_UP = 12, KEY_RIGHT = 13, KEY_DOWN = 14, KEY_PAGEUP = 15, KEY_PAGEDOWN = 16, KEY_DELETE = 22,
    KEY_F1 = 40,
};
// The Shift bit of the modifiers argument. The test further down passes 1 << 2, a different bit,
// and expects that key to be refused.
constexpr int16 kShiftKey = 1 << 0;

// Adds key and mouse helpers to the PluginEditor fixture, whose editor, frame, controller and
// handler every test here drives.
class Keyboard : public PluginEditor {
protected:
    // Sends the press and then the release, and returns only the press's answer, which is what the
    // tests check. The release keeps each press paired, since a later test shows the editor uses a
    // release only when it used the press.
    tresult press(int16 keyCode, int16 modifiers = 0, char16 character = 0) {
        const tresult down = editor->onKeyDown(character, keyCode, modifiers);
        editor->onKeyUp(character, keyCode, modifiers);
        return down;
    }
    // Sends one key-down per byte with key code 0 and no modifiers, and each one must be used.
    // Bytes go one at a time, so only ASCII text types as written.
    void type(const std::string& text) {
        for (char c : text)
            EXPECT_EQ(editor->onKeyDown(static_cast<char16>(c), 0, 0), kResultTrue) << c;
    }
    // Turns the controller's current normalized value back into the parameter's plain units, so
    // expectations can be written in dB, ms or %.
    double plain(Vst::ParamID id) { return controller->normalizedParamToPlain(id, controller->getParamNormalized(id)); }
    // Only the kinds of the recorded calls, in order, so a whole begin/perform/end sequence
    // compares as one vector.
    std::vector<std::string> callKinds() const {
        std::vector<std::string> kinds;
        for (const auto& call : handler->calls)
            kinds.push_back(call.what);
        return kinds;
    }
    // A plain press followed by a press that carries kDoubleClick at the same point, with no
    // release in between.
    void doubleClick(CView* view) {
        frame->mouseDown(centreOf(view), kLButton);
        frame->mouseDown(centreOf(view), CButtonState(kLButton | kDoubleClick));
    }
};

// Clicking a knob focuses it, and clicking empty panel area clears the focus and repaints where
// the ring was.
TEST_F(Keyboard, AClickedControlTakesTheFocusAndAClickElsewhereTakesItAway) {
    CKnob* attack = bound<CKnob>(kAttack);
    frame->mouseDown(centreOf(attack), kLButton);
    frame->mouseUp(centreOf(attack), kLButton);
    EXPECT_EQ(frame->getFocusView(), attack);
    // Drops what the first click painted, so the next batch holds only what losing the focus
    // repaints.
    frame->takeDirtyRects();
    // A point the test takes to be outside every control.
    frame->mouseDown({5, 320}, kLButton); // the panel's corner
    EXPECT_EQ(frame->getFocusView(), nullptr);
    // The ring disappears: its area is repainted.
    const auto dirty = frame->takeDirtyRects();
    ASSERT_FALSE(dirty.empty());
    // Only the first dirty rect is checked, and it only has to touch the old ring.
    EXPECT_TRUE(dirty.front().rectOverlap(frame->focusRingRect(attack)));
}

// Hiding the focused knob, or removing the focused button, clears the focus, repaints the whole
// ring, and leaves keys to the host.
TEST_F(Keyboard, AHiddenOrRemovedControlLosesTheFocusAndItsRing) {
    CKnob* attack = bound<CKnob>(kAttack);
    frame->setFocusView(attack);
    frame->takeDirtyRects();
    attack->setVisible(false);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    // Unlike the click test, each ring must lie wholly inside one repainted rect, not just overlap
    // it.
    const CRect ring = frame->focusRingRect(attack);
    const auto dirty = frame->takeDirtyRects();
    EXPECT_TRUE(std::any_of(dirty.begin(), dirty.end(), [&](const CRect& r) {
        return r.left <= ring.left && r.top <= ring.top && r.right >= ring.right && r.bottom >= ring.bottom;
    })) << "the whole ring is repainted";
    // With the focus gone, Up reaches no control and is refused.
    EXPECT_EQ(press(KEY_UP), kResultFalse);
    // Shown again before the second half, which works on a different control.
    attack->setVisible(true);

    // The about panel's button (bound to no parameter) taken out of the panel.
    std::vector<COnOffButton*> buttons;
    collect(frame, buttons);
    // A negative tag marks the button that is bound to no parameter.
    const auto about = std::find_if(buttons.begin(), buttons.end(), [](COnOffButton* b) { return b->getTag() < 0; });
    ASSERT_NE(about, buttons.end());
    frame->setFocusView(*about);
    // The ring is measured while the button is still in the tree.
    const CRect aboutRing = frame->focusRingRect(*about);
    frame->takeDirtyRects();
    (*about)->getParentView()->removeView(*about);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    const auto afterRemoval = frame->takeDirtyRects();
    EXPECT_TRUE(std::any_of(afterRemoval.begin(), afterRemoval.end(), [&](const CRect& r) {
        return r.left <= aboutRing.left && r.top <= aboutRing.top && r.right >= aboutRing.right &&
               r.bottom >= aboutRing.bottom;
    }));
    // Space, which a focused switch would use, is refused once that switch is gone.
    EXPECT_EQ(press(KEY_SPACE, 0, ' '), kResultFalse);
}

// One key press and the normalized value it must leave, starting from 0.5.
struct StepCase {
    const char* name;
    int16 keyCode;
    int16 modifiers;
    double expected; // normalized, from 0.5
};

class KeyStep : public Keyboard, public ::testing::WithParamInterface<StepCase> {};

// Each case runs on the Attack and Mix knobs and on the Threshold slider, starting each time from
// 0.5 with the handler's record emptied.
TEST_P(KeyStep, EachPressIsOneCompleteEdit) {
    const StepCase& c = GetParam();
    for (const Vst::ParamID id : {kAttack, kThreshold, kMix}) {
        SCOPED_TRACE(id);
        controller->setParamNormalized(id, 0.5);
        // Threshold is shown by a slider and the other two by knobs.
        CControl* control = id == kThreshold ? static_cast<CControl*>(bound<CSlider>(id)) : bound<CKnob>(id);
        frame->setFocusView(control);
        handler->calls.clear();
        const bool horizontalKey = c.keyCode == KEY_LEFT || c.keyCode == KEY_RIGHT;
        // On the vertical Threshold slider, Left and Right must be refused and must send nothing.
        if (id == kThreshold && horizontalKey) {
            // A vertical slider leaves Left and Right to the host.
            EXPECT_EQ(press(c.keyCode, c.modifiers), kResultFalse);
            EXPECT_TRUE(handler->calls.empty());
            continue;
        }
        EXPECT_EQ(press(c.keyCode, c.modifiers), kResultTrue);
        EXPECT_NEAR(controller->getParamNormalized(id), c.expected, 1e-6);
        ASSERT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end"}));
        // calls[1] is the perform, and it carries the new normalized value.
        EXPECT_NEAR(handler->calls[1].value, c.expected, 1e-6);
    }
}

// The steps these cases fix: Up, Down, Right and Left move 0.01; with Shift they move 0.001; Page
// keys move 0.1; Home and End jump to 0 and 1. The test names come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyStep,
    ::testing::Values(StepCase {"Up", KEY_UP, 0, 0.51}, StepCase {"Down", KEY_DOWN, 0, 0.49},
                      StepCase {"ShiftUp", KEY_UP, kShiftKey, 0.501}, StepCase {"ShiftDown", KEY_DOWN, kShiftKey, 0.499},
                      StepCase {"Right", KEY_RIGHT, 0, 0.51}, StepCase {"Left", KEY_LEFT, 0, 0.49},
                      StepCase {"PageUp", KEY_PAGEUP, 0, 0.6}, StepCase {"PageDown", KEY_PAGEDOWN, 0, 0.4},
                      StepCase {"Home", KEY_HOME, 0, 0.0}, StepCase {"End", KEY_END, 0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Ratio is set back to 0.9 before each key, so both Delete and Backspace have to move it to 0.5,
// and each sends one complete edit.
TEST_F(Keyboard, DeleteAndBackspaceGoBackToTheDefault) {
    CKnob* ratio = bound<CKnob>(kRatio);
    frame->setFocusView(ratio);
    for (const int16 key : {KEY_DELETE, KEY_BACK}) {
        controller->setParamNormalized(kRatio, 0.9);
        handler->calls.clear();
        EXPECT_EQ(press(key), kResultTrue);
        EXPECT_NEAR(controller->getParamNormalized(kRatio), 0.5, 1e-6);
        EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end"}));
    }
}

// At the top of the range, Up is still reported as used, but there is no begin/end pair for an
// unchanged value.
TEST_F(Keyboard, AtTheEndOfTheRangeAKeyIsUsedButNoEditIsSent) {
    frame->setFocusView(bound<CSlider>(kOutputGain));
    controller->setParamNormalized(kOutputGain, 1.0);
    handler->calls.clear();
    EXPECT_EQ(press(KEY_UP), kResultTrue);
    EXPECT_TRUE(handler->calls.empty());
}

// Each switch is expected to start at 0. Two Space presses take it to 1 and back to 0, as two
// complete edits that all carry the switch's own id.
TEST_F(Keyboard, SpaceTogglesAFocusedSwitch) {
    for (const Vst::ParamID id : {kBypass, kSoftKnee, kLookAhead, kSidechain}) {
        SCOPED_TRACE(id);
        COnOffButton* button = bound<COnOffButton>(id);
        ASSERT_NE(button, nullptr);
        frame->setFocusView(button);
        handler->calls.clear();
        EXPECT_EQ(press(KEY_SPACE, 0, ' '), kResultTrue);
        EXPECT_EQ(controller->getParamNormalized(id), 1.0);
        EXPECT_EQ(press(KEY_SPACE, 0, ' '), kResultTrue);
        EXPECT_EQ(controller->getParamNormalized(id), 0.0);
        EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end", "begin", "perform", "end"}));
        for (const auto& call : handler->calls)
            EXPECT_EQ(call.id, id);
        // Arrows mean nothing to a switch.
        EXPECT_EQ(press(KEY_UP), kResultFalse);
    }
}

// With no focus every key is refused. A focused knob refuses letters, F1, Up with a modifier other
// than Shift, and Space, and none of these sends anything.
TEST_F(Keyboard, KeysNobodyUsesStayTheHosts) {
    // No focus: nothing is used.
    EXPECT_EQ(press(KEY_UP), kResultFalse);
    EXPECT_EQ(press(0, 0, 'q'), kResultFalse);
    frame->setFocusView(bound<CKnob>(kAttack));
    // A focused knob uses its keys, but not letters, function keys or
    // Ctrl/Alt combinations (the host's shortcuts).
    EXPECT_EQ(press(0, 0, 'q'), kResultFalse);
    EXPECT_EQ(press(KEY_F1), kResultFalse);
    EXPECT_EQ(press(KEY_UP, 1 << 2), kResultFalse);
    EXPECT_EQ(press(KEY_SPACE, 0, ' '), kResultFalse);
    EXPECT_TRUE(handler->calls.empty());
    // A release is used exactly when its press was.
    EXPECT_EQ(editor->onKeyDown(0, KEY_UP, 0), kResultTrue);
    EXPECT_EQ(editor->onKeyUp(0, KEY_UP, 0), kResultTrue);
    EXPECT_EQ(editor->onKeyUp(0, KEY_UP, 0), kResultFalse);
    EXPECT_EQ(editor->onKeyUp(0, KEY_DOWN, 0), kResultFalse);
}

// Double-clicking the Threshold value opens a field over the display's exact rect, with all of its
// text "-20.0" selected, and sends no edit.
TEST_F(Keyboard, ADoubleClickedValueOpensAFieldWithItsTextSelected) {
    CTextEdit* display = bound<CTextEdit>(kThreshold);
    ASSERT_NE(display, nullptr);
    doubleClick(display);
    CTextInputView* field = frame->getTextInput();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "-20.0");
    EXPECT_EQ(field->getSelectionStart(), 0u);
    EXPECT_EQ(field->getSelectionEnd(), field->getText().size());
    EXPECT_EQ(field->getAbsoluteRect(), display->getAbsoluteRect());
    EXPECT_TRUE(handler->calls.empty()) << "opening edits nothing";
}

// A text typed into the Threshold field and the plain value it must give. NAN marks text that must
// be refused.
struct TypedCase {
    const char* name;
    const char* typed;
    double expectedPlain; // Threshold in dB; NAN: refused, value unchanged
};

class TypedValue : public Keyboard, public ::testing::WithParamInterface<TypedCase> {};

// The field opens with all its text selected, so the first typed character replaces it. Refused
// text leaves the value alone, sends nothing and shows the old reading again. Accepted text sends
// one edit whose perform matches the controller's new value, even when the value is the same as
// before, unlike a key at the end of the range. The cases clamp Threshold to -40...0 dB.
TEST_P(TypedValue, EnterSetsItThroughTheParametersOwnReading) {
    const TypedCase& c = GetParam();
    const double before = controller->getParamNormalized(kThreshold);
    doubleClick(bound<CTextEdit>(kThreshold));
    ASSERT_NE(frame->getTextInput(), nullptr);
    type(c.typed);
    EXPECT_EQ(press(KEY_RETURN), kResultTrue);
    EXPECT_EQ(frame->getTextInput(), nullptr) << "Enter closes the field";
    if (std::isnan(c.expectedPlain)) {
        EXPECT_EQ(controller->getParamNormalized(kThreshold), before);
        EXPECT_TRUE(handler->calls.empty());
        EXPECT_EQ(bound<CTextEdit>(kThreshold)->getDisplayText(), "-20.0") << "the value shows again";
        return;
    }
    EXPECT_NEAR(plain(kThreshold), c.expectedPlain, 1e-4);
    ASSERT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end"}));
    EXPECT_EQ(handler->calls[1].id, kThreshold);
    EXPECT_NEAR(handler->calls[1].value, controller->getParamNormalized(kThreshold), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedValue,
    ::testing::Values(TypedCase {"Negative", "-12", -12.0}, TypedCase {"WithUnit", "-6.5 dB", -6.5},
                      TypedCase {"BelowTheRangeIsLimited", "-100", -40.0},
                      TypedCase {"AboveTheRangeIsLimited", "3", 0.0}, TypedCase {"TheSameValue", "-20", -20.0},
                      TypedCase {"NotANumber", "abc", NAN}, TypedCase {"OnlyAUnit", "dB", NAN}),
    [](const auto& info) { return std::string(info.param.name); });

// Mix starts at 1.0, so the field opens with "100". "150" is clamped to 100, and the display shows
// the whole-number text of the result.
TEST_F(Keyboard, MixTakesATypedPercentageWithOrWithoutItsUnit) {
    for (const auto& [typed, expected] : {std::pair("40", 40.0), std::pair("25 %", 25.0), std::pair("150", 100.0)}) {
        SCOPED_TRACE(typed);
        controller->setParamNormalized(kMix, 1.0);
        handler->calls.clear();
        doubleClick(bound<CTextEdit>(kMix));
        ASSERT_NE(frame->getTextInput(), nullptr);
        EXPECT_EQ(frame->getTextInput()->getText(), "100");
        type(typed);
        EXPECT_EQ(press(KEY_RETURN), kResultTrue);
        EXPECT_NEAR(plain(kMix), expected, 1e-4);
        EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end"}));
        EXPECT_EQ(bound<CTextEdit>(kMix)->getDisplayText(), std::to_string(static_cast<int>(expected)));
    }
}

// Escape closes the field without setting anything. A click on the Attack knob also closes it, and
// in linear mode that click edits Attack, so calls may be recorded, but none with Threshold's id.
TEST_F(Keyboard, EscapeOrAClickElsewhereCancelsTheField) {
    const double before = controller->getParamNormalized(kThreshold);
    doubleClick(bound<CTextEdit>(kThreshold));
    type("-3");
    EXPECT_EQ(press(KEY_ESCAPE), kResultTrue);
    EXPECT_EQ(frame->getTextInput(), nullptr);

    doubleClick(bound<CTextEdit>(kThreshold));
    type("-3");
    CKnob* attack = bound<CKnob>(kAttack);
    controller->setKnobMode(Vst::kLinearMode);
    frame->mouseDown(centreOf(attack), kLButton); // the click also does what it does
    frame->mouseUp(centreOf(attack), kLButton);
    EXPECT_EQ(frame->getTextInput(), nullptr);
    EXPECT_EQ(controller->getParamNormalized(kThreshold), before);
    for (const auto& call : handler->calls)
        EXPECT_NE(call.id, kThreshold);
}

// Traces the caret from "100.0" with all selected: End clears the selection, two Backspaces give
// "100", Home then Delete give "00", "1" gives "100" with the caret after the 1, Right moves past
// the first "0", and Shift+Right selects the last "0", which "5" replaces. A unit after a space is
// accepted on Return.
TEST_F(Keyboard, TheFieldEditsItsTextWithTheUsualKeys) {
    doubleClick(bound<CTextEdit>(kAttack)); // "100.0"
    CTextInputView* field = frame->getTextInput();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(press(KEY_END), kResultTrue); // caret to the end, selection gone
    EXPECT_EQ(press(KEY_BACK), kResultTrue);
    EXPECT_EQ(press(KEY_BACK), kResultTrue); // "100"
    EXPECT_EQ(press(KEY_HOME), kResultTrue);
    EXPECT_EQ(press(KEY_DELETE), kResultTrue); // "00"
    type("1");                                 // "100"
    EXPECT_EQ(press(KEY_RIGHT), kResultTrue);
    EXPECT_EQ(press(KEY_RIGHT, kShiftKey), kResultTrue); // selects the last "0"
    type("5");                                           // "105"
    EXPECT_EQ(field->getText(), "105");
    EXPECT_EQ(press(KEY_SPACE, 0, ' '), kResultTrue);
    type("ms");
    EXPECT_EQ(field->getText(), "105 ms");
    EXPECT_EQ(press(KEY_F1), kResultFalse) << "keys the field has no use for stay the host's";
    EXPECT_EQ(press(KEY_RETURN), kResultTrue);
    EXPECT_NEAR(plain(kAttack), 105.0, 1e-3);
}

// A single click only focuses the display. Return opens the field, and a second Return commits
// "+3" as 3 dB.
TEST_F(Keyboard, ReturnOnAFocusedValueOpensTheField) {
    CTextEdit* display = bound<CTextEdit>(kOutputGain);
    frame->mouseDown(centreOf(display), kLButton);
    EXPECT_EQ(frame->getFocusView(), display);
    EXPECT_EQ(frame->getTextInput(), nullptr) << "a single click only focuses";
    EXPECT_EQ(press(KEY_RETURN), kResultTrue);
    ASSERT_NE(frame->getTextInput(), nullptr);
    type("+3");
    EXPECT_EQ(press(KEY_RETURN), kResultTrue);
    EXPECT_NEAR(plain(kOutputGain), 3.0, 1e-4);
}

// The wheel opens a gesture (begin and perform, no end yet) and a field holds "-1". Closing the
// editor sends the missing end, commits nothing from the field, and afterwards Return is refused.
TEST_F(Keyboard, ClosingTheEditorWithAFieldOpenOrAWheelGestureRunningLeavesNothingOpen) {
    controller->setKnobMode(Vst::kLinearMode);
    CKnob* attack = bound<CKnob>(kAttack);
    EXPECT_TRUE(frame->mouseWheel(centreOf(attack), 1.f, 0));
    EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform"}));
    doubleClick(bound<CTextEdit>(kThreshold));
    type("-1");
    editor->close();
    EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "end"})) << "the wheel gesture ended";
    EXPECT_EQ(editor->onKeyDown(0, KEY_RETURN, 0), kResultFalse);
}

// Four wheel notches with a tick after each stay one gesture. The end arrives only after
// kWheelGestureEndTicks more ticks with no wheel input.
TEST_F(Keyboard, AWheelBurstReachesTheHostAsOneGesture) {
    CSlider* threshold = bound<CSlider>(kThreshold);
    for (int notch = 0; notch < 4; ++notch) {
        EXPECT_TRUE(frame->mouseWheel(centreOf(threshold), 1.f, 0));
        frame->tick();
    }
    for (int i = 0; i < CControl::kWheelGestureEndTicks; ++i)
        frame->tick();
    EXPECT_EQ(callKinds(), (std::vector<std::string> {"begin", "perform", "perform", "perform", "perform", "end"}));
}

// Ill-formed rows are checked one way only, because their replacement characters cannot give the
// original bytes back.
TEST(Utf16Text, TypedTextReachesTheControllerIntact) {
    struct Row {
        std::string utf8;
        std::u16string utf16;
        bool wellFormed;
    };
    const Row rows[] = {
        {"-12 dB", u"-12 dB", true},
        {"\xc2\xb5s", u"\u00b5s", true},           // two bytes
        {"\xe2\x88\x9e", u"\u221e", true},         // three bytes
        {"\xf0\x9f\x8e\xb5", u"\U0001F3B5", true}, // four bytes: a surrogate pair
        {"a\xff" "b", u"a\ufffd" "b", false},       // a stray byte
        {"\xc0\xaf", u"\ufffd\ufffd", false},       // an overlong form
    };
    for (const Row& row : rows) {
        Vst::String128 out {};
        utf8ToUtf16(row.utf8, out, 128);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), row.utf16) << row.utf8;
        if (row.wellFormed) {
            EXPECT_EQ(utf16ToUtf8(out, 128), row.utf8);
        }
    }
    // Never cuts a pair, always terminates.
    char16 small[3] = {1, 1, 1};
    utf8ToUtf16("a\xf0\x9f\x8e\xb5", small, 3);
    EXPECT_EQ(small[0], u'a');
    EXPECT_EQ(small[1], 0);
}

} // namespace
} // namespace qz::testing
