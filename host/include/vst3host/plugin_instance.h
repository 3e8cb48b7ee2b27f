// One plug-in as a host holds it: the processor component (IComponent and
// IAudioProcessor) and its edit controller, both initialized with a host
// context, connected through IConnectionPoint when both offer it, and the
// controller synchronised from the processor's state. Destruction
// disconnects, terminates and releases them (controller first), then lets go
// of the module.
#pragma once

#include "vst3host/component_handler.h"
#include "vst3host/expected.h"
#include "vst3host/module.h"
#include "vst3host/parameter_changes.h"

#include <pluginterfaces/base/smartpointer.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <memory>
#include <string>
#include <vector>

namespace vst3host {

struct ParameterDescription {
    Steinberg::Vst::ParameterInfo info {};
    std::string title;
    std::string shortTitle;
    std::string units;

    bool isToggle() const { return info.stepCount == 1; }
    bool isReadOnly() const { return (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0; }
};

struct BusDescription {
    Steinberg::int32 index = 0;
    Steinberg::Vst::BusInfo info {};
    std::string name;

    bool isAux() const { return info.busType == Steinberg::Vst::kAux; }
    bool isDefaultActive() const { return (info.flags & Steinberg::Vst::BusInfo::kDefaultActive) != 0; }
};

class PluginInstance {
public:
    // Creates the processor of class processorClass and its controller.
    static Expected<std::unique_ptr<PluginInstance>> create(std::shared_ptr<Module> module,
                                                            const ClassInfo& processorClass);
    // Same, with the module's first audio effect class.
    static Expected<std::unique_ptr<PluginInstance>> create(std::shared_ptr<Module> module);

    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const { return component_.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_.get(); }
    // Null when the plug-in has no controller or it failed to initialize;
    // controllerError() then says why.
    Steinberg::Vst::IEditController* controller() const { return controller_.get(); }
    const std::string& controllerError() const { return controllerError_; }
    Steinberg::Vst::IHostApplication* hostContext() const { return hostContext_.get(); }
    ComponentHandler& componentHandler() { return handler_; }
    const Module& module() const { return *module_; }
    bool isConnected() const { return connected_; }

    // Processor state -> controller, as a host does after creating both.
    Steinberg::tresult transferStateToController();

    // The processor's audio buses in one direction that describe themselves.
    std::vector<BusDescription> audioBuses(Steinberg::Vst::BusDirection direction) const;

    // Controller helpers; empty or an error without a controller.
    std::vector<ParameterDescription> parameters() const;
    // Finds a parameter by title, ignoring case.
    Expected<ParameterDescription> findParameter(const std::string& title) const;
    Expected<std::string> valueToText(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) const;
    Expected<Steinberg::Vst::ParamValue> textToValue(Steinberg::Vst::ParamID id, const std::string& text) const;

    // Hands the last point of every queue the processor sent back to the
    // controller's setParamNormalized, as a host passes meters on.
    void forwardToController(ParameterChanges& outputChanges);

private:
    PluginInstance() = default;

    std::shared_ptr<Module> module_;
    // The SDK's HostApplication counts no references (addRef and release
    // answer 1 and never delete), so it is owned here and deleted last.
    std::unique_ptr<Steinberg::Vst::HostApplication> hostContext_;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component_;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller_;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection_;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection_;
    ComponentHandler handler_;
    std::string controllerError_;
    bool componentInitialized_ = false;
    bool controllerInitialized_ = false;
    bool singleComponent_ = false;
    bool connected_ = false;
};

} // namespace vst3host
