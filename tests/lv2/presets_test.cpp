// The factory presets as LV2 hosts find them: every preset of the table,
// listed for each of the bundle's plug-ins (stereo and mono, each preset
// under a URI of its own) under its own name, whose port values give exactly
// the normalized settings its VST 3 preset file holds.
#include "lv2testhost.h"

#include "lv2/bundleplugins.h"
#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "parameters/parameterset.h"
#include "presets/factorypresets.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace qz;

// Port values of one preset, keyed by port symbol; allFloats turns false once a value of any other
// size is seen.
struct PortValueCollector {
    std::map<std::string, float> values;
    bool allFloats = true;
};

void collect(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
    auto* collector = static_cast<PortValueCollector*>(data);
    (void)type;
    // A value that is not one float is only flagged, never read, so the test reports it through
    // allFloats.
    if (size != sizeof(float)) {
        collector->allFloats = false;
        return;
    }
    collector->values[symbol] = *static_cast<const float*>(value);
}

TEST(Lv2FactoryPresets, EveryPresetIsListedForEachPluginAndGivesItsTablesSettings) {
    lv2test::World world;
    lv2test::UridMap urids;
    std::set<std::string> uris; // of every plug-in's presets
    for (const lv2::BundlePlugin& bundlePlugin : lv2::kBundlePlugins) {
        SCOPED_TRACE(bundlePlugin.name);
        const LilvPlugin* plugin = world.plugin(bundlePlugin.uri);
        ASSERT_NE(plugin, nullptr);

        // Every preset node related to this plug-in; each one is loaded as a resource before its
        // label and state are read.
        LilvNodes* related = lilv_plugin_get_related(plugin, world.uri(LV2_PRESETS__Preset));
        ASSERT_NE(related, nullptr);
        std::map<std::string, const LilvNode*> byLabel;
        LILV_FOREACH (nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(world.get(), preset);
            LilvNodes* labels = lilv_world_find_nodes(world.get(), preset, world.uri(LILV_NS_RDFS "label"), nullptr);
            // Exactly one label per preset, because the label is the key matched against the
            // table's names.
            ASSERT_EQ(lilv_nodes_size(labels), 1u) << lilv_node_as_uri(preset);
            byLabel[lilv_node_as_string(lilv_nodes_get_first(labels))] = preset;
            lilv_nodes_free(labels);
            // The URI set spans all plug-ins, so a preset URI listed twice, by one plug-in or by
            // two, fails here.
            EXPECT_TRUE(uris.insert(lilv_node_as_uri(preset)).second) << "listed twice: " << lilv_node_as_uri(preset);
        }
        // Two presets with the same label collapse into one map entry, so this count falls short
        // of the table.
        EXPECT_EQ(byLabel.size(), kFactoryPresets.size());

        for (const FactoryPreset& preset : kFactoryPresets) {
            SCOPED_TRACE(preset.name);
            const auto found = byLabel.find(preset.name);
            ASSERT_NE(found, byLabel.end()) << "not listed";
            // The state is built from the world's description of the preset, using the test's own
            // URID map.
            LilvState* state = lilv_state_new_from_world(world.get(), urids.feature(), found->second);
            ASSERT_NE(state, nullptr);
            PortValueCollector got;
            lilv_state_emit_port_values(state, collect, &got);
            lilv_state_free(state);
            EXPECT_TRUE(got.allFloats);

            const ParameterValues want = presetValues(preset);
            for (const ParameterDefinition& d : kParameterSet) {
                if (!lv2::isInputControl(d))
                    continue;
                const auto value = got.values.find(lv2::portSymbol(d));
                ASSERT_NE(value, got.values.end()) << "no value for " << lv2::portSymbol(d);
                // Exact equality: each port value, converted back to normalized form, must match
                // the table's normalized value exactly.
                EXPECT_EQ(lv2::normalizedFromPort(d, value->second), want.normalized(d.id))
                    << lv2::portSymbol(d) << " = " << value->second;
            }
        }
        lilv_nodes_free(related);
    }
    // Every insert above had to be new, so this count holds only if each plug-in lists the whole
    // table under URIs that no other listing shares.
    EXPECT_EQ(uris.size(), lv2::kBundlePlugins.size() * kFactoryPresets.size());
}

} // namespace
