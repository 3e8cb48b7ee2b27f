/*
 * Turns a "Title=Value" argument into a normalized parameter value through the plug-in's
 * controller, and renders values back as the controller's text plus units. resolveSetting checks
 * the text in a fixed order: its shape, that a controller exists, a known title, a writable
 * parameter and a nonempty value. Only then does it convert. Toggles accept on/off words or the
 * controller's own two state labels. Other parameters go through the controller's text-to-value
 * conversion after an optional units suffix is stripped. The helpers in the anonymous namespace
 * only trim, lowercase and parse text, and no state is kept between calls.
 */
#include "parameter_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vst3process {

using namespace Steinberg::Vst;
using vst3host::Error;

namespace {

std::string trim(const std::string& s)
{
    // Only spaces and tabs count as blanks; an all-blank string yields an empty one.
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string lower(std::string s)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool parseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be consumed and the result finite, so "12abc", "inf" and "nan" are
    // rejected.
    return end && *end == '\0' && std::isfinite(out);
}

// "-30dB" or "-30 dB" for a parameter whose units are "dB".
std::string withoutUnits(const std::string& text, const std::string& units)
{
    // Text no longer than the units, such as "dB" alone, is returned unchanged, so stripping never
    // leaves an empty number.
    if (units.empty() || text.size() <= units.size())
        return text;
    const auto tail = text.substr(text.size() - units.size());
    // The suffix match ignores case, so "-30DB" also loses its units.
    if (lower(tail) != lower(units))
        return text;
    return trim(text.substr(0, text.size() - units.size()));
}

std::string knownTitles(const vst3host::PluginInstance& plugin)
{
    std::string list;
    for (const auto& p : plugin.parameters()) {
        // Read-only parameters are left out of the list because they cannot be set.
        if (p.isReadOnly())
            continue;
        if (!list.empty())
            list += ", ";
        list += p.title;
    }
    return list;
}

} // namespace

bool looksLikeAssignment(const std::string& argument)
{
    const auto eq = argument.find('=');
    // The '=' must not come first, and text starting with "--" counts as an option even when it
    // holds '='; "Ratio=4" qualifies, while "--out=x" and "=4" do not.
    return eq != std::string::npos && eq > 0 && argument.rfind("--", 0) != 0;
}

std::string shownValue(const vst3host::PluginInstance& plugin, const vst3host::ParameterDescription& parameter,
                       ParamValue value)
{
    auto text = plugin.valueToText(parameter.info.id, value);
    // Without controller text, the normalized value itself is printed, e.g. "0.500000".
    std::string out = text ? *text : std::to_string(value);
    if (!parameter.units.empty())
        out += " " + parameter.units;
    return out;
}

vst3host::Expected<ParameterSetting> resolveSetting(const vst3host::PluginInstance& plugin,
                                                    const std::string& assignment, std::string& warning)
{
    warning.clear();
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
        return Error {"expected Title=Value, got \"" + assignment + "\""};
    const std::string title = trim(assignment.substr(0, eq));
    const std::string text = trim(assignment.substr(eq + 1));
    if (!plugin.controller())
        return Error {"cannot set \"" + title + "\": the plug-in has no controller (" + plugin.controllerError() + ")"};

    auto parameter = plugin.findParameter(title);
    if (!parameter)
        return Error {"unknown parameter \"" + title + "\" (known: " + knownTitles(plugin) + ")"};
    if (parameter->isReadOnly())
        return Error {"parameter \"" + parameter->title + "\" is read-only"};
    if (text.empty())
        return Error {"no value given for \"" + parameter->title + "\""};

    ParameterSetting setting;
    setting.id = parameter->info.id;
    setting.title = parameter->title;

    if (parameter->isToggle()) {
        // on/off, or the words the controller shows for the two states
        // ("Internal" and "External", say).
        const std::string word = lower(text);
        auto offText = plugin.valueToText(setting.id, 0.0);
        auto onText = plugin.valueToText(setting.id, 1.0);
        // The controller's labels count only when both are nonblank and are not plain "off" and
        // "on", which the fixed words already cover.
        const bool named = offText && onText && lower(trim(*offText)) != "off" && lower(trim(*onText)) != "on"
                           && !trim(*offText).empty() && !trim(*onText).empty();
        if (word == "on" || word == "1" || word == "true" || word == "yes" || (named && word == lower(trim(*onText))))
            setting.value = 1.0;
        else if (word == "off" || word == "0" || word == "false" || word == "no"
                 || (named && word == lower(trim(*offText))))
            setting.value = 0.0;
        else
            return Error {"invalid value \"" + text + "\" for \"" + parameter->title + "\" (use "
                          + (named ? trim(*offText) + " or " + trim(*onText) + ", or " : std::string()) + "on or off)"};
    } else {
        const std::string bare = withoutUnits(text, parameter->units);
        double typed = 0.0;
        const bool numeric = parseNumber(bare, typed);
        // Continuous parameters need a number; stepped ones may also take a label such as a mode
        // name, which the controller converts.
        if (parameter->info.stepCount == 0 && !numeric)
            return Error {"invalid value \"" + text + "\" for \"" + parameter->title + "\" (expected a number"
                          + (parameter->units.empty() ? std::string() : " in " + parameter->units) + ")"};
        auto value = plugin.textToValue(setting.id, bare);
        if (!value)
            return Error {"invalid value \"" + text + "\" for \"" + parameter->title + "\""};
        // The controller's result is held to the normalized range 0..1 before it is stored and
        // shown.
        setting.value = std::clamp(*value, 0.0, 1.0);

        if (numeric) {
            auto lowText = plugin.valueToText(setting.id, 0.0);
            auto highText = plugin.valueToText(setting.id, 1.0);
            double low = 0.0, high = 0.0;
            // The warning needs both end labels to parse as plain numbers, so end labels that
            // carry their own units never produce one. min and max allow for a range whose 0 end
            // is the higher one. With ends "-60.0" and "0.0", typing 6 warns.
            if (lowText && highText && parseNumber(trim(*lowText), low) && parseNumber(trim(*highText), high)
                && (typed < std::min(low, high) || typed > std::max(low, high))) {
                warning = parameter->title + " " + text + " is outside " + *lowText + " to " + *highText
                          + (parameter->units.empty() ? "" : " " + parameter->units) + "; using "
                          + shownValue(plugin, *parameter, setting.value);
            }
        }
    }
    setting.shown = shownValue(plugin, *parameter, setting.value);
    return setting;
}

} // namespace vst3process
