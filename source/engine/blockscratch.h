#pragma once

#include <cstdint>

namespace qz {

// The block scratch space: per sample of a piece, the values the serial
// stage hands to the gain stage and the meters. Lengths are a multiple of 4 so the gain
// stage always works on whole vectors.
struct BlockScratch {
    int32_t capacity = 0; // samples per piece
    double* threshold = nullptr; // smoothed threshold
    double* outputGain = nullptr; // smoothed output gain
    double* envelope = nullptr;
    double* left = nullptr;  // delayed left, then the left output
    double* right = nullptr; // delayed right, then the right output
    double* inputMax = nullptr; // larger signed offset input sample, for the input meter
    // When both parameter smoothers sit at their fixed point for the whole
    // piece, threshold and outputGain are not written: these hold the values.
    bool smoothersSettled = false;
    double settledThreshold = 0.0;
    double settledOutputGain = 0.0;
};

} // namespace qz
