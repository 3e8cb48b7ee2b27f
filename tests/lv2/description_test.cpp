// The bundle as a host discovers it: every port and property, checked
// against the parameter table the VST 3 edition is built from.
#include "lv2testhost.h"

#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <iterator>
#include <set>

#include <string>

namespace {

using namespace qz;

std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

struct Description : ::testing::Test {
    lv2test::World world;
    const LilvPlugin* plugin = world.plugin(lv2::kPluginUri);

    const LilvPort* port(uint32_t index) const { return lilv_plugin_get_port_by_index(plugin, index); }
    bool is(uint32_t index, const char* classUri) { return lilv_port_is_a(plugin, port(index), world.uri(classUri)); }
    bool has(uint32_t index, const char* propertyUri) {
        return lilv_port_has_property(plugin, port(index), world.uri(propertyUri));
    }
    // The one value of a port's predicate as a URI, or "".
    std::string value(uint32_t index, const char* predicate) {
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
    std::string name(uint32_t index) {
        LilvNode* node = lilv_port_get_name(plugin, port(index));
        std::string text = node ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return text;
    }
    struct Range {
        bool complete = false;
        float def = 0, min = 0, max = 0;
    };
    Range range(uint32_t index) {
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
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

const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";

TEST_F(Description, PluginIsFoundWithItsNameVendorClassAndExtensions) {
    ASSERT_NE(plugin, nullptr) << "LV2_PATH=" << getenv("LV2_PATH");
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "qz HV2R");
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
    EXPECT_EQ(std::string(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin))).find("/qz-hv2r.lv2/") !=
                  std::string::npos,
              true);

    // Nothing required: hosts without a URID map or options still load it
    // (without the map it keeps no state).
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.uri(LV2_STATE__interface)));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(kLv2 + "hardRTCapable")));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(LV2_URID__map)));
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(LV2_OPTIONS__options)));
    EXPECT_FALSE(lilv_plugin_has_feature(plugin, world.uri(kLv2 + "inPlaceBroken")));
}

// Every value of subject's predicate, as URIs or strings.
std::set<std::string> valuesOf(LilvWorld* world, const LilvNode* subject, const LilvNode* predicate) {
    std::set<std::string> out;
    LilvNodes* nodes = lilv_world_find_nodes(world, subject, predicate, nullptr);
    LILV_FOREACH (nodes, i, nodes)
        out.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    lilv_nodes_free(nodes);
    return out;
}

TEST_F(Description, TheUiIsAnX11UiThatNeedsAParentAndIdleCallsAndIsSentTheMeters) {
    ASSERT_NE(plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get_by_uri(uis, world.uri(lv2::kUiUri));
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(lilv_ui_is_a(ui, world.uri(LV2_UI__X11UI)));
    EXPECT_NE(std::string(lilv_node_as_uri(lilv_ui_get_binary_uri(ui))).find(std::string("/") + lv2::kUiBinaryName),
              std::string::npos);
    const LilvNode* subject = lilv_ui_get_uri(ui);
    LilvWorld* w = world.get();

    EXPECT_EQ(valuesOf(w, subject, world.uri(kLv2 + "requiredFeature")),
              (std::set<std::string> {LV2_UI__parent, LV2_UI__idleInterface}));
    const auto optional = valuesOf(w, subject, world.uri(kLv2 + "optionalFeature"));
    for (const char* feature : {LV2_UI__resize, LV2_UI__touch, LV2_UI__noUserResize})
        EXPECT_EQ(optional.count(feature), 1u) << feature;
    // No shared memory with the plug-in: hosts may run the UI apart.
    for (const char* access : {"http://lv2plug.in/ns/ext/instance-access", "http://lv2plug.in/ns/ext/data-access"})
        EXPECT_EQ(optional.count(access), 0u) << access;
    EXPECT_EQ(valuesOf(w, subject, world.uri(kLv2 + "extensionData")),
              (std::set<std::string> {LV2_UI__idleInterface}));

    // Exactly the meters (the output controls but latency) are asked for.
    std::set<std::string> meters;
    for (const ParameterDefinition& d : kParameterSet)
        if (!lv2::isInputControl(d))
            meters.insert(lv2::portSymbol(d));
    std::set<std::string> notified;
    LilvNodes* notifications = lilv_world_find_nodes(w, subject, world.uri(LV2_UI__portNotification), nullptr);
    LILV_FOREACH (nodes, i, notifications) {
        const LilvNode* notification = lilv_nodes_get(notifications, i);
        EXPECT_EQ(valuesOf(w, notification, world.uri(LV2_UI__plugin)), (std::set<std::string> {lv2::kPluginUri}));
        EXPECT_EQ(valuesOf(w, notification, world.uri(LV2_UI__protocol)),
                  (std::set<std::string> {LV2_UI__floatProtocol}));
        for (const std::string& symbol : valuesOf(w, notification, world.uri(kLv2 + "symbol")))
            notified.insert(symbol);
    }
    lilv_nodes_free(notifications);
    EXPECT_EQ(notified, meters);
    lilv_uis_free(uis);
}

TEST_F(Description, AudioPortsAreTwoInTwoOut) {
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), static_cast<uint32_t>(lv2::kPortCount));
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.uri(LILV_URI_AUDIO_PORT), world.uri(LILV_URI_INPUT_PORT),
                                                 nullptr),
              2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.uri(LILV_URI_AUDIO_PORT),
                                                 world.uri(LILV_URI_OUTPUT_PORT), nullptr),
              2u);
    const struct {
        uint32_t index;
        const char* symbol;
        bool input;
    } audio[] = {{0, "in_left", true}, {1, "in_right", true}, {2, "out_left", false}, {3, "out_right", false}};
    for (const auto& a : audio) {
        EXPECT_TRUE(is(a.index, LILV_URI_AUDIO_PORT)) << a.symbol;
        EXPECT_TRUE(is(a.index, a.input ? LILV_URI_INPUT_PORT : LILV_URI_OUTPUT_PORT)) << a.symbol;
        EXPECT_EQ(symbol(a.index), a.symbol);
    }
}

TEST_F(Description, EveryParameterIsAControlPortAsTheTableSays) {
    ASSERT_NE(plugin, nullptr);
    for (const ParameterDefinition& d : kParameterSet) {
        const uint32_t index = lv2::parameterPort(d.id);
        const std::string title = ascii(d.title);
        SCOPED_TRACE(title);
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

        EXPECT_EQ(has(index, (kLv2 + "toggled").c_str()), d.kind == ParamKind::Toggle);
        EXPECT_EQ(has(index, LV2_PORT_PROPS__logarithmic), d.kind == ParamKind::Exponential);
        EXPECT_EQ(value(index, (kLv2 + "designation").c_str()), bypass ? kLv2 + "enabled" : "");

        // Units where the port's value is in one: the settings in ms and dB,
        // the Reduction meter in dB. The level meters carry a 0 to 1
        // reading, which is no level in dB.
        const std::string units = ascii(d.units);
        std::string expectedUnit;
        if (!readOnly && units == "ms")
            expectedUnit = LV2_UNITS__ms;
        if ((!readOnly || d.id == kReduction) && units == "dB")
            expectedUnit = LV2_UNITS__db;
        EXPECT_EQ(value(index, LV2_UNITS__unit), expectedUnit);
    }
}

TEST_F(Description, PortSymbolsAreStableNames) {
    ASSERT_NE(plugin, nullptr);
    // Hosts save port values by symbol, some by index: neither changes. A
    // port added later comes after the last one (the latency port).
    const char* symbols[] = {"attack", "release", "threshold", "ratio", "output_gain", "soft_knee", "look_ahead",
                             "vu_in", "vu_out", "over_in", "over_out", "above", "enabled", "latency", "reduction"};
    ASSERT_EQ(std::size(symbols) + lv2::kFirstParameterPort, static_cast<size_t>(lv2::kPortCount));
    for (uint32_t i = 0; i < std::size(symbols); ++i)
        EXPECT_EQ(symbol(lv2::kFirstParameterPort + i), symbols[i]) << "port " << lv2::kFirstParameterPort + i;
    for (const ParameterDefinition& d : kParameterSet)
        EXPECT_EQ(lv2::parameterOfPort(lv2::parameterPort(d.id)), d.id);
    EXPECT_EQ(lv2::parameterOfPort(lv2::kLatencyPort), kParameterCount);
    EXPECT_EQ(lv2::parameterOfPort(lv2::kPortCount), kParameterCount);
}

TEST_F(Description, LatencyIsReportedOnItsOwnOutputPort) {
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    const uint32_t index = lilv_plugin_get_latency_port_index(plugin);
    EXPECT_EQ(index, static_cast<uint32_t>(lv2::kLatencyPort));
    EXPECT_EQ(symbol(index), "latency");
    EXPECT_TRUE(is(index, LILV_URI_CONTROL_PORT));
    EXPECT_TRUE(is(index, LILV_URI_OUTPUT_PORT));
    EXPECT_TRUE(has(index, (kLv2 + "reportsLatency").c_str()));
    EXPECT_TRUE(has(index, (kLv2 + "integer").c_str()));
    EXPECT_EQ(value(index, (kLv2 + "designation").c_str()), kLv2 + "latency");
}

} // namespace

namespace {

// Port values and the normalized values of the VST 3 edition, both ways:
// what the editor (normalized) and the host (ports) exchange.
TEST(PortValues, MapToTheNormalizedValuesOfTheVst3EditionAndBack) {
    using namespace qz;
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
        EXPECT_NEAR(lv2::normalizedFromPort(d, row.port), row.normalized, 1e-12) << row.id << " " << row.port;
        EXPECT_FLOAT_EQ(lv2::portFromNormalized(d, row.normalized), row.port) << row.id;
    }
    // Switches follow lv2:toggled: anything above 0 is on.
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kLookAhead], 0.25f), 1.0);
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kBypass], 0.25f), 0.0);
    EXPECT_EQ(lv2::normalizedFromPort(kParameterSet[kSoftKnee], -1.0f), 0.0);
}

} // namespace
