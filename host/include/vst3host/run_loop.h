// A Linux::IRunLoop for a host without a toolkit: file descriptors and
// timers registered by a plug-in's editor, served by poll() whenever the
// caller pumps the loop. It holds a reference to each registered handler
// until it is unregistered (or the loop is destroyed), and copes with
// handlers that unregister themselves, or each other, from a callback.
#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vst3host {

class RunLoop final : public Steinberg::Linux::IRunLoop {
public:
    using Clock = std::chrono::steady_clock;

    RunLoop() = default;
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Waits at most timeout for a readable descriptor or the next due timer,
    // then calls what is ready. Returns the number of callbacks made.
    int runOnce(std::chrono::milliseconds timeout);
    // Pumps until done() answers true or limit has passed; returns done().
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Pumps for duration.
    void runFor(std::chrono::milliseconds duration);

    std::size_t eventHandlerCount() const { return handlers_.size(); }
    std::size_t timerCount() const { return timers_.size(); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by its holder; the count is kept for plug-ins that check it.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
    struct EventEntry {
        std::uint64_t serial;
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        int fd;
    };
    struct TimerEntry {
        std::uint64_t serial;
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    bool handlerRegistered(std::uint64_t serial) const;
    bool timerRegistered(std::uint64_t serial) const;

    std::vector<EventEntry> handlers_;
    std::vector<TimerEntry> timers_;
    std::uint64_t nextSerial_ = 1;
    Steinberg::uint32 refCount_ = 1;
};

} // namespace vst3host
