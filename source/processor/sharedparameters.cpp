/*
 * Each ParameterValues field is packed into a 64-bit word so that a whole record can sit in
 * atomics behind a sequence counter. A writer makes the counter odd, writes the words, then makes
 * it even again. A reader drops its copy if it sees an odd counter or a counter that changed while
 * it read. SharedParameters keeps two such records: posted, filled by post, and published, filled
 * by publish. A generation counter tells takePosted whether a post is new. newest reads the posted
 * record until publish has marked that generation as taken.
 */
#include "sharedparameters.h"

#include <bit>

namespace qz {

namespace {
// Doubles travel as their bit patterns, so decode gives back exactly the stored values.
std::array<uint64_t, 10> encode(const ParameterValues& v) {
    return {std::bit_cast<uint64_t>(v.attack),
            std::bit_cast<uint64_t>(v.release),
            std::bit_cast<uint64_t>(v.threshold),
            std::bit_cast<uint64_t>(v.ratio),
            std::bit_cast<uint64_t>(v.outputGain),
            static_cast<uint64_t>(static_cast<uint32_t>(v.softKnee)),
            v.lookAhead ? 1u : 0u,
            v.bypass ? 1u : 0u,
            v.sidechain ? 1u : 0u,
            std::bit_cast<uint64_t>(v.mix)};
}

ParameterValues decode(const std::array<uint64_t, 10>& w) {
    ParameterValues v;
    v.attack = std::bit_cast<double>(w[0]);
    v.release = std::bit_cast<double>(w[1]);
    v.threshold = std::bit_cast<double>(w[2]);
    v.ratio = std::bit_cast<double>(w[3]);
    v.outputGain = std::bit_cast<double>(w[4]);
    // softKnee goes through uint32_t both ways, so a negative value round-trips: -1 becomes
    // 0xFFFFFFFF and comes back as -1.
    v.softKnee = static_cast<int32_t>(static_cast<uint32_t>(w[5]));
    v.lookAhead = w[6] != 0;
    v.bypass = w[7] != 0;
    v.sidechain = w[8] != 0;
    v.mix = std::bit_cast<double>(w[9]);
    return v;
}
} // namespace

void AtomicParameterRecord::store(const ParameterValues& values) {
    const auto w = encode(values);
    const uint32_t seq = sequence.load(std::memory_order_relaxed);
    sequence.store(seq + 1, std::memory_order_relaxed); // odd: write in progress
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < kWords; ++i)
        words[i].store(w[i], std::memory_order_relaxed);
    // The counter is even again and two higher than before, so a reader that started on the old
    // even value sees that it changed.
    sequence.store(seq + 2, std::memory_order_release);
}

bool AtomicParameterRecord::tryLoad(ParameterValues& values) const {
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u)
        return false;
    std::array<uint64_t, kWords> w;
    for (size_t i = 0; i < kWords; ++i)
        w[i] = words[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // The fence keeps the word loads before this recheck; a changed counter means a store ran in
    // between and the words may mix two records.
    if (sequence.load(std::memory_order_relaxed) != before)
        return false;
    values = decode(w);
    return true;
}

ParameterValues AtomicParameterRecord::load() const {
    ParameterValues values;
    // This spins only while the single writer's store is in progress.
    while (!tryLoad(values)) {
    }
    return values;
}

SharedParameters::SharedParameters(const ParameterValues& initial) {
    posted.store(initial);
    published.store(initial);
}

void SharedParameters::post(const ParameterValues& values) {
    posted.store(values);
    // The generation is raised only after the record is fully stored, so a taker that sees the new
    // generation finds the record written.
    postedGeneration.fetch_add(1, std::memory_order_release);
}

bool SharedParameters::takePosted(ParameterValues& values) {
    const uint64_t generation = postedGeneration.load(std::memory_order_acquire);
    if (generation == lastTaken)
        return false;
    if (!posted.tryLoad(values))
        return false; // a post is being written: take it next block
    // lastTaken advances only on a whole read, so a torn read is taken again next block.
    lastTaken = generation;
    return true;
}

void SharedParameters::publish(const ParameterValues& values) {
    published.store(values);
    // This is set after published holds the adopted settings, so newest switches from posted to
    // published only once those include the post.
    takenGeneration.store(lastTaken, std::memory_order_release);
}

ParameterValues SharedParameters::newest() const {
    const uint64_t taken = takenGeneration.load(std::memory_order_acquire);
    // If another post came after the one taken, the generations differ and the newer posted record
    // is returned.
    if (postedGeneration.load(std::memory_order_acquire) != taken)
        return posted.load();
    return published.load();
}

} // namespace qz
