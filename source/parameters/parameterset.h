#pragma once
// The one table of parameters. Processor, controller, state code, tools and
// tests all read it; ids, titles, ranges, defaults and flags live nowhere else.
// Plain C++ with no SDK type, so the engine can use the mappings too.

#include <array>
#include <cstdint>

namespace qz {

enum ParamId : uint32_t {
    kAttack = 0,
    kRelease = 1,
    kThreshold = 2,
    kRatio = 3,
    kOutputGain = 4,
    kSoftKnee = 5,
    kLookAhead = 6,
    kVuIn = 7,
    kVuOut = 8,
    kOverIn = 9,
    kOverOut = 10,
    kAbove = 11,
    kBypass = 12,
    kReduction = 13,
    kSidechain = 14,
    kMix = 15,
    kParameterCount = 16,
};

enum class ParamKind { Linear, Exponential, Toggle };

// The VST 3 ParameterInfo flag values (the controller checks them against
// the SDK's enumeration at compile time).
namespace ParamFlags {
inline constexpr int32_t kCanAutomate = 1;
inline constexpr int32_t kIsReadOnly = 2;
inline constexpr int32_t kIsBypass = 0x10000;
} // namespace ParamFlags

struct ParameterDefinition {
    uint32_t id;
    const char16_t* title;
    const char16_t* units; // empty string when the parameter has none
    ParamKind kind;
    double min;           // plain value at normalized 0 (toggles: 0)
    double max;           // plain value at normalized 1 (toggles: 1)
    double defaultPlain;  // toggles: 0 (off)
    int32_t stepCount;
    int32_t flags;
    int32_t precision;    // decimals shown; toggles show "On"/"Off"
    // A toggle's texts for its two states instead of "Off" and "On", or null.
    const char16_t* const* labels = nullptr;
};

inline constexpr const char16_t* kSidechainLabels[] = {u"Internal", u"External"};

inline constexpr std::array<ParameterDefinition, kParameterCount> kParameterSet{{
    {kAttack, u"Attack", u"ms", ParamKind::Linear, 0.0, 200.0, 100.0, 0, ParamFlags::kCanAutomate, 1},
    {kRelease, u"Release", u"ms", ParamKind::Exponential, 50.0, 5000.0, 500.0, 0, ParamFlags::kCanAutomate, 0},
    {kThreshold, u"Threshold", u"dB", ParamKind::Linear, -40.0, 0.0, -20.0, 0, ParamFlags::kCanAutomate, 1},
    {kRatio, u"Ratio", u"", ParamKind::Exponential, 0.8, 20.0, 4.0, 0, ParamFlags::kCanAutomate, 2},
    {kOutputGain, u"Output Gain", u"dB", ParamKind::Linear, -20.0, 20.0, 0.0, 0, ParamFlags::kCanAutomate, 1},
    {kSoftKnee, u"Soft Knee", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kCanAutomate, 0},
    {kLookAhead, u"Look Ahead", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kCanAutomate, 0},
    {kVuIn, u"VuIn", u"dB", ParamKind::Linear, 0.0, 1.0, 0.0, 0, ParamFlags::kIsReadOnly, 4},
    {kVuOut, u"VuOut", u"dB", ParamKind::Linear, 0.0, 1.0, 0.0, 0, ParamFlags::kIsReadOnly, 4},
    {kOverIn, u"OverIn", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kIsReadOnly, 0},
    {kOverOut, u"OverOut", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kIsReadOnly, 0},
    {kAbove, u"Above", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kIsReadOnly, 0},
    {kBypass, u"Bypass", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1,
     ParamFlags::kCanAutomate | ParamFlags::kIsBypass, 0},
    // The gain the compressor applies, in dB: -6.2 for 6.2 dB of reduction,
    // above 0 for a lift (the soft knee below the threshold, ratios below 1).
    {kReduction, u"Reduction", u"dB", ParamKind::Linear, -40.0, 10.0, 0.0, 0, ParamFlags::kIsReadOnly, 1},
    // What the detector listens to: the main input, or the key on the
    // sidechain input (when the host connects one).
    {kSidechain, u"Sidechain", u"", ParamKind::Toggle, 0.0, 1.0, 0.0, 1, ParamFlags::kCanAutomate, 0,
     kSidechainLabels},
    // The compressed signal's share of the output; the rest is the input,
    // delayed as the compressed signal is.
    {kMix, u"Mix", u"%", ParamKind::Linear, 0.0, 100.0, 100.0, 0, ParamFlags::kCanAutomate, 0},
}};

constexpr const ParameterDefinition* findParameter(uint32_t id) {
    return id < kParameterSet.size() ? &kParameterSet[id] : nullptr;
}

// Plain value for a normalized one: linear min + n (max - min), exponential
// min e^(n ln(max/min)). No limiting: callers limit n where they must.
double toPlain(const ParameterDefinition& definition, double normalized);
// Normalized value for a plain one, the inverse of toPlain.
double toNormalized(const ParameterDefinition& definition, double plain);
// The normalized default, computed from the plain default by the mapping.
double defaultNormalized(const ParameterDefinition& definition);

} // namespace qz
