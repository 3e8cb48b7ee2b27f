/*
 * Hosts one LV2 plug-in through lilv for the benchmark. Lv2World loads every installed plug-in,
 * hands out URIDs and owns the feature structs. Lv2Plugin::open asks the world for a feature list
 * at its sample rate and block size, instantiates the plug-in, connects every port to a buffer the
 * host owns, and then activates it. Each process call copies a stereo block into the two connected
 * inputs and runs the instance. One Features object serves the whole world, so every call to
 * features() rewrites the values that earlier lists point at.
 */
#include "lv2plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>

namespace qzbench {

// The options and the feature list point at this struct's own fields, so it must stay at one
// address; Lv2World keeps it behind a unique_ptr for that reason.
struct Lv2World::Features {
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};
    float sampleRate = 0.0f;
    // minBlock always stays 1. features() sets maxBlock and nominalBlock, both to the caller's
    // maxBlock.
    int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
    // Four options are filled in, and index 4 is left all zero as the terminator LV2 expects.
    LV2_Options_Option options[5]{};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    // Carries no data; it only tells the plug-in that no block will exceed maxBlockLength.
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* list[5] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
};

// Both callbacks get this world as their handle. The world cannot be copied, so the pointer stays
// valid for as long as the world lives.
Lv2World::Lv2World() : world_(lilv_world_new()), features_(std::make_unique<Features>()) {
    lilv_world_load_all(world_);
    features_->map.handle = this;
    features_->map.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2World*>(h)->map(uri); };
    features_->unmap.handle = this;
    features_->unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) {
        return static_cast<Lv2World*>(h)->unmap(id);
    };
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

// IDs start at 1, because 0 means no URID in LV2, and are given in order of first request. The
// first new URI gets 1 and the second gets 2, and a repeated URI returns its existing ID. uris_[id
// - 1] holds the string.
uint32_t Lv2World::map(const char* uri) {
    const auto found = ids_.find(uri);
    if (found != ids_.end())
        return found->second;
    uris_.emplace_back(uri);
    const auto id = static_cast<uint32_t>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

// Returns null for 0 and for any ID that map has not handed out.
const char* Lv2World::unmap(uint32_t urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

// The map calls here register these URIs on the first call. Later calls find them already in ids_.
const LV2_Feature* const* Lv2World::features(double sampleRate, int32_t maxBlock) {
    Features& f = *features_;
    f.sampleRate = static_cast<float>(sampleRate);
    f.maxBlock = maxBlock;
    f.nominalBlock = maxBlock;
    const uint32_t atomInt = map(LV2_ATOM__Int);
    const uint32_t atomFloat = map(LV2_ATOM__Float);
    f.options[0] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat, &f.sampleRate};
    f.options[1] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &f.minBlock};
    f.options[2] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &f.maxBlock};
    f.options[3] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt,
                    &f.nominalBlock};
    f.options[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    return f.list;
}

namespace {
// Bytes in each atom port's buffer, counting the LV2_Atom header.
constexpr size_t kAtomCapacity = 8192;

// Frees the lilv node when it goes out of scope. Copying is deleted so the node is freed exactly
// once.
struct Node {
    LilvNode* node;
    explicit Node(LilvNode* n) : node(n) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};
} // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::open(Lv2World& world, const std::string& uri, double sampleRate,
                                           int32_t maxBlock, const std::map<std::string, float>& controls,
                                           std::string& error) {
    LilvWorld* w = world.world();
    const Node uriNode(lilv_new_uri(w, uri.c_str()));
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), uriNode.node);
    if (!plugin) {
        error = "not installed";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Lv2Plugin> p(new Lv2Plugin);
    {
        // The caller owns the name node and must free it. When the plug-in has no name, the URI is
        // used instead.
        const Node name(lilv_plugin_get_name(plugin));
        p->name_ = name.node ? lilv_node_as_string(name.node) : uri;
    }
    p->maxBlock_ = maxBlock;
    const auto block = static_cast<size_t>(maxBlock);
    // The buffers get their final size before any port is connected. They are never resized
    // afterwards, so the pointers handed to connect_port stay valid.
    for (int c = 0; c < 2; ++c) {
        p->in_[c].assign(block, 0.0f);
        p->out_[c].assign(block, 0.0f);
    }
    p->silence_.assign(block, 0.0f);
    p->scratch_.assign(block, 0.0f);

    p->instance_ = lilv_plugin_instantiate(plugin, sampleRate, world.features(sampleRate, maxBlock));
    if (!p->instance_) {
        error = "could not be instantiated";
        return nullptr;
    }

    const Node audio(lilv_new_uri(w, LV2_CORE__AudioPort));
    const Node control(lilv_new_uri(w, LV2_CORE__ControlPort));
    const Node cv(lilv_new_uri(w, LV2_CORE__CVPort));
    const Node atom(lilv_new_uri(w, LV2_ATOM__AtomPort));
    const Node input(lilv_new_uri(w, LV2_CORE__InputPort));
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    p->controls_.assign(ports, 0.0f);
    // Each control that matches a port is erased from this copy. Any name left over after the loop
    // makes open fail.
    std::map<std::string, float> unused = controls;
    int audioIns = 0, audioOuts = 0;
    const uint32_t sequence = world.map(LV2_ATOM__Sequence);
    const uint32_t chunk = world.map(LV2_ATOM__Chunk);
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool isInput = lilv_port_is_a(plugin, port, input.node);
        // Only the first two audio inputs and the first two audio outputs get their own buffers.
        // Every other audio or CV input shares silence_, and every other output shares scratch_.
        // For example, a side-chain pair at ports 3 and 4 would both read silence_.
        if (lilv_port_is_a(plugin, port, audio.node) || lilv_port_is_a(plugin, port, cv.node)) {
            const bool isAudio = lilv_port_is_a(plugin, port, audio.node);
            float* buffer;
            if (isInput)
                buffer = isAudio && audioIns < 2 ? p->in_[audioIns++].data() : p->silence_.data();
            else
                buffer = isAudio && audioOuts < 2 ? p->out_[audioOuts++].data() : p->scratch_.data();
            lilv_instance_connect_port(p->instance_, i, buffer);
        } else if (lilv_port_is_a(plugin, port, control.node)) {
            float value = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            if (isInput) {
                const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                if (const auto given = unused.find(symbol); given != unused.end()) {
                    value = given->second;
                    unused.erase(given);
                }
            }
            p->controls_[i] = value;
            lilv_instance_connect_port(p->instance_, i, &p->controls_[i]);
        } else if (lilv_port_is_a(plugin, port, atom.node)) {
            // An input gets an empty Sequence, whose size covers only the body header. An output
            // gets a Chunk whose size is the free capacity, which tells the plug-in how much room
            // it may write into.
            std::vector<uint8_t> buffer(kAtomCapacity, 0);
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
            seq->atom.type = isInput ? sequence : chunk;
            seq->atom.size = isInput ? sizeof(LV2_Atom_Sequence_Body)
                                     : static_cast<uint32_t>(kAtomCapacity - sizeof(LV2_Atom));
            auto& list = isInput ? p->atomIn_ : p->atomOut_;
            // Moving the vector into the list keeps its heap block, so the data() pointer
            // connected below stays valid even when the outer vector grows.
            list.push_back(std::move(buffer));
            lilv_instance_connect_port(p->instance_, i, list.back().data());
        } else {
            lilv_instance_connect_port(p->instance_, i, nullptr);
        }
    }
    if (audioIns < 2 || audioOuts < 2) {
        error = "has no stereo pair of audio ports";
        return nullptr;
    }
    // Only the first leftover symbol is reported, which is the lowest in the map's alphabetical
    // order.
    if (!unused.empty()) {
        error = "has no control input \"" + unused.begin()->first + "\"";
        return nullptr;
    }
    lilv_instance_activate(p->instance_);
    return p;
}

Lv2Plugin::~Lv2Plugin() {
    if (instance_) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
}

// n must not exceed maxBlock_, because each input buffer holds only maxBlock_ floats.
void Lv2Plugin::process(const float* left, const float* right, int32_t n) {
    std::memcpy(in_[0].data(), left, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(in_[1].data(), right, sizeof(float) * static_cast<size_t>(n));
    // A plug-in sets an output atom's size to what it wrote, so the free capacity has to be
    // restored before every run.
    for (auto& buffer : atomOut_) // output sequences: the whole capacity again
        reinterpret_cast<LV2_Atom*>(buffer.data())->size = static_cast<uint32_t>(kAtomCapacity - sizeof(LV2_Atom));
    lilv_instance_run(instance_, static_cast<uint32_t>(n));
}

} // namespace qzbench
