// Writes the LV2 bundle's Turtle files from the parameter table, at build
// time, so names, ranges, defaults and units cannot drift from the VST 3
// edition:
//   qz-lv2-ttl OUTPUT_FOLDER
// writes OUTPUT_FOLDER/manifest.ttl, OUTPUT_FOLDER/qz-hv2r.ttl (both
// plug-ins, stereo and mono, and their UI) and the factory presets for each
// plug-in, from the same table as the VST 3 preset files, as
// OUTPUT_FOLDER/presets.ttl.

#include "bundleplugins.h"
#include "lv2uris.h"
#include "parameters/parametervalues.h"
#include "portlayout.h"
#include "presets/factorypresets.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace qz;
using namespace qz::lv2;

// A Turtle decimal: always with a point, so it reads as a number of the
// same kind for every port.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

const char* kPrefixes = R"(@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .
@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .
@prefix doap:   <http://usefulinc.com/ns/doap#> .
@prefix foaf:   <http://xmlns.com/foaf/0.1/> .
@prefix idpy:   <http://harrisonconsoles.com/lv2/inlinedisplay#> .
@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .
@prefix opts:   <http://lv2plug.in/ns/ext/options#> .
@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .
@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state:  <http://lv2plug.in/ns/ext/state#> .
@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .
@prefix units:  <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .
)";

// A preset's URI: the plug-in's, then the name in lower case with dashes
// ("Bus Glue" -> urn:quazelsoft:qz-hv2r:preset:bus-glue, and for the mono
// plug-in urn:quazelsoft:qz-hv2r:mono:preset:bus-glue).
std::string presetUri(const BundlePlugin& plugin, const FactoryPreset& preset) {
    std::string slug;
    for (const char* c = preset.name; *c; ++c) {
        const char ch = *c;
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            slug += ch;
        else if (ch >= 'A' && ch <= 'Z')
            slug += static_cast<char>(ch - 'A' + 'a');
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    return std::string(plugin.uri) + ":preset:" + slug;
}

std::string manifest() {
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n";
    // One module for both plug-ins.
    for (const BundlePlugin& plugin : kBundlePlugins)
        out << "\n<" << plugin.uri << ">\n"
            << "\ta lv2:Plugin ;\n"
            << "\tlv2:binary <" << kBinaryName << "> ;\n"
            << "\trdfs:seeAlso <" << kDataFileName << "> .\n";
    out << "\n<" << kUiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary <" << kUiBinaryName << "> ;\n"
        << "\trdfs:seeAlso <" << kDataFileName << "> .\n";
    for (const BundlePlugin& plugin : kBundlePlugins)
        for (const FactoryPreset& preset : kFactoryPresets)
            out << "\n<" << presetUri(plugin, preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << plugin.uri << "> ;\n"
                << "\trdfs:seeAlso <" << kPresetsFileName << "> .\n";
    return out.str();
}

// Each preset sets every control input to the plain value that gives
// exactly the normalized value its VST 3 preset file holds; every preset of
// the table once for each plug-in.
std::string presetsDescription() {
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    for (const BundlePlugin& plugin : kBundlePlugins)
    for (const FactoryPreset& preset : kFactoryPresets) {
        const ParameterValues values = presetValues(preset);
        out << "\n<" << presetUri(plugin, preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << plugin.uri << "> ;\n"
            << "\trdfs:label \"" << preset.name << "\" ;\n"
            << "\trdfs:comment \"" << preset.purpose << "\" ;\n"
            << "\tlv2:port";
        const char* separator = " [\n";
        for (const ParameterDefinition& d : kParameterSet) {
            if (!isInputControl(d))
                continue;
            out << separator << "\t\tlv2:symbol \"" << portSymbol(d) << "\" ;\n"
                << "\t\tpset:value " << number(portFromNormalized(d, values.normalized(d.id))) << "\n";
            separator = "\t] , [\n";
        }
        out << "\t] .\n";
    }
    return out.str();
}

// The editor: embedded into the host's window, serviced by its idle calls;
// it needs the meters sent to it (for either plug-in), and takes the rest
// when offered (its size announced, gestures as touch, the host's scale
// factor). Its size is fixed.
void uiDescription(std::ostringstream& out) {
    out << "<" << kUiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , urid:map , opts:options ;\n"
        << "\tlv2:extensionData ui:idleInterface ;\n"
        << "\topts:supportedOption ui:scaleFactor";
    for (const BundlePlugin& plugin : kBundlePlugins)
    for (const ParameterDefinition& d : kParameterSet) {
        if (isInputControl(d))
            continue;
        out << " ;\n\tui:portNotification [\n"
            << "\t\tui:plugin <" << plugin.uri << "> ;\n"
            << "\t\tlv2:symbol \"" << portSymbol(d) << "\" ;\n"
            << "\t\tui:protocol ui:floatProtocol\n"
            << "\t]";
    }
    out << " .\n\n";
}

// The key's ports are side-chain inputs, which the host may leave
// unconnected (the detector then hears the main input).
void audioPort(std::ostringstream& out, const PortLayout& ports, AudioRole role, uint32_t channel) {
    out << "\t\ta lv2:AudioPort , " << (role == AudioRole::Output ? "lv2:OutputPort" : "lv2:InputPort") << " ;\n"
        << "\t\tlv2:index " << ports.audioPort(role, channel) << " ;\n"
        << "\t\tlv2:symbol \"" << ports.audioSymbol(role, channel) << "\" ;\n";
    if (role == AudioRole::Key)
        out << "\t\tlv2:portProperty lv2:isSideChain , lv2:connectionOptional ;\n";
    out << "\t\tlv2:name \"" << ports.audioName(role, channel) << "\"\n";
}

void controlPort(std::ostringstream& out, const PortLayout& ports, const ParameterDefinition& d) {
    const bool input = isInputControl(d);
    out << "\t\ta lv2:ControlPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\tlv2:index " << ports.parameterPort(d.id) << " ;\n"
        << "\t\tlv2:symbol \"" << portSymbol(d) << "\" ;\n"
        << "\t\tlv2:name \"" << portName(d) << "\" ;\n";
    if (isEnablePort(d))
        out << "\t\tlv2:designation lv2:enabled ;\n";
    if (isToggledPort(d))
        out << "\t\tlv2:portProperty lv2:toggled ;\n";
    if (isEnumeration(d))
        out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
            << "\t\tlv2:scalePoint [\n\t\t\trdfs:label \"" << scalePointLabel(d, 0) << "\" ;\n\t\t\trdf:value 0\n"
            << "\t\t] , [\n\t\t\trdfs:label \"" << scalePointLabel(d, 1) << "\" ;\n\t\t\trdf:value 1\n\t\t] ;\n";
    if (d.kind == ParamKind::Exponential)
        out << "\t\tlv2:portProperty pprops:logarithmic ;\n";
    const std::string unit = portUnit(d);
    if (!unit.empty())
        out << "\t\tunits:unit units:" << unit << " ;\n";
    out << "\t\tlv2:default " << number(portDefault(d)) << " ;\n"
        << "\t\tlv2:minimum " << number(d.min) << " ;\n"
        << "\t\tlv2:maximum " << number(d.max) << "\n";
}

// One plug-in of the bundle: its ports from its layout, in index order.
void pluginDescription(std::ostringstream& out, const BundlePlugin& plugin) {
    const PortLayout& ports = plugin.ports;
    out << "<" << plugin.uri << ">\n"
        << "\ta lv2:Plugin , lv2:CompressorPlugin ;\n"
        << "\tlv2:project <" << kProjectUri << "> ;\n"
        << "\tdoap:name \"" << plugin.name << "\" ;\n"
        << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "\trdfs:comment \""
        << (ports.channels() == 2 ? "Stereo compressor: linked RMS detector" : "Mono compressor: RMS detector")
        << ", attack and release, threshold, ratio, hard or soft knee, 5 ms look-ahead, output gain, "
           "a sidechain key input, dry mix and meters.\" ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength , "
           "idpy:queue_draw ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface , idpy:interface ;\n"
        << "\tui:ui <" << kUiUri << "> ;\n"
        << "\tlv2:port [\n";
    const char* separator = "";
    const auto next = [&] {
        out << separator;
        separator = "\t] , [\n";
    };
    for (AudioRole role : {AudioRole::Input, AudioRole::Output})
        for (uint32_t c = 0; c < ports.channels(); ++c) {
            next();
            audioPort(out, ports, role, c);
        }
    for (const ParameterDefinition& d : kParameterSet) {
        next();
        controlPort(out, ports, d);
    }
    next();
    out << "\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
        << "\t\tlv2:index " << ports.latencyPort() << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n"
        << "\t\tlv2:minimum 0\n";
    for (uint32_t c = 0; c < ports.channels(); ++c) {
        next();
        audioPort(out, ports, AudioRole::Key, c);
    }
    out << "\t] .\n";
}

std::string pluginDescription() {
    std::ostringstream out;
    out << kPrefixes << "\n"
        << "<" << kStatePropertyUri << ">\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"qz HV2R settings\" ;\n"
        << "\trdfs:comment \"The plug-in's " << kStateSize << "-byte settings record, as its VST 3 edition saves it "
        << "(an earlier release's " << kStateRecordSize << "-byte record is read too).\" ;\n"
        << "\trdfs:range atom:Chunk .\n\n"
        << "<" << kProjectUri << ">\n"
        << "\ta doap:Project ;\n"
        << "\tdoap:name \"qz HV2R\" ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name \"Quazel Soft\"\n\t] .\n\n"
        // Ardour's inline-display extension publishes no schema: what its
        // two URIs are, so that validators can check their use below.
        << "idpy:interface\n"
        << "\ta lv2:ExtensionData ;\n"
        << "\trdfs:label \"Ardour's inline display: the plug-in renders a small image for the mixer strip\" .\n\n"
        << "idpy:queue_draw\n"
        << "\ta lv2:Feature ;\n"
        << "\trdfs:label \"Ardour's inline display: the host's redraw request\" .\n\n";
    uiDescription(out);
    const char* separator = "";
    for (const BundlePlugin& plugin : kBundlePlugins) {
        out << separator;
        pluginDescription(out, plugin);
        separator = "\n";
    }
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "qz-lv2-ttl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-lv2-ttl OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = writeFile(folder + "/manifest.ttl", manifest()) &&
                    writeFile(folder + "/" + kDataFileName, pluginDescription()) &&
                    writeFile(folder + "/" + kPresetsFileName, presetsDescription());
    return ok ? 0 : 1;
}
