/*
 * Each call the plug-in's controller makes is appended, in arrival order, to one of two lists
 * guarded by a single mutex, and every such call answers kResultOk. Callers read copies through
 * edits() and restartRequests() and reset both lists with clear().
 */
#include "vst3host/component_handler.h"

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::vector<ComponentHandler::Edit> ComponentHandler::edits() const
{
    // The copy is taken under the lock, so the caller can read it while the plug-in keeps
    // appending from another thread.
    std::lock_guard lock(mutex_);
    return edits_;
}

std::vector<int32> ComponentHandler::restartRequests() const
{
    std::lock_guard lock(mutex_);
    return restarts_;
}

void ComponentHandler::clear()
{
    std::lock_guard lock(mutex_);
    edits_.clear();
    restarts_.clear();
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
    std::lock_guard lock(mutex_);
    edits_.push_back({EditKind::Begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    std::lock_guard lock(mutex_);
    edits_.push_back({EditKind::Perform, id, valueNormalized});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
    std::lock_guard lock(mutex_);
    edits_.push_back({EditKind::End, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    std::lock_guard lock(mutex_);
    // One entry per call, flags kept as passed; repeated requests are not merged.
    restarts_.push_back(flags);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        // The count goes up before the pointer is handed out.
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace vst3host
