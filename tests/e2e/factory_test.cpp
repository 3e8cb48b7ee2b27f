// The module's factory and class data as a host reads them, the factory's
// reference counting, and the ModuleEntry/ModuleExit counter.
#include "bundle.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace {
using GetFactoryProc = IPluginFactory* (*)();
using EntryProc = bool (*)(void*);
using ExitProc = bool (*)();
} // namespace

// Loads the bundle through the host library, or straight through dlopen, and checks what a host
// sees. That covers the factory and class descriptions in narrow and UTF-16 form, instance
// creation for both classes, and refusals for unknown classes or interfaces. It also checks that
// the factory stays one shared object until its last release and that ModuleEntry/ModuleExit keep
// a nesting count. Interfaces and instances obtained in a test are released before it ends.
TEST(Factory, VendorAndBothClassDescriptions) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    const auto info = module->factoryInfo();
    EXPECT_EQ(info.vendor, "Quazel Soft");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_FALSE(info.url.empty());
    // rfind with position 0 can only match at the start, so this checks that the address begins
    // with the mailto: scheme.
    EXPECT_EQ(info.email.rfind("mailto:", 0), 0u);

    const auto classes = module->classes();
    ASSERT_EQ(classes.size(), 2u);
    struct Expected {
        const char* category;
        const char* name;
        uint32 flags;
        const char* subCategories;
    };
    // Index 0 is the processor class and index 1 the controller; the flags column is compared as a
    // raw value.
    const Expected expected[] = {{"Audio Module Class", "qz HV2R", 1, "Fx|Dynamics"},
                                 {"Component Controller Class", "qz HV2R Controller", 0, ""}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(classes[i].hasInfo2);
        EXPECT_EQ(classes[i].cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(classes[i].category, expected[i].category);
        EXPECT_EQ(classes[i].name, expected[i].name);
        EXPECT_EQ(classes[i].classFlags, expected[i].flags);
        EXPECT_EQ(classes[i].subCategories, expected[i].subCategories);
        EXPECT_EQ(classes[i].vendor, "");
        EXPECT_EQ(classes[i].version, "2.1.0.0");
        EXPECT_EQ(classes[i].sdkVersion, "VST 3.7.3");
    }
    EXPECT_NE(vst3host::cidToString(classes[0].cid), vst3host::cidToString(classes[1].cid));
}

TEST(Factory, UnicodeDescriptionsMatchTheNarrowOnes) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    IPluginFactory3* f3 = nullptr;
    ASSERT_EQ(module->factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&f3)), kResultOk);
    // Passing false adopts the reference queryInterface added instead of taking another, so the
    // smart pointer's release balances it.
    IPtr<IPluginFactory3> owned(f3, false);
    PClassInfoW w;
    ASSERT_EQ(owned->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.name)), u"qz HV2R");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.version)), u"2.1.0.0");
    EXPECT_STREQ(w.subCategories, "Fx|Dynamics");
    // With two classes, index 2 is one past the end and -1 is negative; both must fail.
    EXPECT_NE(owned->getClassInfoUnicode(2, &w), kResultOk);
    EXPECT_NE(owned->getClassInfoUnicode(-1, &w), kResultOk);
}

TEST(Factory, ProcessorNamesTheControllerClass) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    const auto classes = module->classes();
    auto component = module->createInstance<Vst::IComponent>(classes[0].cid);
    ASSERT_TRUE(component) << component.error();
    TUID controllerId{};
    EXPECT_EQ(component.value()->getControllerClassId(controllerId), kResultOk);
    // The controller ID that the processor reports must be byte-for-byte the second class's ID.
    EXPECT_EQ(std::memcmp(controllerId, classes[1].cid, sizeof(TUID)), 0);
    component.value()->release();

    auto controller = module->createInstance<Vst::IEditController>(classes[1].cid);
    ASSERT_TRUE(controller) << controller.error();
    controller.value()->release();
}

TEST(Factory, UnknownClassOrInterfaceGivesNoInterface) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    const TUID unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Preset to a non-null value so the next check proves createInstance writes nullptr on
    // failure.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(module->factory()->createInstance(unknown, Vst::IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // The controller class does not answer IAudioProcessor.
    const auto classes = module->classes();
    // A known class asked for an interface it does not implement fails the same way as an unknown
    // class.
    EXPECT_EQ(module->factory()->createInstance(classes[1].cid, Vst::IAudioProcessor::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Factory, SharedWhileReferencedAndRebuiltAfterTheLastRelease) {
    // Straight through dlopen, without the host library holding a reference.
    auto path = vst3host::Module::findLibrary(e2e::bundlePath());
    ASSERT_TRUE(path) << path.error();
    void* handle = dlopen(path.value().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitProc>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    // The test makes the only ModuleEntry call itself and balances it with ModuleExit before
    // dlclose.
    ASSERT_TRUE(entry(handle));

    IPluginFactory* first = getFactory();
    IPluginFactory* second = getFactory();
    // Each GetPluginFactory call returns the same live factory and adds a reference, so after two
    // calls the count is 2: one release leaves 1, the other reaches 0.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u) << "the last reference deletes the factory";

    // With the previous factory gone, this call builds a new one.
    IPluginFactory* fresh = getFactory();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 2);
    // addRef returning 2 means the new factory began at 1; the two releases that follow bring it
    // back to 0.
    EXPECT_EQ(fresh->addRef(), 2u) << "a new factory starts with the caller's reference";
    fresh->release();
    EXPECT_EQ(fresh->release(), 0u);

    EXPECT_TRUE(exit());
    dlclose(handle);
}

TEST(ModuleEntry, CounterRunsOnceAndRefusesExtraExits) {
    auto module = e2e::loadBundle(); // entered once by the host library
    ASSERT_TRUE(module);
    auto entry = reinterpret_cast<EntryProc>(module->symbol("ModuleEntry"));
    auto exit = reinterpret_cast<ExitProc>(module->symbol("ModuleExit"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    // The host library's own entry made the count 1; this call raises it to 2, and the next two
    // exits bring it back to 0.
    EXPECT_TRUE(entry(module->handle()));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit()); // balances the host library's own entry
    // A third exit finds the count at zero and must report false.
    EXPECT_FALSE(exit()) << "one exit more than entries";
    EXPECT_TRUE(entry(module->handle())); // the host library will exit once more
}
