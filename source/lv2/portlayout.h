#pragma once
// The LV2 edition's ports, all derived from the parameter table and a
// plug-in's channel count (2 for the stereo plug-in, 1 for the mono one):
//   the main audio inputs, then the main audio outputs (one per channel);
//   one control port per parameter of the first edition (ids 0 to 12) at
//     firstParameterPort() + id (settings as inputs, meters as outputs);
//   the latency output;
//   the ports of the parameters added since, up to id 15 (the Reduction
//     meter, Sidechain and Mix), in id order;
//   the key's audio inputs (lv2:isSideChain, one per channel);
//   the ports of parameters added after those, in id order;
// so that no earlier port changes its index when something is added (the
// stereo plug-in's ports 0 to 17 are the first edition's, 18 the Reduction
// meter's, which came next).
// Bypass becomes the host's enable port: 1 processes, 0 bypasses, so its
// value is the inverse of the Bypass setting.

#include "parameters/parameterset.h"

#include <cstdint>
#include <string>

namespace qz::lv2 {

// The parameters whose ports come before the latency port.
inline constexpr uint32_t kFirstEditionParameters = 13;
// The parameters whose ports come before the key's ports.
inline constexpr uint32_t kParametersBeforeKey = 16;
static_assert(kParametersBeforeKey <= kParameterCount);

// What an audio port carries.
enum class AudioRole { Input, Output, Key };

class PortLayout {
public:
    explicit constexpr PortLayout(uint32_t channels) : channels_(channels) {}

    constexpr uint32_t channels() const { return channels_; }

    constexpr uint32_t audioPort(AudioRole role, uint32_t channel) const {
        return role == AudioRole::Input ? channel : role == AudioRole::Output ? channels_ + channel : key(channel);
    }
    constexpr uint32_t input(uint32_t channel) const { return channel; }
    constexpr uint32_t output(uint32_t channel) const { return channels_ + channel; }
    constexpr uint32_t key(uint32_t channel) const {
        return latencyPort() + 1 + (kParametersBeforeKey - kFirstEditionParameters) + channel;
    }
    constexpr uint32_t firstParameterPort() const { return 2 * channels_; }
    constexpr uint32_t latencyPort() const { return firstParameterPort() + kFirstEditionParameters; }
    constexpr uint32_t portCount() const { return key(0) + channels_ + (kParameterCount - kParametersBeforeKey); }

    constexpr uint32_t parameterPort(uint32_t id) const {
        if (id < kFirstEditionParameters)
            return firstParameterPort() + id;
        if (id < kParametersBeforeKey)
            return latencyPort() + 1 + (id - kFirstEditionParameters);
        return key(0) + channels_ + (id - kParametersBeforeKey);
    }

    // The parameter id of a port, or kParameterCount for the audio and
    // latency ports and indices past the last port.
    constexpr uint32_t parameterOfPort(uint32_t port) const {
        for (uint32_t id = 0; id < kParameterCount; ++id)
            if (parameterPort(id) == port)
                return id;
        return kParameterCount;
    }

    // Audio port symbols and names: "in_left" / "Input Left", "key_right" /
    // "Sidechain Right"; with one channel "in" / "Input", "key" / "Sidechain".
    std::string audioSymbol(AudioRole role, uint32_t channel) const;
    std::string audioName(AudioRole role, uint32_t channel) const;

private:
    uint32_t channels_;
};

inline constexpr PortLayout kStereoPorts{2};
inline constexpr PortLayout kMonoPorts{1};
// Sizes of what holds every port of any of the bundle's plug-ins.
inline constexpr uint32_t kMaxPortCount = kStereoPorts.portCount();
static_assert(kMonoPorts.portCount() <= kMaxPortCount);

// Settings are input ports, meters (read-only parameters) output ports.
constexpr bool isInputControl(const ParameterDefinition& d) { return (d.flags & ParamFlags::kIsReadOnly) == 0; }
constexpr bool isEnablePort(const ParameterDefinition& d) { return (d.flags & ParamFlags::kIsBypass) != 0; }
// A switch with texts of its own for its two states (Sidechain: Internal,
// External) is an integer port with those two scale points
// (lv2:enumeration); the other switches are lv2:toggled.
constexpr bool isEnumeration(const ParameterDefinition& d) { return d.kind == ParamKind::Toggle && d.labels; }
constexpr bool isToggledPort(const ParameterDefinition& d) { return d.kind == ParamKind::Toggle && !d.labels; }

// The port's plain value range and default: the parameter's own, the enable
// port's inverted (default 1: processing).
constexpr double portDefault(const ParameterDefinition& d) {
    return isEnablePort(d) ? 1.0 - d.defaultPlain : d.defaultPlain;
}

// The normalized value the VST 3 edition would store for a port value, and
// back. Continuous values are limited to the range first; switches follow
// lv2:toggled (above 0 is on), enumerations the nearest of their two values
// (0.5 and above is the second); the enable port is the inverse of Bypass.
double normalizedFromPort(const ParameterDefinition& d, float portValue);
float portFromNormalized(const ParameterDefinition& d, double normalized);

// Port symbols and names: "Output Gain" -> "output_gain", "VuIn" -> "vu_in";
// the enable port is "enabled" / "Enabled".
std::string portSymbol(const ParameterDefinition& d);
std::string portName(const ParameterDefinition& d);
// An enumeration's text for its value 0 or 1 (the parameter's labels).
std::string scalePointLabel(const ParameterDefinition& d, int value);

// The unit of a port's value through the LV2 units extension ("ms", "db",
// "pc"), or empty. The level meters carry a 0 to 1 reading, not a level, so
// they get none; the Reduction meter's value is in dB.
std::string portUnit(const ParameterDefinition& d);

} // namespace qz::lv2
