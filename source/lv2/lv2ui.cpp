/*
 * Builds the LV2 UI around the VST 3 controller and editor. create gathers the host's features and
 * constructs the object, then open initializes a PlugController, hooks it to the port-edit
 * handler, points the resource loader at the bundle and attaches the editor to the parent window.
 * Values come in through portEvent, which asks the handler whether to pass each one on before
 * setting the controller's normalized value, and the editor's size requests go out through
 * HostFrame to ui:resize. close undoes open in reverse order: the editor and its frame first, then
 * the controller.
 */
#include "lv2ui.h"

#include "portlayout.h"

#include "ui/plugin-bindings/resourcesfolder.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <string>
#include <string_view>

namespace qz::lv2 {

using namespace Steinberg;

namespace {

constexpr const char* kPlatformType = "X11EmbedWindowID";

// Returns the data of the first feature whose URI matches, or null when the array itself is null
// or ends without a match; entries with a null URI are skipped.
const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (auto f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The host's ui:scaleFactor option (a float), or 1.
double scaleFactorOf(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    if (!map || !map->map || !options)
        return 1.0;
    // Option keys and types are URIDs, so both URIs are mapped through the host's map before the
    // list is searched; the list ends at the entry whose key is 0.
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o)
        if (o->key == scaleKey && o->type == floatType && o->size == sizeof(float) && o->value)
            return *static_cast<const float*>(o->value);
    return 1.0;
}

} // namespace

// Null arguments are refused with kInvalidArgument before the host hears of any size.
tresult PLUGIN_API Lv2Ui::HostFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || !newSize)
        return kInvalidArgument;
    announce(newSize->getWidth(), newSize->getHeight());
    // As a VST 3 host does once its window has the new size.
    return view->onSize(newSize);
}

// Without the ui:resize feature, or without its function, nothing is sent.
void Lv2Ui::HostFrame::announce(int width, int height) const {
    if (resize_ && resize_->ui_resize)
        resize_->ui_resize(resize_->handle, width, height);
}

// Only FUnknown and IPlugFrame are answered. release never goes below 1, so the frame, a member of
// Lv2Ui, is never freed through its count.
tresult PLUGIN_API Lv2Ui::HostFrame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

Lv2Ui::Lv2Ui(const PortLayout& ports, LV2UI_Write_Function write, LV2UI_Controller controller,
             const LV2UI_Touch* touch, const LV2UI_Resize* resize)
: ports_(ports), handler_(ports, write, controller, touch), hostFrame_(resize) {}

std::unique_ptr<Lv2Ui> Lv2Ui::create(const PortLayout& ports, const char* bundlePath, LV2UI_Write_Function write,
                                     LV2UI_Controller controller, LV2UI_Widget* widget,
                                     const LV2_Feature* const* features) {
    // The ui:parent data is the host's window handle; attached takes it as a plain pointer, hence
    // the dropped const.
    void* parent = const_cast<void*>(featureData(features, LV2_UI__parent));
    if (!parent || !bundlePath || !widget)
        return nullptr;
    // Both features are optional and may be null; the handler and the frame check before each use.
    const auto* touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
    const auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
    // Plain new because the constructor is private, which make_unique could not reach.
    std::unique_ptr<Lv2Ui> ui(new Lv2Ui(ports, write, controller, touch, resize));
    if (!ui->open(bundlePath, parent, scaleFactorOf(features)))
        return nullptr; // the destructor closes what open made
    *widget = ui->editor_->getPlatformWindow();
    return ui;
}

// The controller is initialized and given the handler before the view exists, so the editor's
// first edits already have a handler to reach.
bool Lv2Ui::open(const char* bundlePath, void* parent, double scaleFactor) {
    controller_ = owned(new PlugController);
    if (controller_->initialize(nullptr) != kResultOk)
        return false;
    controller_->setFormatName(kAboutFormatNameLv2);
    controller_->setComponentHandler(&handler_);

    // The description and its bitmaps lie in the LV2 bundle itself (the
    // module's own folder; the host names it, which is what counts).
    std::string folder = bundlePath;
    // Trailing slashes are stripped but a lone "/" is kept: "/x/bundle.lv2//" becomes
    // "/x/bundle.lv2".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    VSTGUI::setResourcesFolder(folder);
    // As for a VST 3 host: the linear knob mode, the template "view" of
    // "plug.uidesc".
    Vst::IEditController* controller = controller_.get();
    // owned takes over createView's reference. Assigning to editor_ adds one, so when view goes
    // out of scope editor_ is the only holder.
    const IPtr<IPlugView> view = owned(controller->createView(Vst::ViewType::kEditor));
    editor_ = dynamic_cast<VSTGUI::VST3Editor*>(view.get());
    if (!editor_)
        return false;
    if (!editor_->isDescriptionValid())
        return false;
    if (scaleFactor != 1.0)
        editor_->setContentScaleFactor(scaleFactor);
    // With the HostIdle driver the window's events are processed only when idle calls
    // editor_->idle().
    editor_->setPlatformDriver(VSTGUI::PlatformFrameDriver::HostIdle);
    // The frame is set before attached, so resize requests from then on reach resizeView.
    editor_->setFrame(&hostFrame_);
    if (editor_->attached(parent, kPlatformType) != kResultTrue)
        return false;
    // The host learns the initial size here; later changes arrive through resizeView.
    ViewRect size;
    editor_->getSize(&size);
    hostFrame_.announce(size.getWidth(), size.getHeight());
    return true;
}

// Every step is guarded, so close works after an open that stopped part way and when run a second
// time.
void Lv2Ui::close() {
    if (editor_) {
        if (editor_->isAttached())
            editor_->removed();
        editor_->setFrame(nullptr);
        editor_ = nullptr;
    }
    if (controller_) {
        // The handler is unhooked before terminate so no edit reaches it during shutdown.
        controller_->setComponentHandler(nullptr);
        controller_->terminate();
        controller_ = nullptr;
    }
}

Lv2Ui::~Lv2Ui() { close(); }

void Lv2Ui::portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
    // Events are dropped before open succeeds and after close, when controller_ is null.
    if (format != 0 || bufferSize != sizeof(float) || !buffer || !controller_)
        return;
    // Audio and latency ports map to kParameterCount and are dropped.
    const uint32_t id = ports_.parameterOfPort(port);
    if (id >= kParameterCount)
        return;
    float value;
    // Copied with memcpy because the host's buffer need not be aligned for a float.
    std::memcpy(&value, buffer, sizeof value);
    if (!handler_.takesPortEvent(id, value))
        return;
    Vst::IEditController* controller = controller_.get();
    // The plain port value becomes the stored normalized value: the enable port at 1, for example,
    // gives Bypass 0.
    controller->setParamNormalized(id, normalizedFromPort(kParameterSet[id], value));
}

int Lv2Ui::idle() {
    // Returning 1 tells the host the UI is gone.
    if (!editor_)
        return 1;
    editor_->idle();
    return 0;
}

} // namespace qz::lv2
