#pragma once
// The LV2 edition: a thin adapter from the LV2 plug-in interface to the
// same core the VST 3 processor uses (settings, state hand-over, engine).
// It translates ports into the normalized values the VST 3 edition stores,
// and the State extension into the same state record and reader; the
// signal path is the engine's alone. One class for both of the bundle's
// plug-ins: the port layout says which (stereo or mono).

#include "portlayout.h"
#include "processor/processorcore.h"
#include "stripdisplay.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

namespace qz::lv2 {

class Lv2Plugin {
public:
    // Blocks are processed in pieces of this size when the host announces no
    // maximum block length.
    static constexpr int32_t kDefaultMaxBlock = 4096;

    // Null when the sample rate is not usable (not finite, 0 or below, or
    // above what the VST 3 edition accepts).
    static Lv2Plugin* create(const PortLayout& layout, double sampleRate, const LV2_Feature* const* features);

    void connectPort(uint32_t port, void* data);
    void activate();
    void run(uint32_t numSamples);
    void deactivate();

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    int32_t maxBlockSize() const { return maxBlock; }

    // Ardour's mixer-strip display; the host's user-interface thread.
    InlineDisplayImage* renderStrip(uint32_t maxWidth, uint32_t maxHeight) {
        return stripDisplay.render(maxWidth, maxHeight);
    }

private:
    explicit Lv2Plugin(const PortLayout& layout) : layout(layout) {}
    void readFeatures(const LV2_Feature* const* features);
    // Reads the control inputs; stores and applies what changed.
    bool takeControlChanges();
    // After a loaded state took effect: the port values that match it. The
    // host restores the ports along with the state, so they compare equal
    // and the record stays in force bit for bit; a control the host moves
    // to another value (also before the next run) overrides it, as a VST 3
    // host's parameter change after a setState does.
    void rememberPortsOfValues();
    void processAudio(uint32_t numSamples);
    // The key's channels as the core takes them: both key ports, the one a
    // host connected alone (as a mono key), or null when none is connected.
    // key[] receives the pointers; the result is key or null.
    const float* const* keyChannels(const float* key[2]) const;
    void writeOutputs();
    // Audio thread, after a block: what the mixer-strip display shows now.
    StripReadings stripReadings();
    // The input meter's level in dB, -60 to 0.
    double inputMeterDb() const;
    // The gain reduction the bar shows, in dB (0 or more), after the block
    // just run.
    double currentReductionDb() const;

    const PortLayout layout;
    ProcessorCore core;
    std::array<void*, kMaxPortCount> ports{};
    std::array<float, kParameterCount> lastPortValue{};
    bool primeAtNextRun = false;
    int32_t maxBlock = kDefaultMaxBlock;

    LV2_URID_Map* map = nullptr;
    LV2_URID stateKey = 0;
    LV2_URID chunkType = 0;

    StripDisplay stripDisplay;
    // The settings the strip shows, derived again when the values change.
    ParameterValues stripValues;
    bool stripValuesValid = false;
    StripSettings stripSettings;
    StaticCurve stripCurve;
};

} // namespace qz::lv2
