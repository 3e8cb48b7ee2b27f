// A loaded VST 3 module: the bundle's shared object, opened with dlopen,
// entered with ModuleEntry and asked for its class factory. The destructor
// releases the factory, calls ModuleExit and closes the library, in that
// order; objects created from the factory must be gone by then (PluginInstance
// keeps its module alive through a shared_ptr for that reason).
#pragma once

#include "vst3host/expected.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

struct FactoryInfo {
    std::string vendor;
    std::string url;
    std::string email;
    Steinberg::int32 flags = 0;
};

struct ClassInfo {
    Steinberg::TUID cid {};
    Steinberg::int32 cardinality = 0;
    std::string category;
    std::string name;
    // The fields below come from PClassInfo2 and stay empty when the
    // factory only answers IPluginFactory.
    bool hasInfo2 = false;
    Steinberg::uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

// Printable form of a class id, 32 hex digits of its bytes in memory order.
std::string cidToString(const Steinberg::TUID cid);
// The class id as the SDK's FUID prints it: what .vstpreset headers and
// hosts' caches hold. The same text on every platform; on Windows, where a
// TUID keeps the first three fields little-endian (COM order), it differs
// from cidToString.
std::string classIdText(const Steinberg::TUID cid);

class Module {
public:
    // path: a .vst3 bundle folder (Contents/x86_64-linux/<name>.so is used,
    // Contents/x86_64-win/<name>.vst3 on Windows) or the library itself.
    static Expected<std::shared_ptr<Module>> load(const std::string& path);

    // The shared object a bundle path stands for, without loading it.
    static Expected<std::string> findLibrary(const std::string& path);

    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Steinberg::IPluginFactory* factory() const { return factory_; }
    const std::string& libraryPath() const { return libraryPath_; }

    FactoryInfo factoryInfo() const;
    std::vector<ClassInfo> classes() const;
    // First class of the category, e.g. kVstAudioEffectClass.
    Expected<ClassInfo> findClass(const std::string& category) const;

    // Creates an object of class cid and asks it for interface T.
    template <class T>
    Expected<T*> createInstance(const Steinberg::TUID cid) const
    {
        void* obj = nullptr;
        const auto result = factory_->createInstance(cid, T::iid, &obj);
        if (result != Steinberg::kResultOk || !obj)
            return Error {"the factory could not create class " + cidToString(cid)};
        return static_cast<T*>(obj);
    }

    // Raw access for tests that call the exports themselves.
    void* handle() const { return handle_; }
    void* symbol(const char* name) const;

private:
    Module() = default;

    void* handle_ = nullptr;
    Steinberg::IPluginFactory* factory_ = nullptr;
    std::string libraryPath_;
    bool entered_ = false;
};

} // namespace vst3host
