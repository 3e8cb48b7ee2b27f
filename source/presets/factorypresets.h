#pragma once
// The factory presets: one table, in the units the editor shows. The preset
// files, the tool's --preset names and the manual's list all come from it.
// Plain C++ with no SDK type, so every edition can ship the same presets.

#include "parameters/parametervalues.h"

#include <array>
#include <string_view>

namespace qz {

struct FactoryPreset {
    const char* name;     // also the file name: no character a file system refuses
    double attackMs;
    double releaseMs;
    double thresholdDb;
    double ratio;
    double outputGainDb;
    bool softKnee;
    bool lookAhead;
    bool bypass;
    const char* purpose;  // one line for listings and the manual
    double mixPercent = 100.0;
    bool externalKey = false; // Sidechain External: the detector hears the key input
};

inline constexpr std::array<FactoryPreset, 13> kFactoryPresets{{
    // name                 attack release thresh ratio  out   knee   look   bypass
    {"Transparent Start",     20.0,   250, -18.0,  2.00,  0.0, true,  false, false,
     "a gentle, clean starting point for any source"},
    {"Bus Glue",              30.0,   300, -18.0,  2.00,  1.0, true,  false, false,
     "mix or group bus: 2:1 with a slow attack that lets transients through"},
    {"Vocal Leveler",         10.0,   180, -24.0,  3.00,  3.0, true,  false, false,
     "evens out a sung vocal line without dulling its consonants"},
    {"Drum Bus Punch",        30.0,   120, -20.0,  4.00,  2.0, false, false, false,
     "drum group: attack opens late for the hit, fast release pumps with the groove"},
    {"Bass Control",          15.0,   200, -22.0,  4.00,  2.0, true,  false, false,
     "bass guitar or synth bass: steady level, note onsets kept"},
    {"Acoustic Guitar",       15.0,   250, -22.0,  2.50,  2.0, true,  false, false,
     "strummed or picked acoustic: smooth dynamics, natural attack"},
    {"Peak Catcher",           1.0,    80,  -8.0, 20.00,  0.0, false, true,  false,
     "stops occasional peaks before they happen; leaves the rest alone"},
    {"Parallel Squash",        1.0,   100, -36.0, 10.00,  4.0, false, false, false,
     "heavy compression blended 40 % under the dry signal: density without losing the hits", 40.0},
    {"Podcast Voice",          5.0,   200, -26.0,  4.00,  4.0, true,  true,  false,
     "spoken word: steady, present level across loud and quiet speakers"},
    {"Master Bus Gentle",     50.0,   500, -12.0,  1.50,  0.5, true,  false, false,
     "final mix: 1.5:1, a dB or two of control without audible pumping"},
    {"Transient Tamer",        2.0,    60, -18.0,  4.00,  0.0, false, true,  false,
     "takes the edge off spiky hits (percussion, slap bass, plucks)"},
    {"Snare Snap",            25.0,    90, -20.0,  5.00,  2.0, false, false, false,
     "snare or kick: crack of the hit first, then the body pulled down"},
    {"Sidechain Duck",         5.0,   250, -30.0,  8.00,  0.0, false, true,  false,
     "ducks this track under the key (music under a voice, bass under the kick)", 100.0, true},
}};

// The normalized record the table's plain values map to, through the
// parameters' own mappings.
ParameterValues presetValues(const FactoryPreset& preset);

// Finds a preset by name, ignoring ASCII case; null when there is none.
const FactoryPreset* findFactoryPreset(std::string_view name);

} // namespace qz
