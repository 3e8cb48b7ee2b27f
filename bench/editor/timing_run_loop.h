// A Linux::IRunLoop that passes every registration on to the host library's
// run loop and times each callback the plug-in gets: how long it ran and
// when its timer fired. The editor paints from these callbacks, so their
// durations are what the host's user-interface thread loses to it.
#pragma once

#include "vst3host/run_loop.h"

#include <chrono>
#include <memory>
#include <vector>

namespace qz::bench {

class TimingRunLoop final : public Steinberg::Linux::IRunLoop {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimingRunLoop(vst3host::RunLoop& inner);
    ~TimingRunLoop();

    struct Call {
        Clock::time_point start;
        Clock::duration length;
        bool timer;
    };
    // Calls since the last take, oldest first.
    std::vector<Call> takeCalls();

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Wrapper;
    // Drops the wrappers of handler that the inner loop lets go of.
    template <typename Unregister>
    Steinberg::tresult unregisterWrappers(Steinberg::FUnknown* handler, Unregister unregister);
    vst3host::RunLoop& inner_;
    std::vector<Steinberg::IPtr<Wrapper>> wrappers_;
    std::vector<Call> calls_;
};

} // namespace qz::bench
