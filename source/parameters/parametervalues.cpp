#include "parametervalues.h"

#include "parameterset.h"

#include <cmath>

namespace qz {

void ParameterValues::store(uint32_t id, double value) {
    switch (id) {
    case kAttack: attack = value; break;
    case kRelease: release = value; break;
    case kThreshold: threshold = value; break;
    case kRatio: ratio = value; break;
    case kOutputGain: outputGain = value; break;
    case kSoftKnee:
        // Truncation of a value outside the int range (only from a broken
        // host) would be undefined: limit first.
        softKnee = std::isfinite(value) ? static_cast<int32_t>(std::fmin(std::fmax(value, -2.0e9), 2.0e9)) : 0;
        break;
    case kLookAhead: lookAhead = value > 0.5; break;
    case kBypass: bypass = value > 0.5; break;
    case kSidechain: sidechain = value > 0.5; break;
    case kMix: mix = value; break;
    default: break; // meters and unknown ids
    }
}

double ParameterValues::normalized(uint32_t id) const {
    switch (id) {
    case kAttack: return attack;
    case kRelease: return release;
    case kThreshold: return threshold;
    case kRatio: return ratio;
    case kOutputGain: return outputGain;
    case kSoftKnee: return static_cast<double>(softKnee);
    case kLookAhead: return lookAhead ? 1.0 : 0.0;
    case kBypass: return bypass ? 1.0 : 0.0;
    case kSidechain: return sidechain ? 1.0 : 0.0;
    case kMix: return mix;
    default: return 0.0; // meters and unknown ids
    }
}

namespace {
double limitedNormalized(double value, ParamId id) {
    if (std::isnan(value))
        return defaultNormalized(kParameterSet[id]);
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value; // no library call: the audio thread runs it per block
}
} // namespace

ParameterValues ParameterValues::limited() const {
    // Field by field, not as a copy of the whole record: the audio thread
    // calls this right after storing single values, and a copy in wider
    // pieces than those stores waits for them to reach the cache.
    ParameterValues v;
    v.softKnee = softKnee;
    v.lookAhead = lookAhead;
    v.bypass = bypass;
    v.sidechain = sidechain;
    v.attack = limitedNormalized(attack, kAttack);
    v.release = limitedNormalized(release, kRelease);
    v.threshold = limitedNormalized(threshold, kThreshold);
    v.ratio = limitedNormalized(ratio, kRatio);
    v.outputGain = limitedNormalized(outputGain, kOutputGain);
    v.mix = limitedNormalized(mix, kMix);
    return v;
}

} // namespace qz
