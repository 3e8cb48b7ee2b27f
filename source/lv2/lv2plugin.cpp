#include "lv2plugin.h"

#include "lv2uris.h"
#include "public.sdk/source/common/memorystream.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <bit>
#include <cstring>

namespace qz::lv2 {

Lv2Plugin* Lv2Plugin::create(const PortLayout& layout, double sampleRate, const LV2_Feature* const* features) {
    if (!ProcessorCore::acceptsSampleRate(sampleRate))
        return nullptr;
    auto* plugin = new Lv2Plugin(layout);
    plugin->core.setChannelCount(static_cast<int32_t>(layout.channels()));
    plugin->core.engine().setSampleRate(sampleRate);
    plugin->stripDisplay.setSampleRate(sampleRate);
    plugin->readFeatures(features);
    plugin->rememberPortsOfValues();
    plugin->stripDisplay.start(plugin->stripReadings());
    return plugin;
}

void Lv2Plugin::readFeatures(const LV2_Feature* const* features) {
    const LV2_Options_Option* options = nullptr;
    for (; features && *features; ++features) {
        if (std::strcmp((*features)->URI, LV2_URID__map) == 0)
            map = static_cast<LV2_URID_Map*>((*features)->data);
        else if (std::strcmp((*features)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*features)->data);
        else if (std::strcmp((*features)->URI, kInlineDisplayQueueDrawUri) == 0)
            stripDisplay.setHost(static_cast<const InlineDisplayQueueDraw*>((*features)->data));
    }
    if (!map)
        return; // no state and no options without the URID map
    stateKey = map->map(map->handle, kStatePropertyUri);
    chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    for (; options && options->key; ++options)
        if (options->key == maxLength && options->type == intType && options->size == sizeof(int32_t) &&
            options->value) {
            const int32_t announced = *static_cast<const int32_t*>(options->value);
            if (announced > 0)
                maxBlock = announced; // the core limits absurd sizes
        }
}

void Lv2Plugin::connectPort(uint32_t port, void* data) {
    if (port < layout.portCount())
        ports[port] = data;
}

void Lv2Plugin::activate() {
    core.activate(maxBlock);
    // The host sets the controls before the first run, which comes before any
    // audio: the settings then start at their targets, not gliding there.
    primeAtNextRun = true;
}

void Lv2Plugin::deactivate() { core.deactivate(); }

void Lv2Plugin::rememberPortsOfValues() {
    // As the engine uses them: a damaged record's values limited to range.
    const ParameterValues values = core.values().limited();
    for (const ParameterDefinition& d : kParameterSet)
        if (isInputControl(d))
            lastPortValue[d.id] = portFromNormalized(d, values.normalized(d.id));
}

bool Lv2Plugin::takeControlChanges() {
    bool changed = false;
    for (const ParameterDefinition& d : kParameterSet) {
        const auto* port = static_cast<const float*>(ports[layout.parameterPort(d.id)]);
        if (!isInputControl(d) || !port)
            continue;
        // Compared bit for bit, so a not-a-number the host leaves in a port
        // counts once, not at every run.
        const float value = *port;
        if (std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(lastPortValue[d.id]))
            continue;
        lastPortValue[d.id] = value;
        core.store(d.id, normalizedFromPort(d, value));
        changed = true;
    }
    if (changed)
        core.applyParameters(primeAtNextRun);
    return changed;
}

void Lv2Plugin::run(uint32_t numSamples) {
    bool changed = false;
    if (core.adoptPostedState()) {
        rememberPortsOfValues();
        changed = true;
    }
    changed = takeControlChanges() || changed;
    primeAtNextRun = false;
    if (changed)
        core.publish();
    if (numSamples > 0)
        processAudio(numSamples);
    writeOutputs();
    stripDisplay.update(stripReadings(), numSamples);
}

const float* const* Lv2Plugin::keyChannels(const float* key[2]) const {
    const uint32_t channels = layout.channels();
    key[0] = static_cast<const float*>(ports[layout.key(0)]);
    key[1] = static_cast<const float*>(ports[layout.key(channels - 1)]);
    if (!key[0])
        key[0] = key[1];
    if (!key[1])
        key[1] = key[0];
    return key[0] ? key : nullptr;
}

void Lv2Plugin::processAudio(uint32_t numSamples) {
    // Mono: its one channel's ports twice (the core reads channel 0 alone).
    const uint32_t last = layout.channels() - 1;
    const float* const in[2] = {static_cast<const float*>(ports[layout.input(0)]),
                                static_cast<const float*>(ports[layout.input(last)])};
    float* const out[2] = {static_cast<float*>(ports[layout.output(0)]),
                           static_cast<float*>(ports[layout.output(last)])};
    // The engine counts samples in a signed 32-bit integer.
    const int32_t n = numSamples > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(numSamples);
    Engine& engine = core.engine();
    const bool usable = in[0] && in[1] && out[0] && out[1];
    for (uint32_t c = 0; c <= last; ++c) {
        if (!out[c] || out[c] == in[c])
            continue;
        // Without every audio buffer nothing sensible can be computed: the
        // outputs there are silenced. A plain copy passes the audio through.
        if (!usable)
            std::memset(out[c], 0, sizeof(float) * static_cast<size_t>(n));
        else if (core.passesThrough())
            std::memcpy(out[c], in[c], sizeof(float) * static_cast<size_t>(n));
    }
    if (!usable || core.passesThrough()) {
        engine.clearMeters();
        return;
    }
    // The key when the host connected one (the core ignores it unless
    // Sidechain is External); unconnected, the detector hears the input.
    const float* key[2];
    core.process(in, out, n, false, keyChannels(key));
}

void Lv2Plugin::writeOutputs() {
    const MeterValues& meters = core.engine().meters();
    const auto put = [this](uint32_t port, float value) {
        if (auto* p = static_cast<float*>(ports[port]))
            *p = value;
    };
    put(layout.parameterPort(kVuIn), static_cast<float>(meters.vuIn));
    put(layout.parameterPort(kVuOut), static_cast<float>(meters.vuOut));
    put(layout.parameterPort(kOverIn), meters.overIn ? 1.0f : 0.0f);
    put(layout.parameterPort(kOverOut), meters.overOut ? 1.0f : 0.0f);
    put(layout.parameterPort(kAbove), meters.above ? 1.0f : 0.0f);
    put(layout.parameterPort(kReduction), static_cast<float>(reductionReading(meters)));
    put(layout.latencyPort(), static_cast<float>(core.engine().delaySamples()));
}

StripReadings Lv2Plugin::stripReadings() {
    const ParameterValues& values = core.values();
    if (!stripValuesValid || !(values == stripValues)) {
        // As the engine derives its settings: from the limited values, soft
        // knee for the value 1 only.
        const ParameterValues limited = values.limited();
        stripSettings.thresholdDb = toPlain(kParameterSet[kThreshold], limited.threshold);
        stripSettings.ratio = toPlain(kParameterSet[kRatio], limited.ratio);
        stripSettings.softKnee = values.softKnee == 1;
        stripSettings.bypassed = limited.bypass;
        stripCurve.prepare(stripSettings);
        stripValues = values;
        stripValuesValid = true;
    }
    StripReadings r;
    r.settings = stripSettings;
    r.inputDb = inputMeterDb();
    r.reductionDb = currentReductionDb();
    return r;
}

double Lv2Plugin::inputMeterDb() const {
    // The meter's reading is 1 + dB / 60 over -60 to 0 dB.
    const double vuIn = core.engine().meters().vuIn;
    return vuIn >= 0.0 && vuIn <= 1.0 ? (vuIn - 1.0) * -kStripFloorDb : kStripFloorDb;
}

double Lv2Plugin::currentReductionDb() const {
    // The Reduction meter's held reduction: the gain the engine applied.
    if (stripSettings.bypassed)
        return 0.0;
    const double reduction = core.engine().meters().reductionDb;
    return reduction > 0.0 ? reduction : 0.0;
}

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!map || !store)
        return LV2_STATE_ERR_NO_FEATURE;
    // The whole record: the first release's 60 bytes and the extension.
    std::array<uint8_t, kStateSize> record{};
    Steinberg::MemoryStream stream(record.data(), record.size());
    if (core.newestState().writeState(&stream) != Steinberg::kResultOk)
        return LV2_STATE_ERR_UNKNOWN;
    // Fixed width and little-endian whatever the machine: plain and portable.
    return store(handle, stateKey, record.data(), record.size(), chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!map || !retrieve)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(handle, stateKey, &size, &type, &flags);
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != chunkType)
        return LV2_STATE_ERR_BAD_TYPE;
    // The same reader as the VST 3 edition's setState: a record shorter
    // than the first release's 60 bytes is refused whole; a record of 60
    // (an earlier release's, or without a complete extension) gives the
    // settings added since their defaults; bytes after the record are
    // ignored.
    Steinberg::MemoryStream stream(const_cast<void*>(data), static_cast<Steinberg::TSize>(size));
    ParameterValues loaded;
    if (loaded.readState(&stream) != Steinberg::kResultOk)
        return LV2_STATE_ERR_UNKNOWN;
    core.loadState(loaded);
    // Restoring is never concurrent with run: while inactive the record is
    // in force already, and the ports that match it are remembered now.
    if (!core.isActive())
        rememberPortsOfValues();
    return LV2_STATE_SUCCESS;
}

} // namespace qz::lv2
