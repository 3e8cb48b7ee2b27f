/*
 * Implements the Linux IRunLoop that a host lends to plug-ins, keeping event handlers keyed by
 * file descriptor and repeating timers in two lists, with every entry tagged by a serial from one
 * shared counter. runOnce polls the descriptors for input, waiting no longer than the timeout or
 * the nearest timer deadline, then calls the ready handlers and the due timers. runUntil and
 * runFor drive runOnce in slices. Callbacks run from snapshots, and each one is skipped if its
 * serial has left the live list in the meantime, so unregistering during a dispatch takes effect
 * at once.
 */
#include "vst3host/run_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

using namespace Steinberg;

namespace vst3host {

RunLoop::~RunLoop() {
    // Let go of whatever a plug-in left registered; moved out first so that
    // a handler's destructor finds the lists in a consistent state.
    auto handlers = std::move(handlers_);
    auto timers = std::move(timers_);
}

// One handler may watch several descriptors, but the same handler and descriptor pair twice is
// refused with kResultFalse.
tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0)
        return kInvalidArgument;
    for (const EventEntry& e : handlers_)
        if (e.handler == handler && e.fd == fd)
            return kResultFalse;
    handlers_.push_back({nextSerial_++, handler, fd});
    return kResultTrue;
}

// Every entry of this handler goes, whatever its descriptor; kResultFalse means none matched.
tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    if (!handler)
        return kInvalidArgument;
    // The references go after the list is updated: releasing may delete.
    std::vector<EventEntry> removed;
    for (auto it = handlers_.begin(); it != handlers_.end();) {
        if (it->handler == handler) {
            removed.push_back(std::move(*it));
            it = handlers_.erase(it);
        } else {
            ++it;
        }
    }
    return removed.empty() ? kResultFalse : kResultTrue;
}

// The first tick comes one interval after registration; a zero interval is refused.
tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    const std::chrono::milliseconds interval(milliseconds);
    timers_.push_back({nextSerial_++, handler, interval, Clock::now() + interval});
    return kResultTrue;
}

// As with event handlers, all entries of this handler are removed, and kResultFalse means none
// matched.
tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    if (!handler)
        return kInvalidArgument;
    std::vector<TimerEntry> removed;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->handler == handler) {
            removed.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    return removed.empty() ? kResultFalse : kResultTrue;
}

// Serials are never reused, so a match means the very entry in the snapshot is still live, not a
// later registration of the same handler.
bool RunLoop::handlerRegistered(std::uint64_t serial) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const EventEntry& e) { return e.serial == serial; });
}

bool RunLoop::timerRegistered(std::uint64_t serial) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const TimerEntry& e) { return e.serial == serial; });
}

int RunLoop::runOnce(std::chrono::milliseconds timeout) {
    // Snapshots: callbacks may register and unregister. Each entry keeps its
    // handler alive until its call has returned.
    const std::vector<EventEntry> handlers = handlers_;
    auto now = Clock::now();
    // A negative timeout becomes 0, then the nearest timer shortens the wait; rounding up keeps a
    // timer due in 0.3 ms at 1 ms rather than 0. For example, a timeout of 50 ms and a timer due
    // in 12.4 ms give a wait of 13 ms.
    auto wait = std::max(timeout, std::chrono::milliseconds(0));
    for (const TimerEntry& t : timers_)
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(t.due - now, Clock::duration(0))));

    std::vector<pollfd> fds;
    for (const EventEntry& e : handlers)
        fds.push_back({e.fd, POLLIN, 0});
    int ready = 0;
    do {
        // With no descriptors, poll still sleeps for the wait, so timers are served. On EINTR it
        // retries with the full wait again.
        ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);

    int calls = 0;
    // If poll timed out or failed, no handler runs. Hang-ups and errors are dispatched too, so a
    // handler can see its descriptor close.
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || !handlerRegistered(handlers[i].serial))
            continue;
        handlers[i].handler->onFDIsSet(handlers[i].fd);
        ++calls;
    }

    now = Clock::now();
    std::vector<TimerEntry> due;
    // Due timers are copied out before any of them runs, so a callback that registers a timer does
    // not change the list being walked. For example, interval 10, due 100, now 135: the next due
    // time is 135, not 110.
    for (TimerEntry& t : timers_)
        if (t.due <= now) {
            due.push_back(t);
            // Missed ticks are dropped rather than run in a burst.
            t.due = std::max(t.due + t.interval, now);
        }
    for (const TimerEntry& t : due) {
        if (!timerRegistered(t.serial))
            continue;
        t.handler->onTimer();
        ++calls;
    }
    // This is the number of callbacks made, handlers and timers together.
    return calls;
}

// Returns whether done held, testing it once more at the deadline so that a condition met by the
// last slice still counts; slices are at most 10 ms so that done is checked often.
bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= end)
            return done();
        runOnce(std::min(std::chrono::ceil<std::chrono::milliseconds>(end - now), std::chrono::milliseconds(10)));
    }
    return true;
}

// Runs for the whole duration whatever happens; a duration of zero or less returns at once.
void RunLoop::runFor(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    for (auto now = Clock::now(); now < end; now = Clock::now())
        runOnce(std::chrono::ceil<std::chrono::milliseconds>(end - now));
}

// IRunLoop and FUnknown get the same pointer, with a reference added for the caller.
tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace vst3host
