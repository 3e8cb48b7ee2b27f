// Creation, initialize/terminate and the calls a host may make at any time.
#include "controllertesting.h"

#include "pluginterfaces/gui/iplugview.h"

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using LifecycleTest = ControllerTest;

// The fixture has already initialized the controller; a second initialize still returns kResultOk
// and the parameter count stays at kParameterCount, so no parameter is added twice.
TEST_F(LifecycleTest, SecondInitializeAddsNothing) {
    EXPECT_EQ(controller->initialize(hostContext), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(kParameterCount));
}

// The count also stays unchanged when the second initialize gets a null context.
TEST_F(LifecycleTest, SecondInitializeWithoutContextAddsNothing) {
    EXPECT_EQ(controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(kParameterCount));
}

// terminate empties the parameter set (count 0); initializing again rebuilds it, so Attack is back
// at its default 0.5 instead of 0.9.
TEST_F(LifecycleTest, TerminateRemovesTheParametersAndInitializeAddsThemAgain) {
    ASSERT_EQ(controller->setParamNormalized(kAttack, 0.9), kResultTrue);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 0);
    ASSERT_EQ(controller->initialize(hostContext), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(kParameterCount));
    EXPECT_EQ(controller->getParamNormalized(kAttack), 0.5);
}

// The check-only and the opening call both return kResultFalse.
TEST_F(LifecycleTest, NoHelpAndNoAboutBoxForTheHost) {
    for (TBool onlyCheck : {TBool(true), TBool(false)}) {
        EXPECT_EQ(controller->openHelp(onlyCheck), kResultFalse);
        EXPECT_EQ(controller->openAboutBox(onlyCheck), kResultFalse);
    }
}

// getState and setState return kNotImplemented even for a null stream; the settings reach the
// controller only through setComponentState.
TEST_F(LifecycleTest, NoStateOfItsOwn) {
    EXPECT_EQ(controller->getState(nullptr), kNotImplemented);
    EXPECT_EQ(controller->setState(nullptr), kNotImplemented);
}

// The knob mode is set first so the test can see that a rejected view name leaves it as it was;
// the names include case and whitespace variants and an empty string.
TEST_F(LifecycleTest, OtherViewNamesGiveNoViewAndLeaveTheKnobMode) {
    ASSERT_EQ(controller->setKnobMode(kCircularMode), kResultTrue);
    for (const char* name : {"Editor", "editor2", "editor ", "view", ""}) {
        IPlugView* view = controller->createView(name);
        EXPECT_EQ(view, nullptr) << name;
        if (view)
            view->release();
    }
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    // getHostKnobMode is read through the EditController class, not through this controller.
    EXPECT_EQ(EditController::getHostKnobMode(), kCircularMode);
}

// Reference counts: createInstance gives 1, each queryInterface adds one (3), releasing
// controller2 and object brings it to 1, so the last release must return 0.
TEST(PlugControllerCreateTest, CreateInstanceHandsOutAnEditController) {
    FUnknown* object = PlugController::createInstance(nullptr);
    ASSERT_NE(object, nullptr);
    IEditController* controller = nullptr;
    ASSERT_EQ(object->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)), kResultOk);
    IEditController2* controller2 = nullptr;
    ASSERT_EQ(object->queryInterface(IEditController2::iid, reinterpret_cast<void**>(&controller2)), kResultOk);
    controller2->release();
    object->release(); // the create function's reference
    IPtr<FObject> context = owned(new FObject);
    EXPECT_EQ(controller->initialize(context), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(kParameterCount));
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->release(), 0u);
}

} // namespace
} // namespace qz::testing
