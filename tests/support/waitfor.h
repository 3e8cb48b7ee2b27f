#pragma once
// Waiting in tests for something another thread or process does, without
// pumping any run loop: the limit is a deadline for failure only.

#include <chrono>
#include <thread>

namespace qz::testing {

template <class Condition>
bool waitFor(Condition done, std::chrono::milliseconds limit = std::chrono::milliseconds(15000),
             std::chrono::milliseconds poll = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace qz::testing
