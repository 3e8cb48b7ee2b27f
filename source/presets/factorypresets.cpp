/*
 * Converts factory presets from the units the editor shows to the normalized record, and looks
 * them up by name. Continuous values go through the mapping of the matching kParameterSet entry.
 * The switches and the external key flag are copied across as they are.
 */
#include "factorypresets.h"

#include "parameters/parameterset.h"

namespace qz {

ParameterValues presetValues(const FactoryPreset& preset) {
    ParameterValues v;
    v.attack = toNormalized(kParameterSet[kAttack], preset.attackMs);
    v.release = toNormalized(kParameterSet[kRelease], preset.releaseMs);
    v.threshold = toNormalized(kParameterSet[kThreshold], preset.thresholdDb);
    v.ratio = toNormalized(kParameterSet[kRatio], preset.ratio);
    v.outputGain = toNormalized(kParameterSet[kOutputGain], preset.outputGainDb);
    v.softKnee = preset.softKnee ? 1 : 0;
    v.lookAhead = preset.lookAhead;
    v.bypass = preset.bypass;
    v.mix = toNormalized(kParameterSet[kMix], preset.mixPercent);
    v.sidechain = preset.externalKey;
    return v;
}

namespace {
// Only A to Z are folded, so bytes outside ASCII match only themselves.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lengths are compared first, so a prefix never matches: "Bus" does not find "Bus Glue".
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}
} // namespace

// Scans the table in order and returns the first match, so "bus glue" yields the "Bus Glue" entry.
// The pointer refers into kFactoryPresets and stays valid for the whole program.
const FactoryPreset* findFactoryPreset(std::string_view name) {
    for (const auto& preset : kFactoryPresets)
        if (equalIgnoringCase(preset.name, name))
            return &preset;
    return nullptr;
}

} // namespace qz
