#pragma once

#include <cstdint>

namespace qz {

// The block scratch space: per sample of a piece, the values the serial
// stage hands to the gain stage. Lengths are a multiple of 4 so the gain
// stage always works on whole vectors.
struct BlockScratch {
    int32_t capacity = 0; // samples per piece
    double* threshold = nullptr; // smoothed threshold
    double* outputGain = nullptr; // smoothed output gain
    double* envelope = nullptr;
    double* left = nullptr;  // delayed left, then the left output
    double* right = nullptr; // delayed right, then the right output
};

} // namespace qz
