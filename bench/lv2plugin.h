#pragma once
// A generic LV2 host on lilv, small but complete enough for the usual
// compressors: any plug-in by URI, control inputs at their defaults unless
// given by symbol, the first two audio inputs and outputs as the stereo pair,
// further audio inputs (side chains) silent, atom ports with empty
// sequences, and the features such plug-ins ask for (URID map and unmap,
// options with the sample rate and block lengths, bounded block length).

#include <lilv/lilv.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qzbench {

class Lv2World;

class Lv2Plugin {
public:
    // Instantiates and activates the plug-in. Null with `error` set when it
    // is not installed, cannot be instantiated, has no stereo pair or a
    // control symbol is unknown.
    static std::unique_ptr<Lv2Plugin> open(Lv2World& world, const std::string& uri, double sampleRate,
                                           int32_t maxBlock, const std::map<std::string, float>& controls,
                                           std::string& error);
    ~Lv2Plugin();

    // One block of n <= maxBlock frames: input copied into the host's
    // buffers, then run.
    void process(const float* left, const float* right, int32_t n);
    const std::string& name() const { return name_; }

private:
    Lv2Plugin() = default;

    LilvInstance* instance_ = nullptr;
    std::string name_;
    int32_t maxBlock_ = 0;
    std::vector<float> controls_;   // one per port; unused for other ports
    std::vector<float> in_[2], out_[2];
    std::vector<float> silence_, scratch_;
    std::vector<std::vector<uint8_t>> atomIn_, atomOut_;
};

// The lilv world with every installed plug-in, and the features handed to
// each instance.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return world_; }
    uint32_t map(const char* uri);
    const char* unmap(uint32_t urid) const;
    // Null-terminated feature list for an instance at this rate and block.
    const LV2_Feature* const* features(double sampleRate, int32_t maxBlock);

private:
    struct Features;
    LilvWorld* world_ = nullptr;
    std::map<std::string, uint32_t> ids_;
    std::vector<std::string> uris_;
    std::unique_ptr<Features> features_;
};

} // namespace qzbench
