/*
 * Subscribes to each parameter the controller finds for the given ids, holding a reference to it,
 * and forwards the parameter's id and normalized value to the callback. This happens once per
 * parameter after construction and again on each change message. The destructor detaches from and
 * releases the same parameters.
 */
#include "parameterfeed.h"

#include "base/source/updatehandler.h"

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

ParameterFeed::ParameterFeed(EditController& controller, const std::vector<ParamID>& ids, Callback callback)
: callback_(std::move(callback)) {
    // Parameters tell their dependents through the SDK's update handler.
    UpdateHandler::instance();
    for (ParamID id : ids) {
        Parameter* parameter = controller.getParameterObject(id);
        if (!parameter)
            continue;
        parameter->addRef();
        parameter->addDependent(this);
        parameters_.push_back(parameter);
    }
    // Initial values go out only after all subscriptions are made, in the order the ids were
    // given, with unknown ids skipped.
    for (Parameter* parameter : parameters_)
        callback_(parameter->getInfo().id, parameter->getNormalized());
}

ParameterFeed::~ParameterFeed() {
    for (Parameter* parameter : parameters_) {
        parameter->removeDependent(this);
        parameter->release();
    }
}

void PLUGIN_API ParameterFeed::update(FUnknown* changedUnknown, int32 message) {
    if (message != IDependent::kChanged)
        return;
    for (Parameter* parameter : parameters_)
        if (parameter->unknownCast() == changedUnknown) {
            callback_(parameter->getInfo().id, parameter->getNormalized());
            return;
        }
}

} // namespace qz
