// The editor's binding: controls follow their parameters, user edits reach
// the host as begin/perform/end, right clicks ask the host for its menu,
// and the view answers the host's calls in every order.
#include "editortesting.h"

#include "controller/plugcontroller.h"
#include "ui/lib/controls/cknob.h"
#include "ui/lib/controls/cledindicator.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/cparamdisplay.h"
#include "ui/lib/controls/cslider.h"
#include "ui/lib/controls/cvumeter.h"
#include "ui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

// Two views share the Attack tag, so both follow one parameter; the last knob's tag names no
// parameter and stays unbound.
const std::string kPanel =
    "<view class=\"CKnob\" origin=\"10, 10\" size=\"60, 60\" control-tag=\"Attack\"/>"
    "<view class=\"CParamDisplay\" origin=\"10, 80\" size=\"60, 20\" control-tag=\"Attack\"/>"
    "<view class=\"CSlider\" origin=\"100, 10\" size=\"30, 180\" control-tag=\"Threshold\"/>"
    "<view class=\"CVuMeter\" origin=\"150, 10\" size=\"10, 180\" control-tag=\"VuIn\"/>"
    "<view class=\"COnOffButton\" origin=\"200, 10\" size=\"60, 20\" control-tag=\"Bypass\"/>"
    "<view class=\"CKnob\" origin=\"200, 100\" size=\"60, 60\" control-tag=\"NoParameter\"/>";

// A description file in a scratch folder of this process.
class EditorFile {
public:
    explicit EditorFile(const std::string& text) {
        // The process id and a per-process counter keep each instance's path apart. The temporary
        // ofstream is closed at the end of the statement, so the file is complete before an editor
        // reads it.
        path_ = "/tmp/qz-editor-test-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".uidesc";
        std::ofstream(path_) << text;
    }
    // The scratch file is removed along with the object.
    ~EditorFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(controller->initialize(context), kResultOk);
        // The handler is set before the editor opens, so every user edit below lands in
        // handler->calls; frame is read only after open succeeds.
        controller->setComponentHandler(handler);
        editor = owned(new VST3Editor(controller, "view", file.path().c_str()));
        ASSERT_TRUE(editor->open());
        frame = editor->getFrame();
    }
    void TearDown() override {
        // The editor is released while the controller is still initialized, and the controller is
        // terminated last.
        editor = nullptr;
        controller->terminate();
    }
    template <typename T>
    T* view(size_t i = 0) {
        std::vector<T*> all;
        collect(frame, all);
        return i < all.size() ? all[i] : nullptr;
    }

    // file is declared before editor and is built before SetUp runs, so its path already names a
    // written description when the editor is made.
    EditorFile file {descriptionText(kPanel)};
    IPtr<FObject> context = owned(new FObject);
    IPtr<PlugController> controller = owned(new PlugController);
    IPtr<RecordingHandler> handler = owned(new RecordingHandler);
    IPtr<VST3Editor> editor;
    CFrame* frame {nullptr};
};

TEST_F(Binding, ControlsStartAtTheParameterValues) {
    // The Attack knob starts at 0.5, and its display shows the plain value: "100.0" here, and
    // "50.0" at 0.25 in the next test.
    EXPECT_FLOAT_EQ(view<CKnob>()->getValue(), 0.5f);
    EXPECT_EQ(view<CParamDisplay>()->getDisplayText(), "100.0");
    EXPECT_FLOAT_EQ(view<CVuMeter>()->getValue(), 0.f);
}

TEST_F(Binding, HostChangesMoveTheControls) {
    // Ids 0, 7 and 12 move the Attack knob, the VuIn meter and the Bypass button.
    controller->setParamNormalized(0, 0.25);
    EXPECT_FLOAT_EQ(view<CKnob>()->getValue(), 0.25f);
    EXPECT_EQ(view<CParamDisplay>()->getDisplayText(), "50.0");
    controller->setParamNormalized(7, 0.75);
    EXPECT_FLOAT_EQ(view<CVuMeter>()->getValue(), 0.75f);
    controller->setParamNormalized(12, 1.0);
    EXPECT_FLOAT_EQ(view<COnOffButton>()->getValue(), 1.f);
}

TEST_F(Binding, HostChangesRepaint) {
    // Taking the dirty rect first clears what opening left, so the next rect holds only the change
    // from id 2.
    frame->takeDirtyRect();
    controller->setParamNormalized(2, 0.9);
    const CRect dirty = frame->takeDirtyRect();
    EXPECT_TRUE(dirty.rectOverlap(view<CSlider>()->getViewSize()));
}

TEST_F(Binding, UserEditsGoToTheHostAsOneGesture) {
    CKnob* knob = view<CKnob>();
    const CPoint c = centreOf(knob);
    // In linear mode the knob follows the vertical drag: 40 pixels up from 0.5 give 0.5 + 40 /
    // CKnob::kLinearRange.
    controller->setKnobMode(Vst::kLinearMode);
    frame->mouseDown(c, kLButton);
    frame->mouseMoved(c + CPoint(0, -20), kLButton);
    frame->mouseMoved(c + CPoint(0, -40), kLButton);
    frame->mouseUp(c + CPoint(0, -40), kLButton);
    // The sequence is at least begin, one perform and end. The perform just before end carries the
    // final value, and each call names id 0.
    ASSERT_GE(handler->calls.size(), 3u);
    EXPECT_EQ(handler->calls.front().what, "begin");
    EXPECT_EQ(handler->calls.back().what, "end");
    for (const auto& call : handler->calls)
        EXPECT_EQ(call.id, 0u);
    EXPECT_EQ(handler->calls[handler->calls.size() - 2].what, "perform");
    EXPECT_NEAR(handler->calls[handler->calls.size() - 2].value, 0.5 + 40 / CKnob::kLinearRange, 1e-6);
    EXPECT_NEAR(controller->getParamNormalized(0), 0.5 + 40 / CKnob::kLinearRange, 1e-6);
    // The display bound to the same parameter follows.
    EXPECT_EQ(view<CParamDisplay>()->getDisplayText(), "140.0");
}

TEST_F(Binding, ButtonClickIsBeginPerformEnd) {
    // A single press with no release already sends begin, a perform of 1.0 for id 12, and end.
    frame->mouseDown(centreOf(view<COnOffButton>()), kLButton);
    ASSERT_EQ(handler->calls.size(), 3u);
    EXPECT_EQ(handler->calls[0].what, "begin");
    EXPECT_EQ(handler->calls[1].what, "perform");
    EXPECT_EQ(handler->calls[1].id, 12u);
    EXPECT_EQ(handler->calls[1].value, 1.0);
    EXPECT_EQ(handler->calls[2].what, "end");
}

TEST_F(Binding, TagWithoutParameterIsUnbound) {
    CKnob* unbound = view<CKnob>(1);
    Vst::ParamID id;
    // The NoParameter tag binds to nothing, so the editor reports no parameter and a click sends
    // nothing to the host.
    EXPECT_FALSE(editor->getBoundParameter(unbound, id));
    frame->mouseDown(centreOf(unbound), kLButton);
    frame->mouseUp(centreOf(unbound), kLButton);
    EXPECT_TRUE(handler->calls.empty());
}

TEST_F(Binding, RightClickAsksTheHostForTheParametersMenu) {
    // The slider's press asks for id 2's menu, while the press at 290, 190 lies on no control and
    // asks with -1.
    frame->mouseDown(centreOf(view<CSlider>()), kRButton);
    frame->mouseDown({290, 190}, kRButton);
    EXPECT_EQ(handler->menuRequests, (std::vector<long> {2, -1}));
    EXPECT_TRUE(handler->calls.empty());
}

TEST_F(Binding, KnobFollowsTheHostKnobModeAtEachPress) {
    CKnob* knob = view<CKnob>();
    // The knob's active mode is taken from the controller's setting at each press, so a mode
    // changed between presses applies to the next drag.
    controller->setKnobMode(Vst::kCircularMode);
    frame->mouseDown(centreOf(knob), kLButton);
    EXPECT_EQ(knob->getActiveMode(), kCircularMode);
    frame->mouseUp(centreOf(knob), kLButton);
    controller->setKnobMode(Vst::kRelativCircularMode);
    frame->mouseDown(centreOf(knob), kLButton);
    EXPECT_EQ(knob->getActiveMode(), kRelativCircularMode);
    frame->mouseUp(centreOf(knob), kLButton);
    controller->setKnobMode(Vst::kLinearMode);
}

TEST_F(Binding, AltClickResetsToTheDefault) {
    controller->setParamNormalized(0, 0.9);
    // Alt with the left button sets the knob to its default of 0.5 and sends that value to the
    // controller.
    frame->mouseDown(centreOf(view<CKnob>()), kLButton | kAlt);
    EXPECT_FLOAT_EQ(view<CKnob>()->getValue(), 0.5f);
    EXPECT_NEAR(controller->getParamNormalized(0), 0.5, 1e-6);
}

TEST_F(Binding, ClosedEditorNoLongerListens) {
    editor->close();
    controller->setParamNormalized(0, 0.1); // must not reach destroyed views
    EXPECT_FALSE(editor->isOpen());
}

TEST(EditorView, AnswersTheHostInAnyOrder) {
    IPtr<PlugController> controller = owned(new PlugController);
    // This editor is never opened, and no component handler is set.
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    EditorFile file(descriptionText(kPanel, "", "300, 200"));
    IPtr<VST3Editor> editor = owned(new VST3Editor(controller, "view", file.path().c_str()));

    // X11EmbedWindowID is accepted, while XcbWindow and a null type are refused.
    EXPECT_EQ(editor->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(editor->isPlatformTypeSupported("XcbWindow"), kResultFalse);
    EXPECT_EQ(editor->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(editor->removed(), kResultFalse); // never attached
    // No frame, so no run loop: refused, nothing left open.
    EXPECT_EQ(editor->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultFalse);
    EXPECT_FALSE(editor->isOpen());
    // A platform type the view does not accept is refused as well.
    EXPECT_EQ(editor->attached(reinterpret_cast<void*>(0x1234), "HWND"), kResultFalse);

    ViewRect size;
    // The size comes from the description's 300, 200.
    ASSERT_EQ(editor->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 300);
    EXPECT_EQ(size.getHeight(), 200);
    EXPECT_EQ(editor->canResize(), kResultFalse);
    ViewRect zero(0, 0, 0, 0);
    // A zero rect is refused, and a null one is an invalid argument.
    EXPECT_EQ(editor->onSize(&zero), kResultFalse);
    EXPECT_EQ(editor->onSize(nullptr), kInvalidArgument);
    ViewRect bigger(0, 0, 900, 900);
    // The constraint check answers true but clamps the requested 900 by 900 back to the fixed 300
    // width.
    EXPECT_EQ(editor->checkSizeConstraint(&bigger), kResultTrue);
    EXPECT_EQ(bigger.getWidth(), 300);

    FUnknownPtr<IPlugViewContentScaleSupport> scaling(static_cast<IPlugView*>(editor.get()));
    ASSERT_TRUE(scaling);
    // A scale of 2 doubles the reported size, from 300 to 600 wide; a scale of 0 is refused.
    EXPECT_EQ(scaling->setContentScaleFactor(2.0), kResultTrue);
    ASSERT_EQ(editor->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 600);
    EXPECT_EQ(scaling->setContentScaleFactor(0.0), kResultFalse);
    // As in TearDown, the editor is released before the controller terminates.
    editor = nullptr;
    controller->terminate();
}

TEST(EditorView, BrokenDescriptionOpensNothing) {
    IPtr<PlugController> controller = owned(new PlugController);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    // An empty file, an unterminated opening tag and a description sized 0, 0 must each fail to
    // open and leave the view not resizable.
    for (const std::string& text : {std::string(), std::string("<vstgui-ui-description"), descriptionText("", "", "0, 0")}) {
        EditorFile file(text);
        IPtr<VST3Editor> editor = owned(new VST3Editor(controller, "view", file.path().c_str()));
        EXPECT_FALSE(editor->open());
        EXPECT_EQ(editor->canResize(), kResultFalse);
    }
    // A path that does not exist fails the same way.
    IPtr<VST3Editor> missing = owned(new VST3Editor(controller, "view", "/nonexistent/plug.uidesc"));
    EXPECT_FALSE(missing->open());
    missing = nullptr;
    controller->terminate();
}

TEST(LedIndicator, HoldKeepsAShortFlashVisible) {
    BuiltViews built;
    ASSERT_TRUE(buildViews(built, descriptionText("<view class=\"CLedIndicator\" origin=\"0, 0\" size=\"10, 10\" hold-time=\"48\"/>")));
    auto* led = first<CLedIndicator>(built.frame.get());
    // The LED is lit and then unlit at once, and the hold keeps it lit; three frame ticks are
    // enough for a hold-time of 48 to run out.
    led->setValue(1.f);
    led->setValue(0.f);
    EXPECT_TRUE(led->isLit());
    for (int i = 0; i < 3; ++i)
        built.frame->tick();
    EXPECT_FALSE(led->isLit());
}

} // namespace
} // namespace qz::testing
