/*
 * Times the plug-in's run-loop callbacks by registering, for each handler the plug-in hands in, a
 * counted Wrapper with the inner loop in its place. The inner loop calls the wrapper, which calls
 * the real handler and appends a Call to the owner's calls_, which takeCalls empties.
 * Unregistering finds wrappers by the handler they hold; the destructor unregisters the rest and
 * makes them forget their handlers, so a wrapper still referenced elsewhere no longer reaches the
 * plug-in.
 */
#include "timing_run_loop.h"

#include <algorithm>
#include <atomic>

using namespace Steinberg;

namespace qz::bench {

// Stands in for one of the plug-in's handlers on the inner run loop.
class TimingRunLoop::Wrapper final : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    Wrapper(TimingRunLoop& owner, Linux::IEventHandler* event, Linux::ITimerHandler* timer)
    : owner_(owner), event_(event), timer_(timer) {}

    // Matches on either held pointer, compared as FUnknown*; the unregister callback then decides
    // which wrapper the inner loop actually lets go of.
    bool wraps(FUnknown* handler) const {
        return (event_ && static_cast<FUnknown*>(event_.get()) == handler) ||
               (timer_ && static_cast<FUnknown*>(timer_.get()) == handler);
    }
    // Afterwards both callbacks return at once without recording a call.
    void forget() {
        event_ = nullptr;
        timer_ = nullptr;
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
        if (!event_)
            return;
        const auto start = Clock::now();
        // The local reference keeps the handler alive if its callback unregisters itself, which
        // makes this wrapper forget it mid-call.
        IPtr<Linux::IEventHandler> handler = event_;
        handler->onFDIsSet(fd);
        owner_.calls_.push_back({start, Clock::now() - start, false});
    }
    void PLUGIN_API onTimer() override {
        if (!timer_)
            return;
        const auto start = Clock::now();
        IPtr<Linux::ITimerHandler> handler = timer_;
        handler->onTimer();
        owner_.calls_.push_back({start, Clock::now() - start, true});
    }

    // Asked for FUnknown, it answers with the IEventHandler base, so the object has a single
    // identity whichever interface was asked for first.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The count starts at 1; owned() in the register methods takes that first reference without
    // adding another.
    uint32 PLUGIN_API addRef() override { return ++refCount_; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --refCount_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    TimingRunLoop& owner_;
    IPtr<Linux::IEventHandler> event_;
    IPtr<Linux::ITimerHandler> timer_;
    std::atomic<uint32> refCount_ {1};
};

TimingRunLoop::TimingRunLoop(vst3host::RunLoop& inner) : inner_(inner) {}

TimingRunLoop::~TimingRunLoop() {
    for (auto& wrapper : wrappers_) {
        inner_.unregisterEventHandler(wrapper);
        inner_.unregisterTimer(wrapper);
        wrapper->forget();
    }
}

std::vector<TimingRunLoop::Call> TimingRunLoop::takeCalls() {
    std::vector<Call> taken;
    taken.swap(calls_);
    return taken;
}

tresult PLUGIN_API TimingRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler)
        return kInvalidArgument;
    // Every registration gets a wrapper of its own, even for a handler registered before.
    auto wrapper = owned(new Wrapper(*this, handler, nullptr));
    wrappers_.push_back(wrapper);
    return inner_.registerEventHandler(wrapper, fd);
}

tresult PLUGIN_API TimingRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    return unregisterWrappers(handler, [this](Wrapper* w) { return inner_.unregisterEventHandler(w); });
}

tresult PLUGIN_API TimingRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler)
        return kInvalidArgument;
    auto wrapper = owned(new Wrapper(*this, nullptr, handler));
    wrappers_.push_back(wrapper);
    return inner_.registerTimer(wrapper, milliseconds);
}

tresult PLUGIN_API TimingRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    return unregisterWrappers(handler, [this](Wrapper* w) { return inner_.unregisterTimer(w); });
}

template <typename Unregister>
tresult TimingRunLoop::unregisterWrappers(FUnknown* handler, Unregister unregister) {
    // kResultTrue when at least one wrapper was dropped; a wrapper the inner loop does not let go
    // of stays listed and keeps timing.
    tresult result = kResultFalse;
    for (auto it = wrappers_.begin(); it != wrappers_.end();) {
        if ((*it)->wraps(handler) && unregister(it->get()) == kResultTrue) {
            (*it)->forget();
            it = wrappers_.erase(it);
            result = kResultTrue;
        } else {
            ++it;
        }
    }
    return result;
}

// addRef and release are no-ops, so no reference is taken here; the object lives exactly as long
// as its owner keeps it.
tresult PLUGIN_API TimingRunLoop::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace qz::bench
