/*
 * Host side of a plug-in editor's frame. Resize requests are counted, offered to an optional
 * window callback and, if accepted, passed to the view's onSize. On Linux, queries for the
 * run-loop interface are forwarded to runLoop_.
 */
#include "vst3host/plug_frame.h"

using namespace Steinberg;

namespace vst3host {

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || !newSize)
        return kInvalidArgument;
    ++resizeRequests_;
    // A callback answering false denies the resize and the view is not resized. With no callback,
    // the view is resized directly.
    if (resizeWindow_ && !resizeWindow_(newSize->getWidth(), newSize->getHeight()))
        return kResultFalse;
    return view->onSize(newSize);
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
#if SMTG_OS_LINUX
    if (runLoop_ && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return runLoop_->queryInterface(iid, obj);
#endif
    *obj = nullptr;
    return kNoInterface;
}

} // namespace vst3host
