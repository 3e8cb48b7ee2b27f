// The controller's editor operations: which names give an editor, the knob
// mode they set, the about controllers they create and list, and the
// bundle's editor finding its description in Contents/Resources.
#include "editortesting.h"

#include "controller/plugcontroller.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/ctextlabel.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"
#include "vst3host/module.h"
#include "vst3host/plugin_instance.h"

using namespace VSTGUI;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qz::testing {
namespace {

// Each test gets a fresh controller initialized with a plain host context; the resources folder is
// set first so descriptions resolve against the shipped resources, and it is cleared in TearDown
// so later tests start without it.
class PlugEditor : public ::testing::Test {
protected:
    void SetUp() override {
        setResourcesFolder(QZ_RESOURCE_DIR);
        ASSERT_EQ(controller->initialize(context), kResultOk);
    }
    void TearDown() override {
        controller->terminate();
        setResourcesFolder("");
    }
    // A new editor with its views built, as a host's attach builds them.
    IPtr<VST3Editor> openEditor() {
        // The cast gives nullptr for any view that is not a VST3Editor, which fails the
        // expectation below.
        IPlugView* view = controller->createView(ViewType::kEditor);
        auto* editor = dynamic_cast<VST3Editor*>(view);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // open builds the views from the description, and with them the about controllers the
        // later tests inspect.
        EXPECT_TRUE(editor->open());
        // owned adopts the reference createView returned without adding one, so dropping the IPtr
        // releases the editor.
        return owned(editor);
    }
    // A left-button press at the view's centre, routed through the frame as a host click would be.
    void click(VST3Editor& editor, CView* view) { editor.getFrame()->mouseDown(centreOf(view), kLButton); }

    IPtr<FObject> context = owned(new FObject);
    IPtr<PlugController> controller = owned(new PlugController);
};

TEST_F(PlugEditor, EditorNameGivesAViewAndTheLinearKnobMode) {
    // The mode is set to circular first, so the check below shows that creating the editor itself
    // switched it to linear.
    ASSERT_EQ(controller->setKnobMode(Vst::kCircularMode), kResultTrue);
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(EditController::getHostKnobMode(), Vst::kLinearMode);
    view->release();
}

TEST_F(PlugEditor, OtherNamesGiveNothingAndLeaveTheKnobMode) {
    ASSERT_EQ(controller->setKnobMode(Vst::kCircularMode), kResultTrue);
    // Only the exact name matches: a different case, a trailing space, a suffix and the empty name
    // all give no view.
    for (const char* name : {"Editor", "editor ", "editor2", "view", ""}) {
        IPlugView* view = controller->createView(name);
        EXPECT_EQ(view, nullptr) << name;
        if (view)
            view->release();
    }
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    // Failed lookups, nullptr included, leave the knob mode untouched.
    EXPECT_EQ(EditController::getHostKnobMode(), Vst::kCircularMode);
}

TEST_F(PlugEditor, SubControllersByName) {
    // Each request makes a new about controller, and the controller lists them in creation order.
    IController* first = controller->createSubController("AboutController", nullptr, nullptr);
    IController* second = controller->createSubController("AboutController", nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(controller->getAboutControllers(),
              (std::vector<PlugController::AboutController*> {static_cast<PlugController::AboutController*>(first),
                                                              static_cast<PlugController::AboutController*>(second)}));
    for (const char* name : {"About", "aboutcontroller", ""})
        EXPECT_EQ(controller->createSubController(name, nullptr, nullptr), nullptr) << name;
    EXPECT_EQ(controller->createSubController(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(controller->getAboutControllers().size(), 2u);
    // Deleting an about controller removes it from the list, so the list holds only live ones.
    delete first;
    ASSERT_EQ(controller->getAboutControllers().size(), 1u);
    EXPECT_EQ(controller->getAboutControllers().front(), second);
    delete second;
    EXPECT_TRUE(controller->getAboutControllers().empty());
}

TEST_F(PlugEditor, TwoEditorsHaveTheirOwnAboutPanels) {
    IPtr<VST3Editor> one = openEditor();
    IPtr<VST3Editor> two = openEditor();
    ASSERT_TRUE(one && two);
    ASSERT_EQ(controller->getAboutControllers().size(), 2u);
    // The list follows the order the editors were opened in, so index 0 belongs to one and index 1
    // to two.
    auto* firstAbout = controller->getAboutControllers()[0];
    auto* secondAbout = controller->getAboutControllers()[1];
    ASSERT_NE(firstAbout->getButton(), nullptr);
    ASSERT_NE(firstAbout->getLabel(), nullptr);
    EXPECT_EQ(firstAbout->getLabel()->getText(), "");

    // Clicking an about button fills only that panel's label with the version and format line; the
    // other panel stays empty.
    click(*two, secondAbout->getButton());
    EXPECT_EQ(secondAbout->getLabel()->getText(), "2.1.0, VST3 x86_64-linux");
    EXPECT_EQ(firstAbout->getLabel()->getText(), "");

    // Closing the second while its line shows leaves only the first listed.
    two->close();
    EXPECT_EQ(controller->getAboutControllers(), (std::vector<PlugController::AboutController*> {firstAbout}));
    // Releasing the last references ends both editors, and with them their about controllers.
    one = nullptr;
    two = nullptr;
    EXPECT_TRUE(controller->getAboutControllers().empty());
}

TEST_F(PlugEditor, TheAboutLineNamesTheFormatTheControllerIsGiven) {
    // The LV2 edition's UI reuses this controller and names its own format;
    // panels opened before the change keep theirs.
    IPtr<VST3Editor> vst3 = openEditor();
    // setFormatName affects only panels created after it, so the first editor keeps the VST3 line.
    controller->setFormatName(kAboutFormatNameLv2);
    IPtr<VST3Editor> lv2 = openEditor();
    ASSERT_TRUE(vst3 && lv2);
    ASSERT_EQ(controller->getAboutControllers().size(), 2u);
    for (auto* about : controller->getAboutControllers())
        ASSERT_NE(about->getButton(), nullptr);
    click(*vst3, controller->getAboutControllers()[0]->getButton());
    click(*lv2, controller->getAboutControllers()[1]->getButton());
    EXPECT_EQ(controller->getAboutControllers()[0]->getLabel()->getText(), "2.1.0, VST3 x86_64-linux");
    EXPECT_EQ(controller->getAboutControllers()[1]->getLabel()->getText(), "2.1.0, LV2 x86_64-linux");
}

TEST_F(PlugEditor, TheDelegateIsTheController) {
    IPtr<VST3Editor> editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getDelegate(), static_cast<VST3EditorDelegate*>(controller.get()));
}

TEST(ResourcesFolder, FoundBesideThePlatformFolderOfABundle) {
    // Inside a bundle the module sits in a platform folder under Contents, and its resources are
    // in the sibling Resources folder; a module outside any bundle uses its own folder.
    EXPECT_EQ(resourcesFolderForModule("/home/u/.vst3/QZ_HV2R.vst3/Contents/x86_64-linux/QZ_HV2R.so"),
              "/home/u/.vst3/QZ_HV2R.vst3/Contents/Resources");
    EXPECT_EQ(resourcesFolderForModule("/opt/lib/QZ_HV2R.so"), "/opt/lib");
}

// The built bundle, loaded as a host loads it: its editor reads the
// description from the bundle's own Resources folder.
TEST(Bundle, EditorFindsItsDescription) {
    // Loads the built bundle through the test host and asks its controller for the editor, as a
    // host would, so the description must be found relative to the bundle.
    auto module = vst3host::Module::load(QZ_BUNDLE_PATH);
    ASSERT_TRUE(module) << module.error();
    auto plugin = vst3host::PluginInstance::create(module.value());
    ASSERT_TRUE(plugin) << plugin.error();
    IEditController* controller = plugin.value()->controller();
    ASSERT_NE(controller, nullptr);
    IPlugView* view = controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 772);
    EXPECT_EQ(size.getHeight(), 500);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    // No frame and no run loop: the view refuses to attach.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1), "X11EmbedWindowID"), kResultFalse);
    view->release();
}

} // namespace
} // namespace qz::testing
