// The host's IPlugFrame for an editor: hands out the host's Linux run loop
// (when it has one) and carries out the editor's resize requests. On
// Windows there is no run loop to hand out: the window's thread serves the
// editor's messages.
#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <functional>

namespace vst3host {

class PlugFrame final : public Steinberg::IPlugFrame {
public:
#if SMTG_OS_LINUX
    // runLoop may be null: a host without a run loop, which conforming
    // editors refuse to attach to. It must outlive the frame.
    explicit PlugFrame(Steinberg::Linux::IRunLoop* runLoop = nullptr) : runLoop_(runLoop) {}
#else
    PlugFrame() = default;
#endif

    // Resizes the host's window; called by resizeView before the view hears
    // of its new size. Answering false refuses the request.
    using ResizeWindow = std::function<bool(int width, int height)>;
    void setResizeWindow(ResizeWindow resize) { resizeWindow_ = std::move(resize); }
    int resizeRequests() const { return resizeRequests_; }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by its holder; the count is kept for plug-ins that check it.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
#if SMTG_OS_LINUX
    Steinberg::Linux::IRunLoop* runLoop_;
#endif
    ResizeWindow resizeWindow_;
    int resizeRequests_ = 0;
    Steinberg::uint32 refCount_ = 1;
};

} // namespace vst3host
