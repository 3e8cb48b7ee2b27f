#pragma once
// The 5 ms delay line. The design's ring buffer of N slots, written before it
// is read so that with D = N - 1 the read slot is the oldest one, is kept as a
// straight buffer per channel instead: sample i of a piece is written at
// writeIndex + i and read back from writeIndex + i - D, so whole vectors are
// written and read without a test for the wrap-around. The D samples before
// writeIndex are the ring's contents, oldest first, and kDelaySlack more
// before them (the vector loops read a step's earlier samples back); when a
// piece would run past the end, those move to the front (one straight copy
// per channel, at most once every `room` samples).

#include <cstdint>

namespace qz {

struct DelayLine {
    int32_t length = 221;  // N slots of the ring
    int32_t delay = 220;   // D = N - 1, the latency
    int32_t room = 0;      // samples that fit after the history before a move
    int32_t writeIndex = 0; // in [delay + kDelaySlack, delay + kDelaySlack + room]
    double* left = nullptr;  // delay + room + 2 kDelaySlack samples each
    double* right = nullptr;
    // The key's line, kept in step with the main one: written only while a
    // key is given, and filled with the main line's history when one comes.
    double* keyLeft = nullptr;
    double* keyRight = nullptr;
    bool keyLive = false; // the key's line is being written (the last block had a key)

    // History kept beyond the delay, and samples past the room that a vector
    // loop may read (results it throws away).
    static constexpr int32_t kDelaySlack = 8;

    // Makes room for a piece of n <= room samples.
    void prepare(int32_t n);
    // The key's history (the delay and the slack before writeIndex) from the
    // main line's, for a key that starts now.
    void startKey();
};

// The input a slot of the main line holds: stored with the detector's 1e-18
// offset, which comes off again here (exact for every float sample above
// about 1e-25 and every double above 0.01; slots never written hold 0).
inline double dryInput(double stored) { return stored == 0.0 ? 0.0 : stored - 1e-18; }

// Slots for a sample rate: lookAheadMs rounded to whole samples, halves up,
// at least 1 (so rates below 100 Hz still delay by 0 samples). Returns 0 for
// rates that are not finite and positive or would need more than maxSlots.
int32_t delayLengthFor(double sampleRate, double lookAheadMs, int32_t maxSlots);

} // namespace qz
