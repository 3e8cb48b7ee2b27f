#pragma once
// The gain stage of a block piece: from the envelope, the smoothed threshold
// and output gain, the gain of every sample and the two output samples,
// which replace the delayed samples in the scratch space. It has no running
// state, so it runs over the whole piece at once, four samples per step.

#include "blockscratch.h"
#include "gaincurve.h"

#include <cstdint>

namespace qz {

using GainStage = void (*)(const BlockScratch& scratch, int32_t numSamples, const GainCurve& curve, bool softKnee);

// The fastest variant this CPU runs (AVX2 with FMA, or plain x86-64).
// Call it once, off the audio thread.
GainStage selectGainStage();
// The plain x86-64 variant, always available.
GainStage genericGainStage();

// The gain computer's above-threshold indication for one sample.
bool isAboveThreshold(double envelope, double smoothedThreshold, double thresholdLinear, const GainCurve& curve,
                      bool softKnee);

} // namespace qz
