// The LV2 UI module's one export, lv2ui_descriptor, and the C callbacks that
// forward to Lv2Ui. Nothing is thrown across them: running out of memory
// while instantiating is answered with null.

#include "bundleplugins.h"
#include "lv2ui.h"
#include "lv2uris.h"

#include <lv2/ui/ui.h>

#include <new>
#include <string_view>

namespace {

using qz::lv2::Lv2Ui;

Lv2Ui* self(LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle); }

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    // Only our own plug-ins' ports mean what this UI thinks they mean; which
    // of them the host shows it for says where each control's port is.
    const qz::lv2::BundlePlugin* plugin = pluginUri ? qz::lv2::findBundlePlugin(pluginUri) : nullptr;
    if (!plugin)
        return nullptr;
    try {
        return Lv2Ui::create(plugin->ports, bundlePath, write, controller, widget, features).release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) { delete self(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
    self(handle)->portEvent(port, bufferSize, format, buffer);
}

int idle(LV2UI_Handle handle) { return self(handle)->idle(); }

const LV2UI_Idle_Interface idleInterface {idle};

const void* extensionData(const char* uri) {
    if (uri && std::string_view(uri) == LV2_UI__idleInterface)
        return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor {qz::lv2::kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
