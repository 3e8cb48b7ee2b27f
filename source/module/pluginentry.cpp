// GetPluginFactory: the module's class factory with the processor as class 0
// and the controller as class 1.
#include "plugids.h"
#include "version.h"

#include "controller/plugcontroller.h"
#include "processor/plugprocessor.h"
#include "sdk/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;

namespace {

const PFactoryInfo& factoryInfo() {
    // A function-local static, built on the first call and kept for the module's life, so the
    // factory's reference to it stays valid.
    static const PFactoryInfo info(QZ_VENDOR, QZ_VENDOR_URL, QZ_VENDOR_EMAIL, PFactoryInfo::kUnicode);
    return info;
}

const PClassInfo2& processorClass() {
    // kManyInstances lets the host create several processors; the processor class is the one
    // marked distributable.
    static const PClassInfo2 info(qz::PlugProcessorUID.toTUID(), PClassInfo::kManyInstances,
                                  kVstAudioEffectClass, QZ_PLUGIN_NAME, Vst::kDistributable,
                                  QZ_SUBCATEGORIES, "", QZ_FULL_VERSION_STRING, QZ_SDK_VERSION);
    return info;
}

const PClassInfo2& controllerClass() {
    // The controller class carries no flags and no subcategories.
    static const PClassInfo2 info(qz::PlugControllerUID.toTUID(), PClassInfo::kManyInstances,
                                  kVstComponentControllerClass, QZ_CONTROLLER_NAME, 0, "", "",
                                  QZ_FULL_VERSION_STRING, QZ_SDK_VERSION);
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) IPluginFactory* PLUGIN_API GetPluginFactory() {
    // Later calls hand out the one existing factory with an added reference rather than building
    // another.
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    // nothrow: when memory runs out, the host gets null instead of an exception crossing the C
    // boundary.
    auto* factory = new (std::nothrow) CPluginFactory(factoryInfo());
    if (!factory)
        return nullptr;
    gPluginFactory = factory;
    factory->registerClass(&processorClass(), qz::PlugProcessor::createInstance);
    factory->registerClass(&controllerClass(), qz::PlugController::createInstance);
    return factory;
}
