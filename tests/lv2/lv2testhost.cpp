/*
 * Implements the test LV2 host. UridMap hands out 1-based URIDs and exposes them as map and unmap
 * features. World loads every bundle on LV2_PATH and caches URI nodes, which it frees on
 * destruction. Instance instantiates a plug-in with those features, owns one float buffer per
 * audio port and one float per other port, and drives activate, run and deactivate through lilv.
 * Saving and restoring state goes through lilv, reading and writing the controls vector by port
 * symbol; connectAll or connect must come before activate and run.
 */
#include "lv2testhost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lv2test {

UridMap::UridMap() {
    mapFeature.handle = this;
    // Captureless lambdas convert to the C function pointers LV2 expects, and the handle carries
    // this, so the UridMap must stay at one address while a plug-in holds the feature; Instance
    // keeps its map behind a unique_ptr.
    mapFeature.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    };
    unmapFeature_.handle = this;
    unmapFeature_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
}

// A linear search over the URIs seen so far; a URI's URID is its index plus one, so 0 is never
// handed out. Mapping a, b, then a again gives 1, 2, 1.
LV2_URID UridMap::map(const char* uri) {
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

const char* UridMap::unmap(LV2_URID urid) const {
    // Accepts only 1 to size; 0 or any URID never handed out gives null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

World::World() {
    // Our build's bundle folder, unless the caller points elsewhere.
    setenv("LV2_PATH", QZ_LV2_PATH, 0);
    world = lilv_world_new();
    // Loads every bundle found on the path, so plugin() and the preset and UI lookups in the tests
    // can see them.
    lilv_world_load_all(world);
}

World::~World() {
    // The cached nodes are freed before the world that made them.
    for (auto& [text, node] : nodes)
        lilv_node_free(node);
    lilv_world_free(world);
}

const LilvPlugin* World::plugin(const char* uriText) const {
    // The node is temporary and used only for the lookup; the returned plug-in belongs to the
    // world, so freeing the node does not affect it.
    LilvNode* node = lilv_new_uri(world, uriText);
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return found;
}

const LilvNode* World::uri(const std::string& text) {
    // operator[] inserts a null entry the first time a text is used, and the next line fills it;
    // later calls return the same node, valid until the World is destroyed.
    auto& node = nodes[text];
    if (!node)
        node = lilv_new_uri(world, text.c_str());
    return node;
}

Instance::Instance(World& world, const LilvPlugin* plugin, InstanceOptions opts, int32_t bufferFrames)
    : world(world), plugin(plugin), uridMap(std::make_unique<UridMap>()) {
    // Without a plug-in the object stays empty: no buffers, a null instance, and ok() false.
    if (!plugin)
        return;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Every port index gets both a buffer and a control slot, whatever its type; connectAll
    // decides which one is connected. Each buffer holds bufferFrames samples, so run() needs
    // frames no larger than that.
    audioBuffers.assign(ports, std::vector<float>(static_cast<size_t>(bufferFrames), 0.0f));
    controls.assign(ports, 0.0f);

    std::vector<LV2_Feature> features;
    LV2_Feature mapFeature{LV2_URID__map, uridMap->feature()};
    LV2_Feature unmapFeature{LV2_URID__unmap, uridMap->unmapFeature()};
    // Copied into a member because the option's value points at it, and that value must outlive
    // this constructor; the options array is a member for the same reason.
    maxBlockLength = opts.maxBlockLength;
    options[0] = LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, uridMap->map(LV2_BUF_SIZE__maxBlockLength),
                                    sizeof(int32_t), uridMap->map(LV2_ATOM__Int), &maxBlockLength};
    // An entry with key 0 and a null value ends the options array.
    options[1] = LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    if (opts.withUridMap) {
        features.push_back(mapFeature);
        features.push_back(unmapFeature);
    }
    // A maxBlockLength of 0 or below offers neither the options feature nor boundedBlockLength.
    // Features are offered in this order: map and unmap, then options and bounded, then the
    // caller's extras.
    if (opts.maxBlockLength > 0) {
        features.push_back(optionsFeature);
        features.push_back(bounded);
    }
    features.insert(features.end(), opts.extraFeatures.begin(), opts.extraFeatures.end());
    std::vector<const LV2_Feature*> list;
    for (auto& f : features)
        list.push_back(&f);
    // lilv expects a null-terminated array of feature pointers.
    list.push_back(nullptr);
    instance = lilv_plugin_instantiate(plugin, opts.sampleRate, list.data());
}

Instance::~Instance() {
    if (!instance)
        return;
    // An activated instance is deactivated before it is freed, as LV2 requires.
    if (active)
        lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

void Instance::connectAll() {
    const LilvNode* audioClass = world.uri(LILV_URI_AUDIO_PORT);
    const LilvNode* inputClass = world.uri(LILV_URI_INPUT_PORT);
    for (uint32_t i = 0; i < audioBuffers.size(); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        // Audio ports, input or output, get their own buffer; every other port is treated as a
        // single float.
        if (lilv_port_is_a(plugin, port, audioClass)) {
            connect(i, audioBuffers[i].data());
        } else {
            if (lilv_port_is_a(plugin, port, inputClass)) {
                LilvNode* def = nullptr;
                lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
                // Input controls start at the default from the port's range, or at 0 when the port
                // declares none.
                controls[i] = def ? lilv_node_as_float(def) : 0.0f;
                lilv_node_free(def);
            } else {
                controls[i] = NAN; // the plug-in writes it
            }
            connect(i, &controls[i]);
        }
    }
}

void Instance::connect(uint32_t port, void* data) { lilv_instance_connect_port(instance, port, data); }

void Instance::activate() {
    lilv_instance_activate(instance);
    active = true;
}

void Instance::deactivate() {
    lilv_instance_deactivate(instance);
    active = false;
}

void Instance::run(uint32_t frames) { lilv_instance_run(instance, frames); }

const LV2_State_Interface* Instance::stateInterface() const {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

namespace {
struct PortValues {
    const LilvPlugin* plugin;
    World* world;
    std::vector<float>* controls;
    UridMap* urids;
};

// Returns the port's index, or -1 when the plug-in has no port with that symbol.
int portIndex(const LilvPlugin* plugin, World& world, const char* symbol) {
    LilvNode* node = lilv_new_string(world.get(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
    lilv_node_free(node);
    return port ? static_cast<int>(lilv_port_get_index(plugin, port)) : -1;
}
} // namespace

LilvState* Instance::saveState() {
    // Bundles what the port-value callback needs, because lilv passes only one user-data pointer;
    // it lives on the stack for the duration of the call.
    PortValues values{plugin, &world, &controls, uridMap.get()};
    const LV2_Feature mapFeature{LV2_URID__map, uridMap->feature()};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    return lilv_state_new_from_instance(
        plugin, instance, uridMap->feature(), nullptr, nullptr, nullptr, nullptr,
        [](const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
            auto* v = static_cast<PortValues*>(data);
            // The port is looked up by symbol on each call, and each value is reported as one atom
            // Float; a symbol with no port yields null.
            const int index = portIndex(v->plugin, *v->world, symbol);
            *size = sizeof(float);
            *type = v->urids->map(LV2_ATOM__Float);
            return index >= 0 ? &(*v->controls)[static_cast<size_t>(index)] : nullptr;
        },
        &values, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
}

void Instance::restoreState(const LilvState* state) {
    PortValues values{plugin, &world, &controls, uridMap.get()};
    const LV2_Feature mapFeature{LV2_URID__map, uridMap->feature()};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    lilv_state_restore(
        state, instance,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* v = static_cast<PortValues*>(data);
            const int index = portIndex(v->plugin, *v->world, symbol);
            // Only a one-float value of atom Float type is copied into controls; anything else is
            // dropped without notice. Once connectAll has connected that slot, the plug-in reads
            // the new value from it.
            if (index >= 0 && size == sizeof(float) && type == v->urids->map(LV2_ATOM__Float))
                std::memcpy(&(*v->controls)[static_cast<size_t>(index)], value, sizeof(float));
        },
        &values, 0, features);
}

} // namespace lv2test
