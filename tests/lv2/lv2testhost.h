#pragma once
// A small LV2 host on lilv for the tests: finds our bundle through LV2_PATH,
// gives the plug-in a URID map and, when asked, the maximum block length as
// an option, owns the buffers of every port, runs blocks, and saves and
// restores state through lilv (port values and properties together) or
// through the plug-in's state interface directly.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2test {

// The URID map the host hands out (a fixed table: the tests map few URIs).
class UridMap {
public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* feature() { return &mapFeature; }
    LV2_URID_Unmap* unmapFeature() { return &unmapFeature_; }

private:
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature_{};
};

// The lilv world with every bundle on LV2_PATH loaded.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* get() const { return world; }
    // The plug-in of that URI, or null.
    const LilvPlugin* plugin(const char* uri) const;
    // A node for a URI, owned by the world object.
    const LilvNode* uri(const std::string& text);

private:
    LilvWorld* world = nullptr;
    std::map<std::string, LilvNode*> nodes;
};

struct InstanceOptions {
    double sampleRate = 48000.0;
    // 0: no options feature at all.
    int32_t maxBlockLength = 0;
    bool withUridMap = true;
    // Offered after the host's own; the data must outlive the instance.
    std::vector<LV2_Feature> extraFeatures;
};

class Instance {
public:
    // Instantiates the plug-in; error() says why when it failed.
    Instance(World& world, const LilvPlugin* plugin, InstanceOptions options = {}, int32_t bufferFrames = 8192);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return instance != nullptr; }
    LilvInstance* get() const { return instance; }
    UridMap& urids() { return *uridMap; }

    // Every port connected to a buffer of its own (audio) or a float
    // (controls), control inputs at their defaults.
    void connectAll();
    float& control(uint32_t port) { return controls[port]; }
    float* audio(uint32_t port) { return audioBuffers[port].data(); }
    void connect(uint32_t port, void* data);

    void activate();
    void deactivate();
    void run(uint32_t frames);

    // The plug-in's state interface, or null.
    const LV2_State_Interface* stateInterface() const;
    // A snapshot through lilv: the control inputs and the plug-in's properties.
    LilvState* saveState();
    // Restores a snapshot: control inputs first, then the properties.
    void restoreState(const LilvState* state);

private:
    World& world;
    const LilvPlugin* plugin;
    std::unique_ptr<UridMap> uridMap;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioBuffers;
    std::vector<float> controls;
    bool active = false;
    LV2_Options_Option options[2]{};
    int32_t maxBlockLength = 0;
};

} // namespace lv2test
