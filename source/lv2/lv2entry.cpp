// The LV2 module's one export, lv2_descriptor, and the C callbacks that
// forward to Lv2Plugin: one descriptor for each of the bundle's plug-ins
// (index 0 stereo, 1 mono), the same callbacks behind both. Nothing is
// thrown across them: the only exception possible is running out of memory
// while instantiating, answered with null.

#include "bundleplugins.h"
#include "lv2plugin.h"
#include "lv2uris.h"

#include <iterator>
#include <new>
#include <string_view>

namespace {

using qz::lv2::Lv2Plugin;

Lv2Plugin* self(LV2_Handle handle) { return static_cast<Lv2Plugin*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    // The descriptor's URI says which plug-in, and so which ports.
    const qz::lv2::BundlePlugin* plugin = descriptor ? qz::lv2::findBundlePlugin(descriptor->URI) : nullptr;
    if (!plugin)
        return nullptr;
    try {
        return Lv2Plugin::create(plugin->ports, sampleRate, features);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { self(handle)->connectPort(port, data); }
void activate(LV2_Handle handle) { self(handle)->activate(); }
void run(LV2_Handle handle, uint32_t numSamples) { self(handle)->run(numSamples); }
void deactivate(LV2_Handle handle) { self(handle)->deactivate(); }
void cleanup(LV2_Handle handle) { delete self(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    return self(handle)->save(store, state);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const*) {
    return self(handle)->restore(retrieve, state);
}

const LV2_State_Interface stateInterface{save, restore};

qz::lv2::InlineDisplayImage* renderStrip(LV2_Handle handle, uint32_t maxWidth, uint32_t maxHeight) {
    return self(handle)->renderStrip(maxWidth, maxHeight);
}

const qz::lv2::InlineDisplayInterface inlineDisplayInterface{renderStrip};

const void* extensionData(const char* uri) {
    if (!uri)
        return nullptr;
    const std::string_view name(uri);
    if (name == LV2_STATE__interface)
        return &stateInterface;
    if (name == qz::lv2::kInlineDisplayInterfaceUri)
        return &inlineDisplayInterface;
    return nullptr;
}

constexpr LV2_Descriptor descriptorOf(const qz::lv2::BundlePlugin& plugin) {
    return {plugin.uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};
}

const LV2_Descriptor descriptors[] = {descriptorOf(qz::lv2::kBundlePlugins[0]),
                                      descriptorOf(qz::lv2::kBundlePlugins[1])};
static_assert(std::size(descriptors) == qz::lv2::kBundlePlugins.size());

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}
