#pragma once
// The gain computer of each code path on its own, for tests: the gains for
// up to eight envelope values at a threshold theta, either settled (the
// loops' shortcut with ln theta) or as if still gliding.

#include "engine.h"
#include "gaincurve.h"

#include <cstdint>

namespace qz {

void gainsOf(EngineCodePath path, const GainCurve& curve, bool softKnee, bool settled, double theta,
             const double* envelopes, double* gains, int32_t n);

} // namespace qz
