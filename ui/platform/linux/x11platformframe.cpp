// The X11 back end of the platform frame. It talks to the X server over its
// own xcb connection (xcb reports protocol errors as replies, where Xlib's
// default handler would end the host's process), and it runs entirely on
// the host's Linux::IRunLoop: an event handler on the connection's file
// descriptor and a timer that ticks the editor and paints what it dirtied.
//
// Painting goes into a server-side pixmap the size of the window and is
// copied to the window, so partial repaints never flicker and an Expose is
// answered with a copy.
#include "../iplatformframe.h"

#include "../cairo/cairodrawcontext.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <cairo-xcb.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace VSTGUI {

using namespace Steinberg;

namespace {

constexpr int kMaxWindowSide = 16384;
constexpr uint32_t kXEmbedVersion = 0;
constexpr uint32_t kXEmbedMapped = 1 << 0;
constexpr uint32_t kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

int clampSide(CCoord length) {
    if (!std::isfinite(length))
        return 1;
    return static_cast<int>(std::clamp<CCoord>(std::lround(length), 1, kMaxWindowSide));
}

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

xcb_visualtype_t* findVisual(const xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == id)
                return visuals.data;
    return nullptr;
}

xcb_screen_t* findScreen(xcb_connection_t* connection, xcb_window_t root) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
        if (screens.data->root == root)
            return screens.data;
    return nullptr;
}

uint32_t modifiersOf(uint16_t state) {
    uint32_t buttons = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        buttons |= kShift;
    if (state & XCB_MOD_MASK_CONTROL)
        buttons |= kControl;
    if (state & XCB_MOD_MASK_1)
        buttons |= kAlt;
    return buttons;
}

uint32_t heldButtonsOf(uint16_t state) {
    uint32_t buttons = 0;
    if (state & XCB_BUTTON_MASK_1)
        buttons |= kLButton;
    if (state & XCB_BUTTON_MASK_2)
        buttons |= kMButton;
    if (state & XCB_BUTTON_MASK_3)
        buttons |= kRButton;
    return buttons;
}

uint32_t buttonOf(xcb_button_t detail) {
    switch (detail) {
    case 1: return kLButton;
    case 2: return kMButton;
    case 3: return kRButton;
    default: return 0;
    }
}

class X11PlatformFrame;

// What the host's run loop holds. A host may keep (and even call) these after
// the frame has unregistered them, so they are counted on their own and
// only forward while the frame still exists.
class RunLoopClient final : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    explicit RunLoopClient(X11PlatformFrame* frame) : frame_(frame) {}
    void detach() { frame_ = nullptr; }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount_; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --refCount_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~RunLoopClient() = default;
    X11PlatformFrame* frame_;
    std::atomic<uint32> refCount_ {1};
};

class X11PlatformFrame final : public IPlatformFrame {
public:
    X11PlatformFrame(IPlatformFrameCallback& callback, IPtr<Linux::IRunLoop> runLoop)
    : callback_(callback), runLoop_(std::move(runLoop)) {}
    ~X11PlatformFrame() override;

    bool open(xcb_window_t parent, const CRect& size);

    void invalidRect(const CRect& rect) override;
    void setSize(const CRect& size) override;

    void onConnectionReadable();
    void onTimer();

private:
    // alive turns false when a callback destroyed this frame.
    void dispatchEvents(const bool& alive);
    void handleEvent(const xcb_generic_event_t& event);
    void onButtonPress(const xcb_button_press_event_t& event);
    void onButtonRelease(const xcb_button_release_event_t& event);
    void onMotion(const xcb_motion_notify_event_t& event);
    void cancelDrag();
    bool isViewable();
    void copyToWindow(int x, int y, int width, int height);
    bool ensureBackBuffer();
    void releaseBackBuffer();
    void paintDirty();
    void stopListening();

    IPlatformFrameCallback& callback_;
    IPtr<Linux::IRunLoop> runLoop_;
    RunLoopClient* client_ {nullptr};
    bool eventHandlerRegistered_ {false};
    bool timerRegistered_ {false};

    xcb_connection_t* connection_ {nullptr};
    xcb_screen_t* screen_ {nullptr};
    xcb_visualtype_t* visual_ {nullptr};
    xcb_window_t window_ {XCB_NONE};
    xcb_gcontext_t gc_ {XCB_NONE};
    xcb_pixmap_t backBuffer_ {XCB_NONE};
    cairo_surface_t* backSurface_ {nullptr};
    // cairo keeps a device per xcb connection, found again by the
    // connection's address; it must be finished before the connection
    // closes, or the next connection at that address meets stale data.
    cairo_device_t* cairoDevice_ {nullptr};
    int width_ {1};
    int height_ {1};
    int bufferWidth_ {0};
    int bufferHeight_ {0};
    CRect dirty_;

    bool dragging_ {false};
    uint32_t dragButton_ {0};
    xcb_timestamp_t lastPressTime_ {0};
    uint32_t lastPressButton_ {0};
    int lastPressX_ {0};
    int lastPressY_ {0};

    // Cleared by the destructor; a dispatch in progress holds a copy and
    // learns that a callback destroyed the frame under it.
    std::shared_ptr<bool> alive_ {std::make_shared<bool>(true)};
};

void PLUGIN_API RunLoopClient::onFDIsSet(Linux::FileDescriptor /*fd*/) {
    if (frame_)
        frame_->onConnectionReadable();
}

void PLUGIN_API RunLoopClient::onTimer() {
    if (frame_)
        frame_->onTimer();
}

bool X11PlatformFrame::open(xcb_window_t parent, const CRect& size) {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;

    // The parent decides the screen; a bad parent id fails here.
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent), nullptr));
    if (!geometry)
        return false;
    screen_ = findScreen(connection_, geometry->root);
    if (!screen_)
        return false;
    visual_ = findVisual(screen_, screen_->root_visual);
    if (!visual_)
        return false;

    width_ = clampSide(size.getWidth());
    height_ = clampSide(size.getHeight());

    // The screen's own visual with an explicit colormap and border, so the
    // window can live in a parent of any depth. No background: the back
    // buffer paints every pixel, and the server clearing first would flicker.
    window_ = xcb_generate_id(connection_);
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP;
    const uint32_t values[] = {
        XCB_BACK_PIXMAP_NONE,
        0,
        XCB_GRAVITY_NORTH_WEST,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
        screen_->default_colormap,
    };
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_create_window_checked(connection_, screen_->root_depth, window_, parent, 0, 0,
                                               static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
                                               XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values));
    if (error) {
        std::free(error);
        window_ = XCB_NONE;
        return false;
    }

    // Embedding hosts show the client only when it says it wants to be mapped.
    const char* infoName = "_XEMBED_INFO";
    XcbReply<xcb_intern_atom_reply_t> info(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(infoName)), infoName), nullptr));
    if (info) {
        const uint32_t data[] = {kXEmbedVersion, kXEmbedMapped};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, info->atom, info->atom, 32, 2, data);
    }

    gc_ = xcb_generate_id(connection_);
    const uint32_t gcValues[] = {0};
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    xcb_map_window(connection_, window_);

    // The first picture goes in now: some hosts send nothing that would
    // make us paint later, and an Expose is then answered from the buffer.
    dirty_ = CRect(0, 0, width_, height_);
    paintDirty();
    if (!backSurface_)
        return false;

    client_ = new RunLoopClient(this);
    eventHandlerRegistered_ =
        runLoop_->registerEventHandler(client_, xcb_get_file_descriptor(connection_)) == kResultTrue;
    if (!eventHandlerRegistered_)
        return false;
    timerRegistered_ = runLoop_->registerTimer(client_, kPlatformTimerIntervalMs) == kResultTrue;
    if (!timerRegistered_)
        return false;
    // Replies above may have queued events that the descriptor will not
    // announce again; the first timer tick reads them.
    return xcb_connection_has_error(connection_) == 0;
}

X11PlatformFrame::~X11PlatformFrame() {
    *alive_ = false;
    stopListening();
    if (client_) {
        client_->detach();
        client_->release();
        client_ = nullptr;
    }
    releaseBackBuffer();
    if (cairoDevice_) {
        cairo_device_finish(cairoDevice_);
        cairo_device_destroy(cairoDevice_);
    }
    if (connection_) {
        if (!xcb_connection_has_error(connection_)) {
            if (gc_ != XCB_NONE)
                xcb_free_gc(connection_, gc_);
            if (window_ != XCB_NONE)
                xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }
}

void X11PlatformFrame::stopListening() {
    if (eventHandlerRegistered_)
        runLoop_->unregisterEventHandler(client_);
    if (timerRegistered_)
        runLoop_->unregisterTimer(client_);
    eventHandlerRegistered_ = false;
    timerRegistered_ = false;
}

void X11PlatformFrame::invalidRect(const CRect& rect) {
    CRect r(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom));
    r.bound(CRect(0, 0, width_, height_));
    if (!r.isEmpty())
        dirty_.unite(r);
}

void X11PlatformFrame::setSize(const CRect& size) {
    const int width = clampSide(size.getWidth());
    const int height = clampSide(size.getHeight());
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    if (connection_ && !xcb_connection_has_error(connection_)) {
        const uint32_t values[] = {static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(connection_);
    }
    // The buffer is rebuilt at the new size on the next paint.
    releaseBackBuffer();
    dirty_ = CRect(0, 0, width_, height_);
}

void X11PlatformFrame::onConnectionReadable() {
    const std::shared_ptr<bool> alive = alive_;
    dispatchEvents(*alive);
    if (*alive)
        paintDirty();
}

void X11PlatformFrame::onTimer() {
    const std::shared_ptr<bool> alive = alive_;
    dispatchEvents(*alive);
    if (!*alive)
        return;
    callback_.platformOnTimer();
    if (*alive)
        paintDirty();
}

void X11PlatformFrame::dispatchEvents(const bool& alive) {
    if (!connection_)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handleEvent(*event);
        std::free(event);
        if (!alive)
            return; // a callback closed the editor
    }
    if (xcb_connection_has_error(connection_)) {
        // The server went away: the descriptor would stay readable forever.
        cancelDrag();
        if (!alive)
            return;
        if (eventHandlerRegistered_)
            runLoop_->unregisterEventHandler(client_);
        eventHandlerRegistered_ = false;
    }
}

void X11PlatformFrame::handleEvent(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        if (expose.window != window_)
            break;
        if (backSurface_ && bufferWidth_ == width_ && bufferHeight_ == height_)
            copyToWindow(expose.x, expose.y, expose.width, expose.height);
        else
            invalidRect(CRect(expose.x, expose.y, expose.x + expose.width, expose.y + expose.height));
        break;
    }
    case XCB_BUTTON_PRESS:
        onButtonPress(reinterpret_cast<const xcb_button_press_event_t&>(event));
        break;
    case XCB_BUTTON_RELEASE:
        onButtonRelease(reinterpret_cast<const xcb_button_release_event_t&>(event));
        break;
    case XCB_MOTION_NOTIFY:
        onMotion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
        break;
    case XCB_LEAVE_NOTIFY: {
        // Leaving in the middle of a drag is normal (the press grabbed the
        // pointer). A grab starting or ending while the button is still
        // held ends the drag, and so does the window becoming unviewable
        // (the host hid it): its grab is gone and no release will come.
        const auto& leave = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
        if (dragging_ && (leave.mode != XCB_NOTIFY_MODE_NORMAL || !isViewable()))
            cancelDrag();
        break;
    }
    case XCB_UNMAP_NOTIFY:
        cancelDrag();
        break;
    case XCB_CONFIGURE_NOTIFY: {
        // A host that resizes the window itself: follow it.
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == window_ && (configure.width != width_ || configure.height != height_)) {
            width_ = std::max<int>(1, configure.width);
            height_ = std::max<int>(1, configure.height);
            releaseBackBuffer();
            dirty_ = CRect(0, 0, width_, height_);
        }
        break;
    }
    default:
        // XEmbed client messages, errors and the rest need no answer.
        break;
    }
}

void X11PlatformFrame::onButtonPress(const xcb_button_press_event_t& event) {
    const CPoint where(event.event_x, event.event_y);
    const uint32_t modifiers = modifiersOf(event.state);
    if (event.detail == 4 || event.detail == 5) {
        callback_.platformOnMouseWheel(where, event.detail == 4 ? 1.0f : -1.0f, CButtonState(modifiers));
        return;
    }
    const uint32_t button = buttonOf(event.detail);
    if (!button)
        return; // horizontal wheel and extra buttons
    uint32_t state = button | modifiers;
    if (button == lastPressButton_ && event.time - lastPressTime_ <= kDoubleClickMs &&
        std::abs(event.event_x - lastPressX_) <= kDoubleClickSlop &&
        std::abs(event.event_y - lastPressY_) <= kDoubleClickSlop) {
        state |= kDoubleClick;
        lastPressButton_ = 0; // a third click starts over
    } else {
        lastPressButton_ = button;
    }
    lastPressTime_ = event.time;
    lastPressX_ = event.event_x;
    lastPressY_ = event.event_y;

    if (dragging_ && !(heldButtonsOf(event.state) & dragButton_))
        cancelDrag(); // its release went elsewhere
    if (dragging_)
        return; // a second button while one is held
    if (callback_.platformOnMouseDown(where, CButtonState(state)) == kMouseEventHandled) {
        dragging_ = true;
        dragButton_ = button;
    }
}

void X11PlatformFrame::onButtonRelease(const xcb_button_release_event_t& event) {
    const uint32_t button = buttonOf(event.detail);
    if (!dragging_ || button != dragButton_)
        return;
    dragging_ = false;
    callback_.platformOnMouseUp(CPoint(event.event_x, event.event_y), CButtonState(button | modifiersOf(event.state)));
}

void X11PlatformFrame::onMotion(const xcb_motion_notify_event_t& event) {
    if (dragging_ && !(heldButtonsOf(event.state) & dragButton_)) {
        cancelDrag(); // its release went elsewhere
        return;
    }
    callback_.platformOnMouseMoved(CPoint(event.event_x, event.event_y),
                                   CButtonState(heldButtonsOf(event.state) | modifiersOf(event.state)));
}

bool X11PlatformFrame::isViewable() {
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void X11PlatformFrame::cancelDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    callback_.platformOnMouseCancel();
}

bool X11PlatformFrame::ensureBackBuffer() {
    if (backSurface_ && bufferWidth_ == width_ && bufferHeight_ == height_)
        return true;
    releaseBackBuffer();
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;
    backBuffer_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, screen_->root_depth, backBuffer_, window_, static_cast<uint16_t>(width_),
                      static_cast<uint16_t>(height_));
    backSurface_ = cairo_xcb_surface_create(connection_, backBuffer_, visual_, width_, height_);
    if (cairo_surface_status(backSurface_) != CAIRO_STATUS_SUCCESS) {
        releaseBackBuffer();
        return false;
    }
    if (!cairoDevice_)
        cairoDevice_ = cairo_device_reference(cairo_surface_get_device(backSurface_));
    bufferWidth_ = width_;
    bufferHeight_ = height_;
    dirty_ = CRect(0, 0, width_, height_);
    return true;
}

void X11PlatformFrame::releaseBackBuffer() {
    if (backSurface_) {
        cairo_surface_finish(backSurface_);
        cairo_surface_destroy(backSurface_);
        backSurface_ = nullptr;
    }
    if (backBuffer_ != XCB_NONE && connection_ && !xcb_connection_has_error(connection_))
        xcb_free_pixmap(connection_, backBuffer_);
    backBuffer_ = XCB_NONE;
    bufferWidth_ = bufferHeight_ = 0;
}

void X11PlatformFrame::paintDirty() {
    if (dirty_.isEmpty() || !ensureBackBuffer())
        return;
    CRect r = dirty_;
    dirty_ = CRect();
    r.bound(CRect(0, 0, width_, height_));
    if (r.isEmpty())
        return;

    cairo_t* cr = cairo_create(backSurface_);
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
    // Views may leave pixels transparent; start from opaque black so
    // repaints never blend with the previous picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    {
        CairoDrawContext context(cr);
        callback_.platformDrawRect(context, r);
    }
    cairo_destroy(cr);
    cairo_surface_flush(backSurface_);
    copyToWindow(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.getWidth()),
                 static_cast<int>(r.getHeight()));
}

void X11PlatformFrame::copyToWindow(int x, int y, int width, int height) {
    if (!backSurface_ || xcb_connection_has_error(connection_))
        return;
    xcb_copy_area(connection_, backBuffer_, window_, gc_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                  static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height));
    xcb_flush(connection_);
}

// Text drawing brings in pango, whose GLib types can never be unregistered
// while GLib itself stays loaded. If a host closed our module, pango would
// be unloaded with it, and the next load would hang registering those types
// again. So once a window exists, the module that holds this code stays.
void keepModuleLoaded() {
    static const bool pinned = [] {
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void*>(&keepModuleLoaded), &info) || !info.dli_fname)
            return false;
        void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        if (handle)
            dlclose(handle); // drops the count taken here; NODELETE stays
        return handle != nullptr;
    }();
    (void)pinned;
}

} // namespace

std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback& callback,
                                                    const PlatformFrameConfig& config) {
    if (!config.plugFrame || !config.parent)
        return nullptr;
    // Without the host's run loop nothing would ever service the window.
    Linux::IRunLoop* runLoop = nullptr;
    if (config.plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
        !runLoop)
        return nullptr;
    keepModuleLoaded();
    const auto parent = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(config.parent));
    auto frame = std::make_unique<X11PlatformFrame>(callback, owned(runLoop));
    if (!frame->open(parent, config.size))
        return nullptr; // the destructor undoes whatever open did
    return frame;
}

} // namespace VSTGUI
