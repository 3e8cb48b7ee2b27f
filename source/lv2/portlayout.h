#pragma once
// The LV2 edition's ports, all derived from the parameter table: the four
// audio ports, then one control port per parameter at index
// kFirstParameterPort + id (settings as inputs, meters as outputs), then the
// latency output. Bypass becomes the host's enable port: 1 processes, 0
// bypasses, so its value is the inverse of the Bypass setting.

#include "parameters/parameterset.h"

#include <cstdint>
#include <string>

namespace qz::lv2 {

enum PortIndex : uint32_t {
    kInputLeft = 0,
    kInputRight = 1,
    kOutputLeft = 2,
    kOutputRight = 3,
    kFirstParameterPort = 4,
    kLatencyPort = kFirstParameterPort + kParameterCount,
    kPortCount = kLatencyPort + 1,
};

constexpr uint32_t parameterPort(uint32_t id) { return kFirstParameterPort + id; }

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
// or empty. Meters carry a 0 to 1 reading, not a level, so they get none.
std::string portUnit(const ParameterDefinition& d);

} // namespace qz::lv2
