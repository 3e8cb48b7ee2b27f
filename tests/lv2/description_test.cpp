// The bundle as a host discovers it: every port and property of each of its
// plug-ins (stereo and mono), checked against the parameter table the VST 3
// edition is built from.
#include "lv2testhost.h"

#include "lv2/bundleplugins.h"
#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <dlfcn.h>

#include <cmath>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::lv2 {
// Test names and messages show the plug-in's name.
void PrintTo(const BundlePlugin& plugin, std::ostream* os) { *os << plugin.name; }
} // namespace qz::lv2

namespace {

using namespace qz;

// Narrows each UTF-16 code unit to a char by truncation, up to the terminating zero. This is
// faithful only for ASCII text such as the table's titles, units and labels.
std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

// One fixture per plug-in of the bundle. Members are initialised in declaration order: world
// before plugin, and expected before ports, which both depend on the earlier member. plugin can be
// null, so each test asserts it first.
struct Description : ::testing::TestWithParam<lv2::BundlePlugin> {
    lv2test::World world;
    const lv2::BundlePlugin& expected = GetParam();
    const lv2::PortLayout& ports = expected.ports;
    const LilvPlugin* plugin = world.plugin(expected.uri);

    const LilvPort* port(uint32_t index) const { return lilv_plugin_get_port_by_index(plugin, index); }
    bool is(uint32_t index, const char* classUri) { return lilv_port_is_a(plugin, port(index), world.uri(classUri)); }
    bool has(uint32_t index, const char* propertyUri) {
        return lilv_port_has_property(plugin, port(index), world.uri(propertyUri));
    }
    // The one value of a port's predicate as a URI, or "".
    std::string value(uint32_t index, const char* predicate) {
        // Yields a single URI value as text. An absent value, or a single value that is not a URI,
        // gives "". More than one value gives "(several)", so a duplicated statement fails any
        // comparison.
        LilvNodes* nodes = lilv_port_get_value(plugin, port(index), world.uri(predicate));
        std::string text;
        if (nodes && lilv_nodes_size(nodes) == 1 && lilv_node_is_uri(lilv_nodes_get_first(nodes)))
            text = lilv_node_as_uri(lilv_nodes_get_first(nodes));
        else if (nodes && lilv_nodes_size(nodes) > 1)
            text = "(several)";
        lilv_nodes_free(nodes);
        return text;
    }
    std::string symbol(uint32_t index) { return lilv_node_as_string(lilv_port_get_symbol(plugin, port(index))); }
    // The name node is freed here once it has been copied into a string.
    std::string name(uint32_t index) {
        LilvNode* node = lilv_port_get_name(plugin, port(index));
        std::string text = node ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return text;
    }
    // complete is true only when default, minimum and maximum are all present; otherwise the three
    // floats stay 0.
    struct Range {
        bool complete = false;
        float def = 0, min = 0, max = 0;
    };
    Range range(uint32_t index) {
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // Whichever of the three nodes is missing stays null. All three are freed after their
        // floats have been read.
        lilv_port_get_range(plugin, port(index), &def, &min, &max);
        Range r;
        r.complete = def && min && max;
        if (r.complete) {
            r.def = lilv_node_as_float(def);
            r.min = lilv_node_as_float(min);
            r.max = lilv_node_as_float(max);
        }
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        return r;
    }
};

// The lv2core namespace, joined with local names for the classes, properties and designations
// checked below.
const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";

TEST_P(Description, PluginIsFoundWithItsNameVendorClassAndExtensions) {
    ASSERT_NE(plugin, nullptr) << "LV2_PATH=" << getenv("LV2_PATH");
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), expected.name);
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    ASSERT_NE(author, nullptr);
    EXPECT_STREQ(lilv_node_as_string(author), "Quazel Soft");
    lilv_node_free(author);
    // Its class (read as stated: the class tree lives in lv2core, which
    // LV2_PATH leaves out here).
    LilvNodes* types = lilv_plugin_get_value(plugin, world.uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    EXPECT_TRUE(lilv_nodes_contains(types, world.uri(kLv2 + "CompressorPlugin")));
    lilv_nodes_free(types);
    // The bundle URI must contain the bundle's directory name.
    EXPECT_EQ(std::string(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin))).find("/qz-hv2r.lv2/") !=
                  std::string::npos,
              true);

    // Nothing required: hosts without a URID map or options still load it
    // (without the map it keeps no state).
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    // No required features at all.
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    // The State extension, hard real-time capability, and the URID map and options as optional
    // features must all be declared, and inPlaceBroken must not be.
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.uri(LV2_STATE__interface)));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(kLv2 + "hardRTCapable")));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(LV2_URID__map)));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(LV2_OPTIONS__options)));
    EXPECT_FALSE(lilv_plugin_has_feature(plugin, world.uri(kLv2 + "inPlaceBroken")));
}

// Every value of subject's predicate, as URIs or strings.
std::set<std::string> valuesOf(LilvWorld* world, const LilvNode* subject, const LilvNode* predicate) {
    std::set<std::string> out;
    // A null object asks for every object of subject and predicate. Collecting them in a set
    // removes duplicates and makes the comparison ignore order.
    LilvNodes* nodes = lilv_world_find_nodes(world, subject, predicate, nullptr);
    LILV_FOREACH (nodes, i, nodes)
        out.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    lilv_nodes_free(nodes);
    return out;
}

TEST_P(Description, TheUiIsAnX11UiThatNeedsAParentAndIdleCallsAndIsSentTheMeters) {
    ASSERT_NE(plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    // Exactly one UI is declared for the plug-in, and it is looked up by its URI.
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get_by_uri(uis, world.uri(lv2::kUiUri));
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(lilv_ui_is_a(ui, world.uri(LV2_UI__X11UI)));
    EXPECT_NE(std::string(lilv_node_as_uri(lilv_ui_get_binary_uri(ui))).find(std::string("/") + lv2::kUiBinaryName),
              std::string::npos);
    const LilvNode* subject = lilv_ui_get_uri(ui);
    LilvWorld* w = world.get();

    // Compared as sets, so any extra required feature fails as surely as a missing one.
    EXPECT_EQ(valuesOf(w, subject, world.uri(kLv2 + "requiredFeature")),
              (std::set<std::string> {LV2_UI__parent, LV2_UI__idleInterface}));
    const auto optional = valuesOf(w, subject, world.uri(kLv2 + "optionalFeature"));
    // These three must be among the optional features. Others may be present, except the two
    // access features checked below.
    for (const char* feature : {LV2_UI__resize, LV2_UI__touch, LV2_UI__noUserResize})
        EXPECT_EQ(optional.count(feature), 1u) << feature;
    // No shared memory with the plug-in: hosts may run the UI apart.
    for (const char* access : {"http://lv2plug.in/ns/ext/instance-access", "http://lv2plug.in/ns/ext/data-access"})
        EXPECT_EQ(optional.count(access), 0u) << access;
    EXPECT_EQ(valuesOf(w, subject, world.uri(kLv2 + "extensionData")),
              (std::set<std::string> {LV2_UI__idleInterface}));

    // Exactly the meters (the output controls but latency) are asked for,
    // for each plug-in the UI serves.
    std::set<std::string> meters;
    // The meters are every parameter that is not an input control. The latency port has no
    // parameter, since parameterOfPort maps it to kParameterCount, so it is left out.
    for (const ParameterDefinition& d : kParameterSet)
        if (!lv2::isInputControl(d))
            meters.insert(lv2::portSymbol(d));
    std::set<std::string> notified;
    LilvNodes* notifications = lilv_world_find_nodes(w, subject, world.uri(LV2_UI__portNotification), nullptr);
    // Every port notification of the UI is visited. Each must name exactly one plug-in of the
    // bundle, but only those for the plug-in under test contribute symbols.
    LILV_FOREACH (nodes, i, notifications) {
        const LilvNode* notification = lilv_nodes_get(notifications, i);
        const std::set<std::string> forPlugin = valuesOf(w, notification, world.uri(LV2_UI__plugin));
        ASSERT_EQ(forPlugin.size(), 1u);
        EXPECT_NE(lv2::findBundlePlugin(*forPlugin.begin()), nullptr) << *forPlugin.begin();
        if (*forPlugin.begin() != expected.uri)
            continue;
        EXPECT_EQ(valuesOf(w, notification, world.uri(LV2_UI__protocol)),
                  (std::set<std::string> {LV2_UI__floatProtocol}));
        for (const std::string& symbol : valuesOf(w, notification, world.uri(kLv2 + "symbol")))
            notified.insert(symbol);
    }
    lilv_nodes_free(notifications);
    // Set equality: no meter may be missing and no extra symbol may be asked for.
    EXPECT_EQ(notified, meters);
    lilv_uis_free(uis);
}

// Each main channel in and out, and the key's channels as side-chain
// inputs the host may leave unconnected.
TEST_P(Description, AudioPortsAreTheChannelsInAndOutAndTheKey) {
    ASSERT_NE(plugin, nullptr);
    const uint32_t channels = ports.channels();
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), ports.portCount());
    // Audio inputs are the main channels plus the key channels, so 2 × channels of them; outputs
    // are the main channels only.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.uri(LILV_URI_AUDIO_PORT), world.uri(LILV_URI_INPUT_PORT),
                                                 nullptr),
              2 * channels);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.uri(LILV_URI_AUDIO_PORT),
                                                 world.uri(LILV_URI_OUTPUT_PORT), nullptr),
              channels);
    struct Audio {
        uint32_t index;
        const char* symbol;
        const char* name;
        bool input, key;
    };
    // Indices and symbols follow the stable port order below. The stereo key ports are 21 and 22,
    // and the mono key port is 19.
    const std::vector<Audio> audio =
        channels == 2 ? std::vector<Audio>{{0, "in_left", "Input Left", true, false},
                                           {1, "in_right", "Input Right", true, false},
                                           {2, "out_left", "Output Left", false, false},
                                           {3, "out_right", "Output Right", false, false},
                                           {21, "key_left", "Sidechain Left", true, true},
                                           {22, "key_right", "Sidechain Right", true, true}}
                      : std::vector<Audio>{{0, "in", "Input", true, false},
                                           {1, "out", "Output", false, false},
                                           {19, "key", "Sidechain", true, true}};
    ASSERT_EQ(audio.size(), 3 * channels);
    for (const Audio& a : audio) {
        SCOPED_TRACE(a.symbol);
        EXPECT_TRUE(is(a.index, LILV_URI_AUDIO_PORT));
        EXPECT_TRUE(is(a.index, a.input ? LILV_URI_INPUT_PORT : LILV_URI_OUTPUT_PORT));
        EXPECT_EQ(symbol(a.index), a.symbol);
        EXPECT_EQ(name(a.index), a.name);
        // Only the key ports are side-chain ports, and only they may be left unconnected.
        EXPECT_EQ(has(a.index, (kLv2 + "isSideChain").c_str()), a.key);
        EXPECT_EQ(has(a.index, LV2_CORE__connectionOptional), a.key);
    }
}

TEST_P(Description, EveryParameterIsAControlPortAsTheTableSays) {
    ASSERT_NE(plugin, nullptr);
    for (const ParameterDefinition& d : kParameterSet) {
        const uint32_t index = ports.parameterPort(d.id);
        const std::string title = ascii(d.title);
        SCOPED_TRACE(title);
        // The bypass parameter becomes the host's enable port. Read-only parameters are meters and
        // so are output ports.
        const bool bypass = (d.flags & ParamFlags::kIsBypass) != 0;
        const bool readOnly = (d.flags & ParamFlags::kIsReadOnly) != 0;
        EXPECT_TRUE(is(index, LILV_URI_CONTROL_PORT));
        EXPECT_TRUE(is(index, readOnly ? LILV_URI_OUTPUT_PORT : LILV_URI_INPUT_PORT));
        EXPECT_EQ(name(index), bypass ? "Enabled" : title);

        const Range r = range(index);
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.min, static_cast<float>(d.min));
        EXPECT_EQ(r.max, static_cast<float>(d.max));
        // The host's enable port: 1 processes, so its default is "not bypassed".
        EXPECT_EQ(r.def, static_cast<float>(bypass ? 1.0 - d.defaultPlain : d.defaultPlain));

        // Switches are toggled, but one with texts of its own for its states
        // (Sidechain) is an integer with those texts as its two values.
        const bool labelled = d.kind == ParamKind::Toggle && d.labels;
        // Unlabelled toggles are lv2:toggled. Labelled ones carry enumeration and integer instead.
        EXPECT_EQ(has(index, (kLv2 + "toggled").c_str()), d.kind == ParamKind::Toggle && !labelled);
        EXPECT_EQ(has(index, (kLv2 + "enumeration").c_str()), labelled);
        EXPECT_EQ(has(index, (kLv2 + "integer").c_str()), labelled);
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port(index));
        std::map<float, std::string> scale;
        // Scale points are keyed by their value, so two points with the same value collapse into
        // one entry.
        LILV_FOREACH (scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            scale[lilv_node_as_float(lilv_scale_point_get_value(point))] =
                lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        // A labelled toggle has exactly two points: 0 labelled with labels[0] and 1 labelled with
        // labels[1]. Every other port has none.
        if (labelled)
            EXPECT_EQ(scale, (std::map<float, std::string>{{0.0f, ascii(d.labels[0])}, {1.0f, ascii(d.labels[1])}}));
        else
            EXPECT_TRUE(scale.empty());
        EXPECT_EQ(has(index, LV2_PORT_PROPS__logarithmic), d.kind == ParamKind::Exponential);
        // A designation is expected only on the enable port. value() returns "" both when there is
        // none and when it is not a single URI.
        EXPECT_EQ(value(index, (kLv2 + "designation").c_str()), bypass ? kLv2 + "enabled" : "");

        // Units where the port's value is in one: the settings in ms, dB and
        // %, the Reduction meter in dB. The level meters carry a 0 to 1
        // reading, which is no level in dB.
        const std::string units = ascii(d.units);
        std::string expectedUnit;
        // Inputs in ms, % or dB get the matching unit, and among the outputs only Reduction gets
        // dB. Every other port, including the remaining dB meters, must carry no unit at all.
        if (!readOnly && units == "ms")
            expectedUnit = LV2_UNITS__ms;
        if (!readOnly && units == "%")
            expectedUnit = LV2_UNITS__pc;
        if ((!readOnly || d.id == kReduction) && units == "dB")
            expectedUnit = LV2_UNITS__db;
        EXPECT_EQ(value(index, LV2_UNITS__unit), expectedUnit);
    }
}

TEST_P(Description, PortSymbolsAreStableNames) {
    ASSERT_NE(plugin, nullptr);
    // Hosts save port values by symbol, some by index: neither changes. A
    // port added later comes after the last one: the first edition's ports
    // end with the latency port (stereo: 0 to 17), the Reduction meter came
    // next (18), then Sidechain, Mix and the key's audio inputs.
    const std::vector<std::string> stereo = {
        "in_left", "in_right", "out_left", "out_right", "attack", "release", "threshold", "ratio", "output_gain",
        "soft_knee", "look_ahead", "vu_in", "vu_out", "over_in", "over_out", "above", "enabled", "latency",
        "reduction", "sidechain", "mix", "key_left", "key_right"};
    const std::vector<std::string> mono = {
        "in", "out", "attack", "release", "threshold", "ratio", "output_gain", "soft_knee", "look_ahead", "vu_in",
        "vu_out", "over_in", "over_out", "above", "enabled", "latency", "reduction", "sidechain", "mix", "key"};
    const std::vector<std::string>& symbols = ports.channels() == 2 ? stereo : mono;
    // The expected list must cover every port the layout counts, so adding a port without listing
    // it fails here.
    ASSERT_EQ(symbols.size(), static_cast<size_t>(ports.portCount()));
    for (uint32_t i = 0; i < symbols.size(); ++i)
        EXPECT_EQ(symbol(i), symbols[i]) << "port " << i;
    // parameterOfPort must invert parameterPort for every parameter.
    for (const ParameterDefinition& d : kParameterSet)
        EXPECT_EQ(ports.parameterOfPort(ports.parameterPort(d.id)), d.id);
    // Audio ports, the latency port and the index one past the last port all map to
    // kParameterCount, meaning no parameter.
    for (uint32_t c = 0; c < ports.channels(); ++c)
        for (uint32_t audio : {ports.input(c), ports.output(c), ports.key(c)})
            EXPECT_EQ(ports.parameterOfPort(audio), kParameterCount);
    EXPECT_EQ(ports.parameterOfPort(ports.latencyPort()), kParameterCount);
    EXPECT_EQ(ports.parameterOfPort(ports.portCount()), kParameterCount);
}

TEST_P(Description, LatencyIsReportedOnItsOwnOutputPort) {
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    // The index lilv reports for the latency port must be the layout's latency port.
    const uint32_t index = lilv_plugin_get_latency_port_index(plugin);
    EXPECT_EQ(index, ports.latencyPort());
    EXPECT_EQ(symbol(index), "latency");
    EXPECT_TRUE(is(index, LILV_URI_CONTROL_PORT));
    EXPECT_TRUE(is(index, LILV_URI_OUTPUT_PORT));
    EXPECT_TRUE(has(index, (kLv2 + "reportsLatency").c_str()));
    EXPECT_TRUE(has(index, (kLv2 + "integer").c_str()));
    EXPECT_EQ(value(index, (kLv2 + "designation").c_str()), kLv2 + "latency");
}

// Runs every parameterised test once per plug-in in kBundlePlugins. Cases are named after the
// channel count: 2 gives "Stereo" and anything else "Mono".
INSTANTIATE_TEST_SUITE_P(Bundle, Description, ::testing::ValuesIn(lv2::kBundlePlugins),
                         [](const ::testing::TestParamInfo<lv2::BundlePlugin>& info) {
                             return info.param.ports.channels() == 2 ? std::string("Stereo") : std::string("Mono");
                         });

TEST(Description, TheModuleHandsOutBothPluginsByIndex) {
    lv2test::World world;
    std::set<std::string> modules;
    for (const lv2::BundlePlugin& expected : lv2::kBundlePlugins) {
        const LilvPlugin* plugin = world.plugin(expected.uri);
        ASSERT_NE(plugin, nullptr) << expected.uri;
        modules.insert(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)));
    }
    // Both served by the one module...
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_NE(modules.begin()->find(std::string("/qz-hv2r.lv2/") + lv2::kBinaryName), std::string::npos);
    // ... in lv2_descriptor's order: stereo at 0, mono at 1, nothing after.
    char* path = lilv_file_uri_parse(modules.begin()->c_str(), nullptr);
    // RTLD_NOW resolves every symbol at load time. RTLD_LOCAL keeps the module's symbols out of
    // the global namespace.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    lilv_free(path);
    ASSERT_NE(module, nullptr) << dlerror();
    // The module's entry point is looked up by name and cast to the LV2 descriptor function type.
    const auto descriptorAt = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(module, "lv2_descriptor"));
    ASSERT_NE(descriptorAt, nullptr);
    ASSERT_NE(descriptorAt(0), nullptr);
    ASSERT_NE(descriptorAt(1), nullptr);
    EXPECT_STREQ(descriptorAt(0)->URI, lv2::kPluginUri);
    EXPECT_STREQ(descriptorAt(1)->URI, lv2::kMonoPluginUri);
    // Index 2 must give null, which is how a host knows the list has ended.
    EXPECT_EQ(descriptorAt(2), nullptr);
    dlclose(module);
}

} // namespace

namespace {

// Port values and the normalized values of the VST 3 edition, both ways:
// what the editor (normalized) and the host (ports) exchange.
TEST(PortValues, MapToTheNormalizedValuesOfTheVst3EditionAndBack) {
    using namespace qz;
    // Each row is a port value and the normalized value it must map to, checked in both
    // directions. For example, Attack 100 maps to 0.5 and Threshold -30 to 0.25, while Bypass is
    // inverted: port 1 (enabled) maps to 0.
    const struct {
        uint32_t id;
        float port;
        double normalized;
    } rows[] = {
        {kAttack, 100.0f, 0.5},      {kAttack, 0.0f, 0.0},        {kRelease, 500.0f, 0.5},
        {kRelease, 5000.0f, 1.0},    {kThreshold, -30.0f, 0.25},  {kRatio, 4.0f, 0.5},
        {kOutputGain, 20.0f, 1.0},   {kSoftKnee, 1.0f, 1.0},      {kSoftKnee, 0.0f, 0.0},
        {kLookAhead, 1.0f, 1.0},     {kBypass, 1.0f, 0.0},        {kBypass, 0.0f, 1.0},
    };
    for (const auto& row : rows) {
        const ParameterDefinition& d = kParameterSet[row.id];
        // Port to normalized must agree within 1e-12. Normalized to port is compared with float
        // equality to a few units in the last place.
        EXPECT_NEAR(lv2::normalizedFromPort(d, row.port), row.normalized, 1e-12) << row.id << " " << row.port;
        EXPECT_FLOAT_EQ(lv2::portFromNormalized(d, row.normalized), row.port) << row.id;
    }
    // Switches follow lv2:toggled: anything above 0 is on.
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kLookAhead], 0.25f), 1.0);
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kBypass], 0.25f), 0.0);
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kSoftKnee], -1.0f), 0.0);
    // Sidechain is an integer port: its nearest value (0 Internal, 1 External).
    const ParameterDefinition& sidechain = kParameterSet[kSidechain];
    // Rounds to the nearest integer and limits the result to 0 or 1. 0.25 gives 0, 0.5 gives 1, 7
    // gives 1, -1 gives 0, and not-a-number gives 0.
    for (const auto& [port, normalized] : {std::pair{0.0f, 0.0}, {1.0f, 1.0}, {0.25f, 0.0}, {0.5f, 1.0}, {7.0f, 1.0},
                                          {-1.0f, 0.0}, {std::nanf(""), 0.0}})
        EXPECT_EQ(lv2::normalizedFromPort(sidechain, port), normalized) << port;
    EXPECT_EQ(lv2::portFromNormalized(sidechain, 1.0), 1.0f);
    EXPECT_EQ(lv2::portFromNormalized(sidechain, 0.0), 0.0f);
    // Mix: percent, linear.
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kMix], 40.0f), 0.4);
    EXPECT_EQ(lv2::portFromNormalized(kParameterSet[kMix], 0.4), 40.0f);
}

} // namespace
