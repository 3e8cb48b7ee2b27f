/*
 * Derives what the LV2 side shows and stores from parameter definitions: port symbols, names,
 * units and scale-point labels from the parameters' UTF-16 texts, and the conversion between a
 * port's plain value and the normalized value the VST 3 side keeps. Audio port symbols and names
 * depend only on the layout's channel count.
 */
#include "portlayout.h"

namespace qz::lv2 {

namespace {
// Each UTF-16 unit of 0x80 or above becomes '?', so a surrogate pair gives two.
std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}
} // namespace

std::string PortLayout::audioSymbol(AudioRole role, uint32_t channel) const {
    // Any role other than Input or Output is taken as the key.
    const char* base = role == AudioRole::Input ? "in" : role == AudioRole::Output ? "out" : "key";
    if (channels_ == 1)
        return base;
    // Channel 0 is left and every other channel right.
    return std::string(base) + (channel == 0 ? "_left" : "_right");
}

std::string PortLayout::audioName(AudioRole role, uint32_t channel) const {
    const char* base = role == AudioRole::Input ? "Input" : role == AudioRole::Output ? "Output" : "Sidechain";
    if (channels_ == 1)
        return base;
    return std::string(base) + (channel == 0 ? " Left" : " Right");
}

double normalizedFromPort(const ParameterDefinition& d, float portValue) {
    if (isEnumeration(d))
        return portValue >= 0.5f ? 1.0 : 0.0; // not-a-number: the first
    if (d.kind == ParamKind::Toggle) {
        // NaN compares false here, so it counts as off. On the enable port, 1 (processing) gives
        // Bypass 0.
        const bool on = portValue > 0.0f;
        return (isEnablePort(d) ? !on : on) ? 1.0 : 0.0;
    }
    // Hosts should keep to the declared range; what they send outside it (or
    // not-a-number) is limited here, so a saved record stays in [0, 1].
    double plain = static_cast<double>(portValue);
    // A NaN is the only value unequal to itself; it falls back to the default.
    if (plain != plain)
        plain = d.defaultPlain;
    // Clamped to the range: with a maximum of 10, a port value of 12 becomes 10.
    plain = plain < d.min ? d.min : plain > d.max ? d.max : plain;
    return toNormalized(d, plain);
}

float portFromNormalized(const ParameterDefinition& d, double normalized) {
    // Enumerations are Toggle as well, so they also come out as 0 or 1 here, split at normalized
    // 0.5.
    if (d.kind == ParamKind::Toggle) {
        const bool on = normalized > 0.5;
        return (isEnablePort(d) ? !on : on) ? 1.0f : 0.0f;
    }
    return static_cast<float>(toPlain(d, normalized));
}

// An underscore goes in at each space and before a capital that follows a lowercase letter. Runs
// of capitals stay joined: "LFO Rate" gives "lfo_rate".
std::string portSymbol(const ParameterDefinition& d) {
    if (isEnablePort(d))
        return "enabled";
    std::string symbol;
    char previous = ' ';
    for (char c : ascii(d.title)) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (c == ' ') {
            symbol += '_';
        } else {
            if (upper && previous >= 'a' && previous <= 'z')
                symbol += '_';
            symbol += upper ? static_cast<char>(c - 'A' + 'a') : c;
        }
        previous = c;
    }
    return symbol;
}

std::string portName(const ParameterDefinition& d) { return isEnablePort(d) ? "Enabled" : ascii(d.title); }

std::string scalePointLabel(const ParameterDefinition& d, int value) {
    // Any non-zero value takes the second label; without labels the texts are "On" and "Off".
    return d.labels ? ascii(d.labels[value ? 1 : 0]) : std::string(value ? "On" : "Off");
}

std::string portUnit(const ParameterDefinition& d) {
    // Only settings and the Reduction meter carry a unit. An unrecognised unit text also gives
    // none.
    if (!isInputControl(d) && d.id != kReduction)
        return {};
    const std::string units = ascii(d.units);
    if (units == "ms")
        return "ms";
    if (units == "dB")
        return "db";
    if (units == "%")
        return "pc";
    return {};
}

} // namespace qz::lv2
