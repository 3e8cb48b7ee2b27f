// The X11 back end of the platform frame. It talks to the X server over its
// own xcb connection (xcb reports protocol errors as replies, where Xlib's
// default handler would end the host's process).
//
// The frame does two things that a driver calls: processEvents() reads and
// handles what the server sent, and tick() runs the editor's timer step;
// each paints what it dirtied. The frame tells the driver when it wants
// ticks (a repaint pending, or the editor's views running timers), so that
// an idle editor wakes nobody. Two drivers call those steps: the host's
// Linux::IRunLoop (an event handler on the connection's descriptor, and a
// 16 ms timer registered while ticks are wanted: VST 3), or the host's idle
// callback (an LV2 UI's idle interface), which reads what arrived and runs
// the 16 ms ticks that fell due since its last call.
//
// Painting is done by us, not by the server: the views draw into a cairo
// image the size of the window (the back buffer), only inside the dirty
// rectangles, and those rectangles alone are then sent to the window
// (PutImage, or through cairo when the server's pixel format is unusual).
// An Expose is answered from the back buffer.
//
// Keys: the window selects key events only while a text field is open and
// it holds the keyboard focus, so that otherwise every key goes on to the
// host. It takes the focus with SetInputFocus and gives it back to the
// window that had it; under an XEmbed embedder it asks the embedder instead
// (XEMBED_REQUEST_FOCUS), which then forwards the keys.
#include "../iplatformframe.h"

#include "../cairo/cairodrawcontext.h"
#include "x11keys.h"

#include "../../lib/cdirtyregion.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <cairo-xcb.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace VSTGUI {

using namespace Steinberg;

namespace {

constexpr int kMaxWindowSide = 16384;
constexpr uint32_t kXEmbedVersion = 0;
constexpr uint32_t kXEmbedMapped = 1 << 0;
// XEmbed messages (the _XEMBED client message's second word).
constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedRequestFocus = 3;
constexpr uint32_t kXEmbedFocusOut = 5;
constexpr uint32_t kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

constexpr uint32_t kBaseEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kKeyboardEventMask =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;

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

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Whether the server takes our back buffer's pixels as they are: 32 bits
// per pixel, 8 bits per channel in the order cairo keeps them, in this
// machine's byte order.
bool serverTakesCairoPixels(xcb_connection_t* connection, const xcb_screen_t* screen, const xcb_visualtype_t* visual) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    if (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == screen->root_depth)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    return false;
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

class X11PlatformFrame final : public IPlatformFrame {
public:
    explicit X11PlatformFrame(IPlatformFrameCallback& callback) : callback_(callback) {}
    ~X11PlatformFrame() override;

    // Opens the child window in parent, maps it and paints it.
    bool open(xcb_window_t parent, const CRect& size);
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
    bool connectionBroken() const { return !connection_ || xcb_connection_has_error(connection_); }

    // The driver's two steps. Either may destroy this frame (a callback
    // closed the editor); neither touches it afterwards.
    void processEvents();
    void tick();

    // Told whenever the frame starts or stops wanting ticks.
    void setTickWish(std::function<void(bool)> wish) {
        tickWish_ = std::move(wish);
        tickWished_ = false;
        updateTickWish();
    }
    bool wantsTicks() const { return timerNeeded_ || drainTicks_ > 0 || lingerTicks_ > 0 || !dirty_.isEmpty(); }
    // After the last repaint the timer runs on this many ticks (about half a
    // second): a steady rhythm while meters move, nothing once they rest.
    static constexpr int kLingerTicks = 30;

    void invalidRect(const CRect& rect) override;
    void setSize(const CRect& size) override;
    void setTimerNeeded(bool needed) override;
    void setKeyboardFocus(bool focus) override;
    void* getPlatformRepresentation() const override {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
    }

private:
    void updateTickWish();
    // Waiting for a reply may have queued events: one tick reads them.
    void afterReply();
    // alive turns false when a callback destroyed this frame.
    void dispatchEvents(const bool& alive, bool readSocket);
    void handleEvent(const xcb_generic_event_t& event);
    void onButtonPress(const xcb_button_press_event_t& event);
    void onButtonRelease(const xcb_button_release_event_t& event);
    void onMotion(const xcb_motion_notify_event_t& event);
    void onKey(const xcb_key_press_event_t& event, bool press);
    void onClientMessage(const xcb_client_message_event_t& event);
    void onFocusOut(const xcb_focus_out_event_t& event);
    void keyboardFocusLost();
    void selectKeys(bool select);
    void cancelDrag();
    bool isViewable();
    bool ensureBackBuffer();
    void releaseBackBuffer();
    void paintDirty();
    void upload(const CRect& rect);
    void uploadThroughCairo(const CRect& rect);

    IPlatformFrameCallback& callback_;

    xcb_connection_t* connection_ {nullptr};
    xcb_screen_t* screen_ {nullptr};
    xcb_visualtype_t* visual_ {nullptr};
    xcb_window_t parent_ {XCB_NONE};
    xcb_window_t window_ {XCB_NONE};
    xcb_gcontext_t gc_ {XCB_NONE};
    int width_ {1};
    int height_ {1};
    CDirtyRegion dirty_;

    // The back buffer, and how it reaches the window.
    cairo_surface_t* backBuffer_ {nullptr};
    bool putImage_ {false};
    std::vector<uint8_t> uploadRows_;
    cairo_surface_t* windowSurface_ {nullptr};
    // cairo keeps a device per xcb connection, found again by the
    // connection's address; it must be finished before the connection
    // closes, or the next connection at that address meets stale data.
    cairo_device_t* cairoDevice_ {nullptr};

    bool dragging_ {false};
    uint32_t dragButton_ {0};
    xcb_timestamp_t lastPressTime_ {0};
    uint32_t lastPressButton_ {0};
    int lastPressX_ {0};
    int lastPressY_ {0};

    std::function<void(bool)> tickWish_;
    bool tickWished_ {false};
    bool timerNeeded_ {false};
    // Ticks that read events a reply may have queued without the
    // descriptor announcing them.
    int drainTicks_ {1};
    int lingerTicks_ {0};

    X11KeyboardMap keyboard_;
    xcb_atom_t xembedAtom_ {XCB_ATOM_NONE};
    xcb_window_t embedder_ {XCB_NONE};
    bool keysSelected_ {false};
    bool holdsFocus_ {false};
    xcb_window_t previousFocus_ {XCB_NONE};

    // Cleared by the destructor; a dispatch in progress holds a copy and
    // learns that a callback destroyed the frame under it.
    std::shared_ptr<bool> alive_ {std::make_shared<bool>(true)};
};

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
    parent_ = parent;
    putImage_ = serverTakesCairoPixels(connection_, screen_, visual_);

    width_ = clampSide(size.getWidth());
    height_ = clampSide(size.getHeight());

    // The screen's own visual with an explicit colormap and border, so the
    // window can live in a parent of any depth. No background: the back
    // buffer paints every pixel, and the server clearing first would flicker.
    window_ = xcb_generate_id(connection_);
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP;
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, kBaseEventMask,
                               screen_->default_colormap};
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
    const xcb_atom_t info = internAtom(connection_, "_XEMBED_INFO");
    if (info != XCB_ATOM_NONE) {
        const uint32_t data[] = {kXEmbedVersion, kXEmbedMapped};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, info, info, 32, 2, data);
    }
    xembedAtom_ = internAtom(connection_, "_XEMBED");

    gc_ = xcb_generate_id(connection_);
    const uint32_t gcValues[] = {0};
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    xcb_map_window(connection_, window_);

    // The first picture goes in now: some hosts send nothing that would
    // make us paint later, and an Expose is then answered from the buffer.
    dirty_.add(CRect(0, 0, width_, height_));
    paintDirty();
    return backBuffer_ && !xcb_connection_has_error(connection_);
}

X11PlatformFrame::~X11PlatformFrame() {
    *alive_ = false;
    if (holdsFocus_)
        setKeyboardFocus(false);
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

void X11PlatformFrame::invalidRect(const CRect& rect) {
    CRect r(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom));
    r.bound(CRect(0, 0, width_, height_));
    if (r.isEmpty())
        return;
    dirty_.add(r);
    lingerTicks_ = kLingerTicks;
    updateTickWish();
}

void X11PlatformFrame::setTimerNeeded(bool needed) {
    timerNeeded_ = needed;
    updateTickWish();
}

void X11PlatformFrame::afterReply() {
    drainTicks_ = std::max(drainTicks_, 1);
    updateTickWish();
}

void X11PlatformFrame::updateTickWish() {
    const bool wish = wantsTicks();
    if (wish == tickWished_ || !tickWish_)
        return;
    tickWished_ = wish;
    tickWish_(wish);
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
    dirty_.clear();
    dirty_.add(CRect(0, 0, width_, height_));
    updateTickWish();
}

void X11PlatformFrame::processEvents() {
    const std::shared_ptr<bool> alive = alive_;
    dispatchEvents(*alive, true);
    if (!*alive)
        return;
    // Input is answered at once.
    paintDirty();
    updateTickWish();
}

void X11PlatformFrame::tick() {
    const std::shared_ptr<bool> alive = alive_;
    // Replies may have pulled events off the socket that its descriptor
    // will not announce again: they are handled here (the socket itself is
    // the descriptor's business).
    dispatchEvents(*alive, false);
    if (!*alive)
        return;
    callback_.platformOnTimer();
    if (!*alive)
        return;
    paintDirty();
    if (drainTicks_ > 0)
        --drainTicks_;
    if (lingerTicks_ > 0)
        --lingerTicks_;
    updateTickWish();
}

void X11PlatformFrame::dispatchEvents(const bool& alive, bool readSocket) {
    if (!connection_)
        return;
    while (xcb_generic_event_t* event =
               readSocket ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_)) {
        handleEvent(*event);
        std::free(event);
        if (!alive)
            return; // a callback closed the editor
    }
    if (xcb_connection_has_error(connection_)) {
        // The server went away: end what is in progress.
        cancelDrag();
        if (alive && holdsFocus_)
            keyboardFocusLost();
    }
}

void X11PlatformFrame::handleEvent(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        if (expose.window != window_)
            break;
        const CRect area(expose.x, expose.y, expose.x + expose.width, expose.y + expose.height);
        if (backBuffer_)
            upload(area);
        else
            invalidRect(area);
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
    case XCB_KEY_PRESS:
        onKey(reinterpret_cast<const xcb_key_press_event_t&>(event), true);
        break;
    case XCB_KEY_RELEASE:
        onKey(reinterpret_cast<const xcb_key_press_event_t&>(event), false);
        break;
    case XCB_FOCUS_OUT:
        onFocusOut(reinterpret_cast<const xcb_focus_out_event_t&>(event));
        break;
    case XCB_CLIENT_MESSAGE:
        onClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
        break;
    case XCB_MAPPING_NOTIFY:
        keyboard_.invalidate();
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
            dirty_.clear();
            dirty_.add(CRect(0, 0, width_, height_));
        }
        break;
    }
    default:
        // Errors and the rest need no answer.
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

void X11PlatformFrame::onKey(const xcb_key_press_event_t& event, bool press) {
    // Only while the window asked for keys (an embedder may forward keys at
    // any time; outside a text field they are not ours).
    if (!keysSelected_)
        return;
    VstKeyCode key = keyCodeFromKeysym(keyboard_.keysym(connection_, event.detail, event.state), event.state);
    if (!key.virt && !key.character)
        return;
    if (press)
        callback_.platformOnKeyDown(key);
    else
        callback_.platformOnKeyUp(key);
}

void X11PlatformFrame::onClientMessage(const xcb_client_message_event_t& event) {
    if (event.window != window_ || event.type != xembedAtom_ || event.format != 32)
        return;
    const uint32_t message = event.data.data32[1];
    if (message == kXEmbedEmbeddedNotify)
        embedder_ = event.data.data32[3];
    else if (message == kXEmbedFocusOut && holdsFocus_ && embedder_ != XCB_NONE)
        keyboardFocusLost();
}

void X11PlatformFrame::onFocusOut(const xcb_focus_out_event_t& event) {
    // Focus moving between our window and its inferiors, or a keyboard
    // grab coming and going, is not the user going elsewhere.
    if (event.event != window_ || !holdsFocus_ || embedder_ != XCB_NONE)
        return;
    if (event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB ||
        event.detail == XCB_NOTIFY_DETAIL_INFERIOR || event.detail == XCB_NOTIFY_DETAIL_POINTER)
        return;
    keyboardFocusLost();
}

void X11PlatformFrame::keyboardFocusLost() {
    // The focus went elsewhere by itself: nothing to give back.
    holdsFocus_ = false;
    previousFocus_ = XCB_NONE;
    selectKeys(false);
    callback_.platformOnKeyboardFocusLost();
}

void X11PlatformFrame::selectKeys(bool select) {
    if (select == keysSelected_ || connectionBroken())
        return;
    keysSelected_ = select;
    const uint32_t mask[] = {select ? kBaseEventMask | kKeyboardEventMask : kBaseEventMask};
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, mask);
}

void X11PlatformFrame::setKeyboardFocus(bool focus) {
    if (connectionBroken() || focus == holdsFocus_)
        return;
    if (focus) {
        selectKeys(true);
        if (embedder_ != XCB_NONE) {
            xcb_client_message_event_t request {};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = embedder_;
            request.type = xembedAtom_;
            request.data.data32[0] = XCB_CURRENT_TIME;
            request.data.data32[1] = kXEmbedRequestFocus;
            xcb_send_event(connection_, 0, embedder_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
        } else {
            XcbReply<xcb_get_input_focus_reply_t> current(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            previousFocus_ = current && current->focus != window_ ? current->focus : XCB_NONE;
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
        }
        holdsFocus_ = true;
        xcb_flush(connection_);
        afterReply();
        return;
    }
    holdsFocus_ = false;
    selectKeys(false);
    if (embedder_ == XCB_NONE) {
        // Back to the window that had the focus, if we still have it; the
        // parent when that window has gone meanwhile.
        XcbReply<xcb_get_input_focus_reply_t> current(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        if (current && current->focus == window_) {
            xcb_window_t target = previousFocus_ != XCB_NONE ? previousFocus_ : parent_;
            if (xcb_generic_error_t* error = xcb_request_check(
                    connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, target,
                                                             XCB_CURRENT_TIME))) {
                std::free(error);
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, parent_, XCB_CURRENT_TIME);
            }
        }
    }
    previousFocus_ = XCB_NONE;
    xcb_flush(connection_);
    afterReply();
}

bool X11PlatformFrame::isViewable() {
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr));
    afterReply();
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void X11PlatformFrame::cancelDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    callback_.platformOnMouseCancel();
}

bool X11PlatformFrame::ensureBackBuffer() {
    if (backBuffer_ && cairo_image_surface_get_width(backBuffer_) == width_ &&
        cairo_image_surface_get_height(backBuffer_) == height_)
        return true;
    releaseBackBuffer();
    if (connectionBroken())
        return false;
    backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    if (cairo_surface_status(backBuffer_) != CAIRO_STATUS_SUCCESS) {
        releaseBackBuffer();
        return false;
    }
    dirty_.clear();
    dirty_.add(CRect(0, 0, width_, height_));
    return true;
}

void X11PlatformFrame::releaseBackBuffer() {
    if (backBuffer_) {
        cairo_surface_destroy(backBuffer_);
        backBuffer_ = nullptr;
    }
    if (windowSurface_) {
        cairo_surface_finish(windowSurface_);
        cairo_surface_destroy(windowSurface_);
        windowSurface_ = nullptr;
    }
}

void X11PlatformFrame::paintDirty() {
    if (dirty_.isEmpty() || !ensureBackBuffer())
        return;
    std::vector<CRect> rects = dirty_.take();
    cairo_t* cr = cairo_create(backBuffer_);
    for (CRect& r : rects) {
        r.bound(CRect(0, 0, width_, height_));
        if (r.isEmpty())
            continue;
        // Views may leave pixels transparent; start from opaque black so
        // repaints never blend with the previous picture (in memory: cairo
        // takes longer to set up a fill than to do it).
        cairo_surface_flush(backBuffer_);
        unsigned char* pixels = cairo_image_surface_get_data(backBuffer_);
        const int stride = cairo_image_surface_get_stride(backBuffer_);
        const auto left = static_cast<int>(r.left), width = static_cast<int>(r.getWidth());
        for (auto y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride) + left, width,
                        0xFF000000u);
        cairo_surface_mark_dirty_rectangle(backBuffer_, left, static_cast<int>(r.top), width,
                                           static_cast<int>(r.getHeight()));
        cairo_save(cr);
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_clip(cr);
        {
            CairoDrawContext context(cr);
            callback_.platformDrawRect(context, r);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(backBuffer_);
    for (const CRect& r : rects)
        if (!r.isEmpty())
            upload(r);
    if (!connectionBroken())
        xcb_flush(connection_);
}

void X11PlatformFrame::upload(const CRect& area) {
    CRect r = area;
    r.bound(CRect(0, 0, width_, height_));
    if (r.isEmpty() || !backBuffer_ || connectionBroken())
        return;
    if (!putImage_) {
        uploadThroughCairo(r);
        return;
    }
    const int x = static_cast<int>(r.left), y = static_cast<int>(r.top);
    const int width = static_cast<int>(r.getWidth()), height = static_cast<int>(r.getHeight());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Bands of whole rows that fit into one request.
    const size_t maxBytes = static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
    const int bandRows = static_cast<int>(std::max<size_t>(1, maxBytes / rowBytes));
    const unsigned char* pixels = cairo_image_surface_get_data(backBuffer_);
    const int stride = cairo_image_surface_get_stride(backBuffer_);
    for (int top = y; top < y + height; top += bandRows) {
        const int rows = std::min(bandRows, y + height - top);
        uploadRows_.resize(rowBytes * rows);
        for (int row = 0; row < rows; ++row)
            std::memcpy(&uploadRows_[row * rowBytes], pixels + static_cast<size_t>(top + row) * stride + x * 4,
                        rowBytes);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(x), static_cast<int16_t>(top), 0,
                      screen_->root_depth, static_cast<uint32_t>(uploadRows_.size()), uploadRows_.data());
    }
}

void X11PlatformFrame::uploadThroughCairo(const CRect& r) {
    // cairo converts to whatever the server's visual wants.
    if (!windowSurface_) {
        windowSurface_ = cairo_xcb_surface_create(connection_, window_, visual_, width_, height_);
        if (cairo_surface_status(windowSurface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(windowSurface_);
            windowSurface_ = nullptr;
            return;
        }
        if (!cairoDevice_)
            cairoDevice_ = cairo_device_reference(cairo_surface_get_device(windowSurface_));
    }
    cairo_t* cr = cairo_create(windowSurface_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, backBuffer_, 0, 0);
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(windowSurface_);
}

class RunLoopDrivenFrame;

// What the host's run loop holds. A host may keep (and even call) these after
// the frame has unregistered them, so they are counted on their own and
// only forward while the frame still exists.
class RunLoopClient final : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    explicit RunLoopClient(RunLoopDrivenFrame* frame) : frame_(frame) {}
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
    RunLoopDrivenFrame* frame_;
    std::atomic<uint32> refCount_ {1};
};

// The platform frame as the editor gets it: the X11 frame and its driver.
// The editor's calls go straight to the frame.
class DrivenFrame : public IPlatformFrame {
public:
    explicit DrivenFrame(IPlatformFrameCallback& callback) : frame_(std::make_unique<X11PlatformFrame>(callback)) {}

    void invalidRect(const CRect& rect) override { frame_->invalidRect(rect); }
    void setSize(const CRect& size) override { frame_->setSize(size); }
    void setTimerNeeded(bool needed) override { frame_->setTimerNeeded(needed); }
    void setKeyboardFocus(bool focus) override { frame_->setKeyboardFocus(focus); }
    void* getPlatformRepresentation() const override { return frame_->getPlatformRepresentation(); }

protected:
    std::unique_ptr<X11PlatformFrame> frame_;
    // Cleared by the driver's destructor: a callback may close the editor.
    std::shared_ptr<bool> alive_ {std::make_shared<bool>(true)};
};

// Driven by the host's run loop. Destroying it unregisters from the run
// loop first, so that nothing calls into the frame while it goes.
class RunLoopDrivenFrame final : public DrivenFrame {
public:
    RunLoopDrivenFrame(IPlatformFrameCallback& callback, IPtr<Linux::IRunLoop> runLoop)
    : DrivenFrame(callback), runLoop_(std::move(runLoop)) {}

    ~RunLoopDrivenFrame() override {
        *alive_ = false;
        if (client_) {
            if (eventHandlerRegistered_)
                runLoop_->unregisterEventHandler(client_);
            if (timerRegistered_)
                runLoop_->unregisterTimer(client_);
            client_->detach();
            client_->release();
        }
        frame_.reset();
    }

    bool open(xcb_window_t parent, const CRect& size) {
        if (!frame_->open(parent, size))
            return false;
        client_ = new RunLoopClient(this);
        eventHandlerRegistered_ = runLoop_->registerEventHandler(client_, frame_->fileDescriptor()) == kResultTrue;
        if (!eventHandlerRegistered_)
            return false;
        // The frame wants a first tick at once (to read what opening
        // queued), and says from then on.
        frame_->setTickWish([this](bool wish) { wantTicks(wish); });
        return timerRegistered_ && !frame_->connectionBroken();
    }

    void onReadable() {
        const std::shared_ptr<bool> alive = alive_;
        frame_->processEvents();
        // A broken connection's descriptor would stay readable forever.
        if (*alive && frame_->connectionBroken() && eventHandlerRegistered_) {
            eventHandlerRegistered_ = false;
            runLoop_->unregisterEventHandler(client_);
        }
    }
    void onTimer() { frame_->tick(); }

    // The timer runs only while the frame wants ticks.
    bool wantTicks(bool wish) {
        if (wish && !timerRegistered_)
            timerRegistered_ = runLoop_->registerTimer(client_, kPlatformTimerIntervalMs) == kResultTrue;
        else if (!wish && timerRegistered_) {
            timerRegistered_ = false;
            runLoop_->unregisterTimer(client_);
        }
        return timerRegistered_ == wish;
    }

private:
    IPtr<Linux::IRunLoop> runLoop_;
    RunLoopClient* client_ {nullptr};
    bool eventHandlerRegistered_ {false};
    bool timerRegistered_ {false};
};

void PLUGIN_API RunLoopClient::onFDIsSet(Linux::FileDescriptor /*fd*/) {
    if (frame_)
        frame_->onReadable();
}

void PLUGIN_API RunLoopClient::onTimer() {
    if (frame_)
        frame_->onTimer();
}

// The X11 frame driven by the host's idle calls. The views' timers count
// ticks of kPlatformTimerIntervalMs, so ticks keep to that clock whatever
// the host's idle rate: each call runs the ticks that fell due, a few at
// most, and a host that idles rarely gets no burst of catching up.
class IdleDrivenFrame final : public DrivenFrame {
public:
    explicit IdleDrivenFrame(IPlatformFrameCallback& callback) : DrivenFrame(callback) {}
    ~IdleDrivenFrame() override {
        *alive_ = false;
        frame_.reset();
    }

    bool open(xcb_window_t parent, const CRect& size) {
        if (!frame_->open(parent, size))
            return false;
        frame_->setTickWish([this](bool wish) { wantTicks(wish); });
        return !frame_->connectionBroken();
    }

    void idle() override {
        const std::shared_ptr<bool> alive = alive_;
        if (!frame_->connectionBroken())
            frame_->processEvents();
        if (!*alive)
            return;
        const auto interval = std::chrono::milliseconds(kPlatformTimerIntervalMs);
        for (int ticks = 0; ticking_ && ticks < kMaxTicksPerIdle && Clock::now() >= nextTick_; ++ticks) {
            nextTick_ += interval;
            frame_->tick();
            if (!*alive)
                return;
        }
        if (ticking_ && Clock::now() - nextTick_ > interval)
            nextTick_ = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxTicksPerIdle = 4;

    void wantTicks(bool wish) {
        if (wish && !ticking_)
            nextTick_ = Clock::now(); // the first tick at the next idle call
        ticking_ = wish;
    }

    bool ticking_ {false};
    Clock::time_point nextTick_ {};
};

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
    if (!config.parent)
        return nullptr;
    const auto parent = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(config.parent));
    if (config.driver == PlatformFrameDriver::HostIdle) {
        keepModuleLoaded();
        auto frame = std::make_unique<IdleDrivenFrame>(callback);
        if (!frame->open(parent, config.size))
            return nullptr;
        return frame;
    }
    if (!config.plugFrame)
        return nullptr;
    // Without the host's run loop nothing would ever service the window.
    Linux::IRunLoop* runLoop = nullptr;
    if (config.plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
        !runLoop)
        return nullptr;
    keepModuleLoaded();
    auto frame = std::make_unique<RunLoopDrivenFrame>(callback, owned(runLoop));
    if (!frame->open(parent, config.size))
        return nullptr; // the destructor undoes whatever open did
    return frame;
}

} // namespace VSTGUI
