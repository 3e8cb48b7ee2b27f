#pragma once
// Lock-free hand-over of ParameterValues between the host's user-interface
// thread (setState, getState) and the audio thread (process).
//
// - A loaded state is posted by the UI thread and taken by the audio thread at
//   the start of its next block; the audio thread never waits for it: when a
//   post is being written at that moment it tries again next block.
// - The audio thread publishes its current settings whenever they change, so
//   getState can write them without touching what process writes.
// - newest() is what getState writes: a posted record the audio thread has not
//   taken yet, otherwise the published settings.

#include "parameters/parametervalues.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qz {

// A ParameterValues record behind a sequence counter (one writer at a time).
// Every word is an atomic, so a torn read is detected, never a data race.
class AtomicParameterRecord {
public:
    void store(const ParameterValues& values);
    // Reads a consistent copy, or returns false when a write overlapped.
    bool tryLoad(ParameterValues& values) const;
    // Reads a consistent copy, retrying while a write overlaps. Not for the
    // audio thread.
    ParameterValues load() const;

private:
    // Every field of ParameterValues, one word each.
    static constexpr size_t kWords = 10;
    std::atomic<uint32_t> sequence{0};
    std::array<std::atomic<uint64_t>, kWords> words{};
};

class SharedParameters {
public:
    explicit SharedParameters(const ParameterValues& initial);

    // UI thread: a record loaded from the host.
    void post(const ParameterValues& values);
    // Audio thread (or the UI thread while processing is off): the posted
    // record if one is waiting and could be read whole.
    bool takePosted(ParameterValues& values);
    // Audio thread: the settings now in force. Marks a taken post as done.
    void publish(const ParameterValues& values);
    // Any thread but the audio thread: the newest settings.
    ParameterValues newest() const;

private:
    AtomicParameterRecord posted;
    AtomicParameterRecord published;
    std::atomic<uint64_t> postedGeneration{0};
    std::atomic<uint64_t> takenGeneration{0};
    uint64_t lastTaken = 0; // only the taking thread reads and writes it
};

} // namespace qz
