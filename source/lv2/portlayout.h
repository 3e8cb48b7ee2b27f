#pragma once
// The LV2 edition's ports, all derived from the parameter table: the four
// audio ports, then one control port per parameter of the first edition (ids
// 0 to 12) at index kFirstParameterPort + id (settings as inputs, meters as
// outputs), then the latency output, then the ports of parameters added
// since (the Reduction meter), so that no earlier port changes its index.
// Bypass becomes the host's enable port: 1 processes, 0 bypasses, so its
// value is the inverse of the Bypass setting.

#include "parameters/parameterset.h"

#include <cstdint>
#include <string>

namespace qz::lv2 {

// The parameters whose ports come before the latency port.
inline constexpr uint32_t kFirstEditionParameters = 13;

enum PortIndex : uint32_t {
    kInputLeft = 0,
    kInputRight = 1,
    kOutputLeft = 2,
    kOutputRight = 3,
    kFirstParameterPort = 4,
    kLatencyPort = kFirstParameterPort + kFirstEditionParameters,
    kPortCount = kLatencyPort + 1 + (kParameterCount - kFirstEditionParameters),
};

constexpr uint32_t parameterPort(uint32_t id) {
    return id < kFirstEditionParameters ? kFirstParameterPort + id : kLatencyPort + 1 + (id - kFirstEditionParameters);
}

// The parameter id of a port, or kParameterCount for the audio and latency
// ports and indices past the last port.
constexpr uint32_t parameterOfPort(uint32_t port) {
    if (port >= kFirstParameterPort && port < kLatencyPort)
        return port - kFirstParameterPort;
    if (port > kLatencyPort && port < kPortCount)
        return port - (kLatencyPort + 1) + kFirstEditionParameters;
    return kParameterCount;
}

// Settings are input ports, meters (read-only parameters) output ports.
constexpr bool isInputControl(const ParameterDefinition& d) { return (d.flags & ParamFlags::kIsReadOnly) == 0; }
constexpr bool isEnablePort(const ParameterDefinition& d) { return (d.flags & ParamFlags::kIsBypass) != 0; }

// The port's plain value range and default: the parameter's own, the enable
// port's inverted (default 1: processing).
constexpr double portDefault(const ParameterDefinition& d) {
    return isEnablePort(d) ? 1.0 - d.defaultPlain : d.defaultPlain;
}

// The normalized value the VST 3 edition would store for a port value, and
// back. Continuous values are limited to the range first; switches follow
// lv2:toggled (above 0 is on); the enable port is the inverse of Bypass.
double normalizedFromPort(const ParameterDefinition& d, float portValue);
float portFromNormalized(const ParameterDefinition& d, double normalized);

// Port symbols and names: "Output Gain" -> "output_gain", "VuIn" -> "vu_in";
// the enable port is "enabled" / "Enabled".
std::string portSymbol(const ParameterDefinition& d);
std::string portName(const ParameterDefinition& d);

// The unit of a port's value through the LV2 units extension ("ms", "db"),
// or empty. The level meters carry a 0 to 1 reading, not a level, so they get
// none; the Reduction meter's value is in dB.
std::string portUnit(const ParameterDefinition& d);

} // namespace qz::lv2
