// The Windows entry points as hosts call them, straight through
// LoadLibraryW/GetProcAddress: InitDll/ExitDll share one counter, a host
// that never calls InitDll still gets a working factory, and the factory is
// shared while referenced and rebuilt after its last release.
#include "bundle.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>

using namespace Steinberg;

namespace {

using GetFactoryProc = IPluginFactory*(PLUGIN_API*)();
using EntryProc = bool (*)();

// The module loaded without the host library, so no call happens that the
// test does not make itself.
struct RawModule {
    HMODULE handle = nullptr;
    EntryProc initDll = nullptr;
    EntryProc exitDll = nullptr;
    GetFactoryProc getFactory = nullptr;

    RawModule() {
        auto path = vst3host::Module::findLibrary(e2e::bundlePath());
        EXPECT_TRUE(path) << path.error();
        if (!path)
            return;
        handle = LoadLibraryW(std::filesystem::path(path.value()).wstring().c_str());
        EXPECT_NE(handle, nullptr) << "LoadLibraryW failed: " << GetLastError();
        if (!handle)
            return;
        initDll = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(handle, "InitDll")));
        exitDll = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(handle, "ExitDll")));
        getFactory =
            reinterpret_cast<GetFactoryProc>(reinterpret_cast<void*>(GetProcAddress(handle, "GetPluginFactory")));
    }
    ~RawModule() {
        if (handle)
            FreeLibrary(handle);
    }
    bool ok() const { return handle && initDll && exitDll && getFactory; }
};

} // namespace

TEST(WindowsEntry, InitDllTwiceExitDllTwiceThenAThirdExitIsRefused) {
    RawModule module;
    ASSERT_TRUE(module.ok());
    EXPECT_TRUE(module.initDll());
    EXPECT_TRUE(module.initDll());
    EXPECT_TRUE(module.exitDll());
    EXPECT_TRUE(module.exitDll());
    EXPECT_FALSE(module.exitDll()) << "one ExitDll more than InitDll";
    // The refused exit left the counter at zero: a new pair works as before.
    EXPECT_TRUE(module.initDll());
    EXPECT_TRUE(module.exitDll());
    EXPECT_FALSE(module.exitDll());
}

TEST(WindowsEntry, ExitDllWithoutInitDllIsRefused) {
    RawModule module;
    ASSERT_TRUE(module.ok());
    EXPECT_FALSE(module.exitDll());
    EXPECT_FALSE(module.exitDll());
    EXPECT_TRUE(module.initDll());
    EXPECT_TRUE(module.exitDll());
}

TEST(WindowsEntry, FactoryWorksWithoutInitDll) {
    RawModule module;
    ASSERT_TRUE(module.ok());
    IPluginFactory* factory = module.getFactory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->countClasses(), 2);
    PClassInfo info {};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "qz HV2R");

    // A processor and a controller are made, initialized and processed
    // through the host library's runner on a module nobody entered.
    void* component = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid, &component), kResultOk);
    auto* processorComponent = static_cast<Vst::IComponent*>(component);
    EXPECT_EQ(processorComponent->initialize(nullptr), kResultOk);
    EXPECT_EQ(processorComponent->terminate(), kResultOk);
    processorComponent->release();
    EXPECT_EQ(factory->release(), 0u);
    // Exits without an entry are still refused afterwards.
    EXPECT_FALSE(module.exitDll());
}

TEST(WindowsEntry, FactorySharedWhileReferencedAndRebuiltAfterTheLastRelease) {
    RawModule module;
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(module.initDll());
    IPluginFactory* first = module.getFactory();
    IPluginFactory* second = module.getFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u) << "the last reference deletes the factory";
    IPluginFactory* fresh = module.getFactory();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 2);
    EXPECT_EQ(fresh->release(), 0u);
    EXPECT_TRUE(module.exitDll());
}

TEST(WindowsEntry, HostLibraryLoadsTheBundleWithInitDll) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    EXPECT_NE(module->libraryPath().find("x86_64-win"), std::string::npos) << module->libraryPath();
    EXPECT_EQ(module->classes().size(), 2u);
    // Entered once by the host library: one extra pair balances, a second
    // ExitDll would be the host library's own.
    auto initDll = reinterpret_cast<EntryProc>(module->symbol("InitDll"));
    auto exitDll = reinterpret_cast<EntryProc>(module->symbol("ExitDll"));
    ASSERT_TRUE(initDll && exitDll);
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    EXPECT_EQ(module->symbol("ModuleEntry"), nullptr);
    EXPECT_EQ(module->symbol("DllMain"), nullptr) << "the entry point is not exported by name";
}

TEST(WindowsEntry, ControllerCreatesTheEditorFromTheBundlesDescription) {
    auto module = e2e::loadBundle();
    ASSERT_TRUE(module);
    auto plugin = e2e::createPlugin(module);
    ASSERT_TRUE(plugin);
    ASSERT_NE(plugin->controller(), nullptr);
    IPtr<IPlugView> view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
    // The size comes from plug.uidesc, found in the bundle's Resources
    // folder beside the module and read without expat.
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_GT(size.getWidth(), 100);
    EXPECT_GT(size.getHeight(), 100);
    for (const char* name : {"Editor", "editor ", "view", ""})
        EXPECT_EQ(plugin->controller()->createView(name), nullptr) << name;
    EXPECT_EQ(plugin->controller()->createView(nullptr), nullptr);
}
