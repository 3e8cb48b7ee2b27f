/*
 * Creates and owns one plug-in: its processor component from a module class, an edit controller
 * that is either the component itself or a separate class, and the links between the two. create
 * builds these in order, and the destructor tears them down in reverse, guided by flags recording
 * what succeeded. A missing or failed controller is not fatal: controllerError_ keeps the reason,
 * and each controller query returns an Error carrying it. forwardToController feeds values the
 * processor reported back into the controller.
 */
#include "vst3host/plugin_instance.h"

#include "vst3host/string_convert.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Compares byte by byte with tolower, so only single-byte letters fold. Bytes go in as unsigned
// char, because a negative char is not a valid argument to tolower.
bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

// Uses the first audio-effect class the module lists.
Expected<std::unique_ptr<PluginInstance>> PluginInstance::create(std::shared_ptr<Module> module)
{
    if (!module)
        return Error {"no module"};
    auto effect = module->findClass(kVstAudioEffectClass);
    if (!effect)
        return Error {effect.error()};
    return create(std::move(module), *effect);
}

Expected<std::unique_ptr<PluginInstance>> PluginInstance::create(std::shared_ptr<Module> module,
                                                                 const ClassInfo& processorClass)
{
    if (!module)
        return Error {"no module"};
    // From here the instance is owned, so each early return runs the destructor, which terminates
    // only what the flags mark as initialized.
    std::unique_ptr<PluginInstance> self(new PluginInstance);
    self->module_ = module;
    // Passed to every initialize call, and kept until the destructor, after the plug-in objects
    // are terminated.
    self->hostContext_ = std::make_unique<HostApplication>();

    auto component = module->createInstance<IComponent>(processorClass.cid);
    if (!component)
        return Error {"cannot create \"" + processorClass.name + "\": " + component.error()};
    // owned takes over the reference that createInstance returned, without adding another.
    self->component_ = owned(*component);
    if (self->component_->initialize(self->hostContext_.get()) != kResultOk)
        return Error {"\"" + processorClass.name + "\" refused initialize"};
    // Set only after initialize succeeds, so the destructor never terminates a component that
    // refused it.
    self->componentInitialized_ = true;

    // Null when the component does not implement IAudioProcessor.
    self->processor_ = FUnknownPtr<IAudioProcessor>(self->component_);
    if (!self->processor_)
        return Error {"\"" + processorClass.name + "\" is not an audio processor"};

    // A single-component plug-in is its own controller.
    IPtr<IEditController> own = FUnknownPtr<IEditController>(self->component_);
    if (own) {
        self->controller_ = own;
        self->singleComponent_ = true;
    } else {
        // From here, a failure leaves controller_ null and records the reason in controllerError_;
        // creation still succeeds.
        TUID controllerCid {};
        if (self->component_->getControllerClassId(controllerCid) != kResultOk) {
            self->controllerError_ = "the processor names no controller class";
        } else {
            auto controller = module->createInstance<IEditController>(controllerCid);
            if (!controller) {
                self->controllerError_ = controller.error();
            } else {
                IPtr<IEditController> created = owned(*controller);
                if (created->initialize(self->hostContext_.get()) != kResultOk) {
                    self->controllerError_ = "the controller refused initialize";
                    // Terminated at once; created is released when it leaves scope.
                    created->terminate();
                } else {
                    self->controller_ = created;
                    self->controllerInitialized_ = true;
                }
            }
        }
    }

    if (self->controller_) {
        // handler_ is a member, and the destructor removes it from the controller before
        // terminating.
        self->controller_->setComponentHandler(&self->handler_);
        if (!self->singleComponent_) {
            self->componentConnection_ = FUnknownPtr<IConnectionPoint>(self->component_);
            self->controllerConnection_ = FUnknownPtr<IConnectionPoint>(self->controller_);
            if (self->componentConnection_ && self->controllerConnection_) {
                // Each side is connected to the other so messages flow both ways; connected_ makes
                // the destructor disconnect both.
                self->componentConnection_->connect(self->controllerConnection_);
                self->controllerConnection_->connect(self->componentConnection_);
                self->connected_ = true;
            }
            // Starts the controller from the processor's current state; the result is ignored.
            self->transferStateToController();
        }
    }
    return self;
}

// Order: disconnect, remove the handler, terminate the controller, terminate the component, drop
// the host context. module_ is released last, so this instance does not unload the library holding
// the plug-in's code while its objects are still referenced.
PluginInstance::~PluginInstance()
{
    if (connected_) {
        componentConnection_->disconnect(controllerConnection_);
        controllerConnection_->disconnect(componentConnection_);
    }
    componentConnection_ = nullptr;
    controllerConnection_ = nullptr;
    if (controller_) {
        controller_->setComponentHandler(nullptr);
        if (controllerInitialized_)
            controller_->terminate();
    }
    controller_ = nullptr;
    processor_ = nullptr;
    if (component_ && componentInitialized_)
        component_->terminate();
    component_ = nullptr;
    hostContext_.reset();
    module_.reset();
}

// getState writes into the memory stream, which is rewound to the start so setComponentState reads
// it from the beginning. A getState error is returned unchanged.
tresult PluginInstance::transferStateToController()
{
    if (!controller_)
        return kResultFalse;
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    const tresult got = component_->getState(stream);
    if (got != kResultOk)
        return got;
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return controller_->setComponentState(stream);
}

// A bus whose getBusInfo fails is skipped. index keeps the bus's own number, so list positions can
// differ from bus indexes.
std::vector<BusDescription> PluginInstance::audioBuses(BusDirection direction) const
{
    std::vector<BusDescription> list;
    const int32 count = component_->getBusCount(kAudio, direction);
    for (int32 i = 0; i < count; ++i) {
        BusDescription bus;
        bus.index = i;
        if (component_->getBusInfo(kAudio, direction, i, bus.info) != kResultOk)
            continue;
        bus.name = toUtf8(bus.info.name);
        list.push_back(std::move(bus));
    }
    return list;
}

// Empty without a controller. Parameters whose info cannot be read are skipped.
std::vector<ParameterDescription> PluginInstance::parameters() const
{
    std::vector<ParameterDescription> list;
    if (!controller_)
        return list;
    const int32 count = controller_->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterDescription p;
        if (controller_->getParameterInfo(i, p.info) != kResultOk)
            continue;
        p.title = toUtf8(p.info.title);
        p.shortTitle = toUtf8(p.info.shortTitle);
        p.units = toUtf8(p.info.units);
        list.push_back(std::move(p));
    }
    return list;
}

// The first parameter in controller order whose title, or non-empty short title, matches ignoring
// case wins.
Expected<ParameterDescription> PluginInstance::findParameter(const std::string& title) const
{
    if (!controller_)
        return Error {"the plug-in has no controller: " + controllerError_};
    for (auto& p : parameters()) {
        if (equalIgnoringCase(p.title, title) || (!p.shortTitle.empty() && equalIgnoringCase(p.shortTitle, title)))
            return p;
    }
    return Error {"unknown parameter \"" + title + "\""};
}

Expected<std::string> PluginInstance::valueToText(ParamID id, ParamValue normalized) const
{
    if (!controller_)
        return Error {"the plug-in has no controller: " + controllerError_};
    String128 text {};
    if (controller_->getParamStringByValue(id, normalized, text) != kResultOk)
        return Error {"the controller cannot show a value of parameter " + std::to_string(id)};
    return toUtf8(text);
}

Expected<ParamValue> PluginInstance::textToValue(ParamID id, const std::string& text) const
{
    if (!controller_)
        return Error {"the plug-in has no controller: " + controllerError_};
    String128 wide {};
    // The text is converted into the fixed 128-unit buffer the controller reads.
    toUtf16(text, wide);
    ParamValue value = 0.0;
    if (controller_->getParamValueByString(id, wide, value) != kResultOk)
        return Error {"the controller does not accept \"" + text + "\" for parameter " + std::to_string(id)};
    return value;
}

// Only the last point of each queue is applied, as the controller holds one value per parameter. A
// queue with points at offsets 0 and 256 applies the value at 256; queues without points are
// skipped.
void PluginInstance::forwardToController(ParameterChanges& outputChanges)
{
    if (!controller_)
        return;
    for (int32 i = 0; i < outputChanges.getParameterCount(); ++i) {
        auto* q = outputChanges.queue(i);
        if (q && q->getPointCount() > 0)
            controller_->setParamNormalized(q->getParameterId(), q->lastValue());
    }
}

} // namespace vst3host
