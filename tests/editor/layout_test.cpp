// The shipped panel as a user meets it: every setting has its control, in
// the window, on top where it is drawn and clear of the other controls; the
// value fields read the parameters' own texts with the unit printed under
// them; the window is as large as its background bitmap.
#include "plugineditorfixture.h"

#include "editor/levelhistoryview.h"
#include "editor/transfercurveview.h"
#include "parameters/parameterset.h"

#include "ui/lib/controls/cknob.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/cparamdisplay.h"
#include "ui/lib/controls/cslider.h"
#include "ui/lib/controls/ctextedit.h"
#include "ui/lib/controls/ctextlabel.h"

#include <algorithm>
#include <optional>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

// Adds helpers that gather views from the whole frame for the layout checks.
class Layout : public PluginEditor {
protected:
    // The controls the user works, the readings and the compressor's views:
    // everything but labels and decorations.
    std::vector<CView*> workingViews() {
        // Every CControl except the CTextLabels, which are controls too, followed by the curve
        // views and then the history views.
        std::vector<CView*> views;
        std::vector<CControl*> controls;
        collect(frame, controls);
        for (CControl* c : controls)
            if (!dynamic_cast<CTextLabel*>(c))
                views.push_back(c);
        std::vector<TransferCurveView*> curves;
        std::vector<LevelHistoryView*> histories;
        collect(frame, curves);
        collect(frame, histories);
        views.insert(views.end(), curves.begin(), curves.end());
        views.insert(views.end(), histories.begin(), histories.end());
        return views;
    }
    // The label printed right under a view (its unit), if any.
    CTextLabel* labelUnder(const CView* view) {
        // Returns the first label, in depth-first order, whose top lies 0 to 4 pixels below the
        // view's bottom and that overlaps it horizontally.
        const CRect r = view->getAbsoluteRect();
        std::vector<CTextLabel*> labels;
        collect(frame, labels);
        for (CTextLabel* label : labels) {
            const CRect l = label->getAbsoluteRect();
            if (l.top >= r.bottom && l.top <= r.bottom + 4 && l.left < r.right && r.left < l.right)
                return label;
        }
        return nullptr;
    }
};

// The control a user sets each setting with.
enum class Kind { Knob, Slider, Switch };
struct SettingCase {
    Vst::ParamID id;
    Kind kind;
};

// Every setting has a control of its kind that lies inside the window, is the topmost view at its
// centre, and starts an edit of its own parameter on a click, which also focuses it.
TEST_F(Layout, EverySettingHasAControlOnTopThatAClickEdits) {
    const SettingCase cases[] = {
        {kAttack, Kind::Knob},       {kRelease, Kind::Knob},       {kThreshold, Kind::Slider},
        {kRatio, Kind::Knob},        {kOutputGain, Kind::Slider},  {kSoftKnee, Kind::Switch},
        {kLookAhead, Kind::Switch},  {kBypass, Kind::Switch},      {kSidechain, Kind::Switch},
        {kMix, Kind::Knob},
    };
    // A setting added to the table needs a control here too.
    for (const ParameterDefinition& d : kParameterSet) {
        // The table check compares both ways for each defined parameter: a writable one must be
        // listed and a read-only one must not. An id listed in cases but never defined is not
        // caught here.
        const bool setting = (d.flags & ParamFlags::kIsReadOnly) == 0;
        const bool listed = std::any_of(std::begin(cases), std::end(cases), [&](const SettingCase& c) { return c.id == d.id; });
        EXPECT_EQ(listed, setting) << "parameter " << d.id;
    }
    // In linear mode a click on a knob changes it, so every kind of control records calls on a
    // click.
    controller->setKnobMode(Vst::kLinearMode);
    const CRect window = frame->getViewSize();
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.id);
        CControl* control = c.kind == Kind::Knob     ? static_cast<CControl*>(bound<CKnob>(c.id))
                            : c.kind == Kind::Slider ? static_cast<CControl*>(bound<CSlider>(c.id))
                                                     : bound<COnOffButton>(c.id);
        ASSERT_NE(control, nullptr) << "no control of its kind for parameter " << c.id;
        const CRect r = control->getAbsoluteRect();
        EXPECT_TRUE(r.left >= window.left && r.top >= window.top && r.right <= window.right && r.bottom <= window.bottom);
        // A deep hit test at the control's centre must return the control itself.
        EXPECT_EQ(frame->getViewAt(centreOf(control), true), control) << "something lies over it";
        handler->calls.clear();
        frame->mouseDown(centreOf(control), kLButton);
        frame->mouseUp(centreOf(control), kLButton);
        ASSERT_FALSE(handler->calls.empty());
        EXPECT_EQ(handler->calls.front().what, "begin");
        for (const auto& call : handler->calls)
            EXPECT_EQ(call.id, c.id);
        EXPECT_EQ(frame->getFocusView(), control);
    }
}

// Checks each pair once (j > i) for overlap and each view against the window. The failure messages
// give the views' top-left corners.
TEST_F(Layout, ControlsAndViewsLieInsideTheWindowAndClearOfEachOther) {
    const std::vector<CView*> views = workingViews();
    ASSERT_GE(views.size(), 20u);
    const CRect window = frame->getViewSize();
    for (size_t i = 0; i < views.size(); ++i) {
        const CRect a = views[i]->getAbsoluteRect();
        EXPECT_TRUE(a.left >= window.left && a.top >= window.top && a.right <= window.right && a.bottom <= window.bottom)
            << a.left << "," << a.top;
        for (size_t j = i + 1; j < views.size(); ++j) {
            const CRect b = views[j]->getAbsoluteRect();
            EXPECT_FALSE(a.rectOverlap(b)) << a.left << "," << a.top << " and " << b.left << "," << b.top;
        }
    }
}

// What a value field shows for a plain value, and the unit under it.
struct ReadingCase {
    const char* name;
    Vst::ParamID id;
    double plain;
    const char* text;
    // std::nullopt: there must be no label right under the field.
    std::optional<std::string> unit; // none: no label right under the field
};

class Reading : public Layout, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(Reading, TheFieldShowsTheParametersTextAndTheUnitUnderIt) {
    const ReadingCase& c = GetParam();
    CParamDisplay* field = bound<CParamDisplay>(c.id);
    ASSERT_NE(field, nullptr);
    // The plain value is turned into a normalized one by the controller before it is set.
    controller->setParamNormalized(c.id, controller->plainParamToNormalized(c.id, c.plain));
    EXPECT_EQ(field->getDisplayText(), c.text);
    CTextLabel* unit = labelUnder(field);
    if (c.unit) {
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getText(), *c.unit);
    } else {
        EXPECT_EQ(unit, nullptr);
    }
}

// Release shows "120" with no decimal while Attack shows "5.0", Ratio shows two decimals with ":
// 1" under it, and the sidechain reading shows a word with no label under it.
INSTANTIATE_TEST_SUITE_P(
    Fields, Reading,
    ::testing::Values(ReadingCase {"Attack", kAttack, 5.0, "5.0", "ms"},
                      ReadingCase {"Release", kRelease, 120.0, "120", "ms"},
                      ReadingCase {"Threshold", kThreshold, -12.0, "-12.0", "dB"},
                      ReadingCase {"Ratio", kRatio, 4.0, "4.00", ": 1"},
                      ReadingCase {"OutputGain", kOutputGain, 4.0, "4.0", "dB"},
                      ReadingCase {"MixPart", kMix, 40.0, "40", "%"},
                      ReadingCase {"MixAll", kMix, 100.0, "100", "%"},
                      ReadingCase {"KeyExternal", kSidechain, 1.0, "External", std::nullopt},
                      ReadingCase {"KeyInternal", kSidechain, 0.0, "Internal", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading is the non-label display bound to kSidechain, and the last one found wins. A press
// alone toggles the switch, and the reading follows without a release.
TEST_F(Layout, TheSidechainReadingFollowsItsSwitch) {
    COnOffButton* key = bound<COnOffButton>(kSidechain);
    CParamDisplay* reading = nullptr;
    std::vector<CParamDisplay*> displays;
    collect(frame, displays);
    for (CParamDisplay* d : displays) {
        Vst::ParamID id = 0;
        if (!dynamic_cast<CTextLabel*>(d) && editor->getBoundParameter(d, id) && id == kSidechain)
            reading = d;
    }
    ASSERT_TRUE(key && reading);
    EXPECT_EQ(dynamic_cast<CTextEdit*>(reading), nullptr) << "the reading is not a field to type into";
    EXPECT_EQ(key->getTitle(), "SIDECHAIN");
    EXPECT_EQ(reading->getDisplayText(), "Internal");
    frame->mouseDown(centreOf(key), kLButton);
    EXPECT_EQ(controller->getParamNormalized(kSidechain), 1.0);
    EXPECT_EQ(reading->getDisplayText(), "External");
    frame->mouseDown(centreOf(key), kLButton);
    EXPECT_EQ(reading->getDisplayText(), "Internal");
}

// Loads the shipped plug.uidesc separately from the fixture's frame. The bitmap must match the
// template size in both directions, but only the frame's width is compared.
TEST_F(Layout, TheBackgroundBitmapCoversTheWindow) {
    UIDescription description(std::string(QZ_RESOURCE_DIR) + "/plug.uidesc");
    ASSERT_TRUE(description.parse());
    UIDescription::TemplateSizes sizes;
    ASSERT_TRUE(description.getTemplateSizes("view", sizes));
    const auto& background = description.getBitmap("background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getWidth(), sizes.size.x);
    EXPECT_EQ(background->getHeight(), sizes.size.y);
    EXPECT_EQ(frame->getViewSize().getWidth(), sizes.size.x);
}

} // namespace
} // namespace qz::testing
