// The Windows back end of the platform frame: a child window of the host's
// HWND, served by the host's own message loop. A window timer ticks the
// editor every kPlatformTimerIntervalMs while it has something to do (a
// repaint pending, views running timers, and half a second after the last
// repaint); what a tick dirtied is painted at once. An idle editor's timer
// is off.
//
// Painting goes into a DIB section the size of the window (drawn on with
// GDI+), one dirty rectangle at a time, and only those rectangles are
// copied to the window, so partial repaints never flicker.
//
// Keys: the window takes the keyboard focus only while a text field is
// open (and gives it back to the window that had it when the field
// closes); its key messages then go to the editor. Otherwise the host
// keeps the focus and hands keys over through IPlugView.
#include "../iplatformframe.h"

#include "gdiplusdrawcontext.h"
#include "gdiplusheaders.h"

#include "../../lib/cdirtyregion.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>

namespace VSTGUI {

namespace {

constexpr int kMaxWindowSide = 16384;
constexpr UINT_PTR kTimerId = 1;

int clampSide(CCoord length) {
    if (!std::isfinite(length))
        return 1;
    return static_cast<int>(std::clamp<CCoord>(std::lround(length), 1, kMaxWindowSide));
}

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

uint32_t modifiersOf(WPARAM keys) {
    uint32_t buttons = 0;
    if (keys & MK_SHIFT)
        buttons |= kShift;
    if (keys & MK_CONTROL)
        buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

uint32_t heldButtonsOf(WPARAM keys) {
    uint32_t buttons = 0;
    if (keys & MK_LBUTTON)
        buttons |= kLButton;
    if (keys & MK_MBUTTON)
        buttons |= kMButton;
    if (keys & MK_RBUTTON)
        buttons |= kRButton;
    return buttons;
}

CPoint pointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

unsigned char keyModifiers() {
    unsigned char modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= MODIFIER_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= MODIFIER_COMMAND;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= MODIFIER_ALTERNATE;
    return modifiers;
}

// The keys that type nothing; the others arrive as WM_CHAR.
unsigned char virtualKeyOf(WPARAM key) {
    switch (key) {
    case VK_BACK: return VKEY_BACK;
    case VK_TAB: return VKEY_TAB;
    case VK_CLEAR: return VKEY_CLEAR;
    case VK_RETURN: return VKEY_RETURN;
    case VK_PAUSE: return VKEY_PAUSE;
    case VK_ESCAPE: return VKEY_ESCAPE;
    case VK_SPACE: return VKEY_SPACE;
    case VK_PRIOR: return VKEY_PAGEUP;
    case VK_NEXT: return VKEY_PAGEDOWN;
    case VK_END: return VKEY_END;
    case VK_HOME: return VKEY_HOME;
    case VK_LEFT: return VKEY_LEFT;
    case VK_UP: return VKEY_UP;
    case VK_RIGHT: return VKEY_RIGHT;
    case VK_DOWN: return VKEY_DOWN;
    case VK_SELECT: return VKEY_SELECT;
    case VK_PRINT: return VKEY_PRINT;
    case VK_SNAPSHOT: return VKEY_SNAPSHOT;
    case VK_INSERT: return VKEY_INSERT;
    case VK_DELETE: return VKEY_DELETE;
    case VK_HELP: return VKEY_HELP;
    default: return 0;
    }
}

class Win32PlatformFrame;

// The window class is ours while any frame exists; it is named after this
// module's address so that two copies of the module never share a class.
class WindowClass {
public:
    static const wchar_t* acquire();
    static void release();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static inline int users_ = 0;
    static inline wchar_t name_[64] = {};
};

class Win32PlatformFrame final : public IPlatformFrame {
public:
    Win32PlatformFrame(IPlatformFrameCallback& callback, std::shared_ptr<GdiplusSession> session)
    : callback_(callback), session_(std::move(session)) {}
    ~Win32PlatformFrame() override;

    bool open(HWND parent, const CRect& size);

    void invalidRect(const CRect& rect) override;
    void setSize(const CRect& size) override;
    void setTimerNeeded(bool needed) override;
    void setKeyboardFocus(bool focus) override;
    void* getPlatformRepresentation() const override { return window_; }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // After the last repaint the timer runs on this many ticks (about half a
    // second): a steady rhythm while meters move, nothing once they rest.
    static constexpr int kLingerTicks = 30;

private:
    void onPaint();
    void paintIntoBuffer(std::vector<CRect> areas);
    void updateTimer();
    bool onKeyDown(WPARAM key);
    bool onKeyUp(WPARAM key);
    bool onChar(WPARAM unit);
    void onButtonDown(uint32_t button, WPARAM wParam, LPARAM lParam, bool doubleClick);
    void onButtonUp(uint32_t button, WPARAM wParam, LPARAM lParam);
    void onMouseMove(WPARAM wParam, LPARAM lParam);
    bool onWheel(WPARAM wParam, LPARAM lParam);
    void onTimer();
    void cancelDrag();
    bool ensureBackBuffer();
    void releaseBackBuffer();
    CRect wholeWindow() const { return CRect(0, 0, width_, height_); }

    IPlatformFrameCallback& callback_;
    std::shared_ptr<GdiplusSession> session_;
    bool classAcquired_ {false};
    HWND window_ {nullptr};
    bool timerRunning_ {false};
    bool timerNeeded_ {false};
    int lingerTicks_ {0};
    int width_ {1};
    int height_ {1};

    HDC bufferDC_ {nullptr};
    HBITMAP bufferBitmap_ {nullptr};
    HGDIOBJ previousBitmap_ {nullptr};
    void* bufferBits_ {nullptr};
    std::unique_ptr<Gdiplus::Bitmap> bufferImage_;
    int bufferWidth_ {0};
    int bufferHeight_ {0};
    CDirtyRegion dirty_;

    bool holdsFocus_ {false};
    bool givingFocusBack_ {false};
    HWND previousFocus_ {nullptr};
    wchar_t highSurrogate_ {0};

    bool dragging_ {false};
    uint32_t dragButton_ {0};

    // Cleared by the destructor; a message in progress holds a copy and
    // learns that a callback destroyed the frame under it.
    std::shared_ptr<bool> alive_ {std::make_shared<bool>(true)};
};

const wchar_t* WindowClass::acquire() {
    if (users_ == 0) {
        std::swprintf(name_, 64, L"QZEditorFrame%p", static_cast<void*>(thisModule()));
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = thisModule();
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = name_;
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
    }
    ++users_;
    return name_;
}

void WindowClass::release() {
    if (users_ > 0 && --users_ == 0)
        UnregisterClassW(name_, thisModule());
}

LRESULT CALLBACK WindowClass::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* frame = reinterpret_cast<Win32PlatformFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!frame)
        return DefWindowProcW(window, message, wParam, lParam);
    return frame->handleMessage(window, message, wParam, lParam);
}

bool Win32PlatformFrame::open(HWND parent, const CRect& size) {
    if (!IsWindow(parent))
        return false;
    const wchar_t* className = WindowClass::acquire();
    if (!className)
        return false;
    classAcquired_ = true;
    width_ = clampSide(size.getWidth());
    height_ = clampSide(size.getHeight());
    window_ = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                              width_, height_, parent, nullptr, thisModule(), this);
    if (!window_)
        return false;
    // The first picture goes in now, before the host turns its loop (and
    // whether or not the host's window is visible yet).
    paintIntoBuffer({wholeWindow()});
    if (!bufferImage_)
        return false;
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
    return true;
}

Win32PlatformFrame::~Win32PlatformFrame() {
    *alive_ = false;
    if (window_) {
        if (holdsFocus_)
            setKeyboardFocus(false);
        dragging_ = false;
        if (GetCapture() == window_)
            ReleaseCapture();
        if (timerRunning_)
            KillTimer(window_, kTimerId);
        // No message reaches this object any more.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    releaseBackBuffer();
    if (classAcquired_)
        WindowClass::release();
}

void Win32PlatformFrame::invalidRect(const CRect& rect) {
    CRect r(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom));
    r.bound(wholeWindow());
    if (r.isEmpty())
        return;
    dirty_.add(r);
    lingerTicks_ = kLingerTicks;
    if (window_) {
        const RECT area {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                         static_cast<LONG>(r.bottom)};
        InvalidateRect(window_, &area, FALSE);
    }
    updateTimer();
}

void Win32PlatformFrame::setTimerNeeded(bool needed) {
    timerNeeded_ = needed;
    updateTimer();
}

void Win32PlatformFrame::updateTimer() {
    if (!window_)
        return;
    const bool wanted = timerNeeded_ || lingerTicks_ > 0 || !dirty_.isEmpty();
    if (wanted && !timerRunning_)
        timerRunning_ = SetTimer(window_, kTimerId, kPlatformTimerIntervalMs, nullptr) != 0;
    else if (!wanted && timerRunning_) {
        KillTimer(window_, kTimerId);
        timerRunning_ = false;
    }
}

void Win32PlatformFrame::setSize(const CRect& size) {
    const int width = clampSide(size.getWidth());
    const int height = clampSide(size.getHeight());
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    releaseBackBuffer();
    dirty_.clear();
    dirty_.add(wholeWindow());
    if (window_) {
        SetWindowPos(window_, nullptr, 0, 0, width_, height_, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        InvalidateRect(window_, nullptr, FALSE);
    }
}

LRESULT Win32PlatformFrame::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window_)
        window_ = window; // messages sent from within CreateWindowExW
    switch (message) {
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_PRINTCLIENT: {
        // PrintWindow and friends: the whole picture, from the buffer.
        paintIntoBuffer({wholeWindow()});
        if (bufferDC_)
            BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, width_, height_, bufferDC_, 0, 0, SRCCOPY);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the buffer covers every pixel
    case WM_TIMER:
        if (wParam == kTimerId) {
            onTimer();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        onButtonDown(kLButton, wParam, lParam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        onButtonDown(kMButton, wParam, lParam, message == WM_MBUTTONDBLCLK);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        onButtonDown(kRButton, wParam, lParam, message == WM_RBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        onButtonUp(kLButton, wParam, lParam);
        return 0;
    case WM_MBUTTONUP:
        onButtonUp(kMButton, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
        onButtonUp(kRButton, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        if (onWheel(wParam, lParam))
            return 0;
        break; // DefWindowProc hands it on to the host's window
    case WM_KEYDOWN:
        if (onKeyDown(wParam))
            return 0;
        break;
    case WM_KEYUP:
        if (onKeyUp(wParam))
            return 0;
        break;
    case WM_CHAR:
        if (onChar(wParam))
            return 0;
        break;
    case WM_GETDLGCODE:
        // In a dialog host, the open text field wants Enter, Escape and Tab.
        if (holdsFocus_)
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        break;
    case WM_KILLFOCUS:
        if (holdsFocus_ && !givingFocusBack_) {
            // The user went elsewhere: nothing to give back.
            holdsFocus_ = false;
            previousFocus_ = nullptr;
            const std::shared_ptr<bool> alive = alive_;
            callback_.platformOnKeyboardFocusLost();
            if (!*alive)
                return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse in the middle of a drag.
        if (dragging_ && reinterpret_cast<HWND>(lParam) != window_)
            cancelDrag();
        return 0;
    case WM_CANCELMODE:
        if (dragging_) {
            cancelDrag();
            if (GetCapture() == window_)
                ReleaseCapture();
        }
        break;
    case WM_SIZE: {
        // A host that resizes the window itself: follow it.
        const int width = std::max(1, static_cast<int>(LOWORD(lParam)));
        const int height = std::max(1, static_cast<int>(HIWORD(lParam)));
        if (width != width_ || height != height_) {
            width_ = width;
            height_ = height;
            releaseBackBuffer();
            dirty_.clear();
            dirty_.add(wholeWindow());
            InvalidateRect(window_, nullptr, FALSE);
        }
        return 0;
    }
    case WM_NCDESTROY: {
        // The host destroyed its window (and so ours) before removing the
        // editor: nothing is left to undo.
        const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        timerRunning_ = false;
        dragging_ = false;
        holdsFocus_ = false;
        return result;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32PlatformFrame::onPaint() {
    // The parts of the window to show: what the system asks for (an
    // uncovered area, or what we invalidated), rectangle by rectangle.
    std::vector<CRect> shown;
    if (HRGN region = CreateRectRgn(0, 0, 0, 0)) {
        if (GetUpdateRgn(window_, region, FALSE) > NULLREGION) {
            const DWORD size = GetRegionData(region, 0, nullptr);
            std::vector<char> data(size);
            auto* header = reinterpret_cast<RGNDATA*>(data.data());
            if (size && GetRegionData(region, size, header) == size) {
                const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
                for (DWORD i = 0; i < header->rdh.nCount; ++i)
                    shown.emplace_back(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
            }
        }
        DeleteObject(region);
    }
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(window_, &paint);
    if (!dc)
        return;
    if (shown.empty())
        shown.emplace_back(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
    // What changed is drawn into the buffer; the rest of it is current.
    paintIntoBuffer(dirty_.take());
    for (CRect area : shown) {
        area.bound(wholeWindow());
        if (bufferDC_ && !area.isEmpty())
            BitBlt(dc, static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.getWidth()),
                   static_cast<int>(area.getHeight()), bufferDC_, static_cast<int>(area.left),
                   static_cast<int>(area.top), SRCCOPY);
    }
    EndPaint(window_, &paint);
}

void Win32PlatformFrame::paintIntoBuffer(std::vector<CRect> areas) {
    const bool fresh = bufferImage_ == nullptr || bufferWidth_ != width_ || bufferHeight_ != height_;
    if (!ensureBackBuffer())
        return;
    if (fresh)
        areas.assign(1, wholeWindow());
    for (const CRect& more : dirty_.take())
        areas.push_back(more);
    if (areas.empty())
        return;
    Gdiplus::Graphics graphics(bufferImage_.get());
    const GdiplusPixels pixels {static_cast<uint8_t*>(bufferBits_), width_ * 4, width_, height_};
    for (CRect area : areas) {
        area.bound(wholeWindow());
        if (area.isEmpty())
            continue;
        const auto left = static_cast<int>(area.left), top = static_cast<int>(area.top);
        const auto width = static_cast<int>(area.getWidth()), height = static_cast<int>(area.getHeight());
        graphics.SetClip(Gdiplus::Rect(left, top, width, height));
        // Views may leave pixels transparent; start from opaque black so
        // repaints never blend with the previous picture (in memory: GDI+
        // takes long for a fill under Wine).
        for (int y = top; y < top + height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(pixels.bits + static_cast<ptrdiff_t>(y) * pixels.stride) + left,
                        width, 0xFF000000u);
        // The context copies cached pictures straight into the section.
        GdiplusDrawContext context(graphics, pixels, area);
        callback_.platformDrawRect(context, area);
        graphics.ResetTransform();
    }
    graphics.Flush(Gdiplus::FlushIntentionSync);
}

bool Win32PlatformFrame::ensureBackBuffer() {
    if (bufferImage_ && bufferWidth_ == width_ && bufferHeight_ == height_)
        return true;
    releaseBackBuffer();
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_; // top-down rows, as GDI+ keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bufferDC_ = CreateCompatibleDC(nullptr);
    if (!bufferDC_)
        return false;
    bufferBitmap_ = CreateDIBSection(bufferDC_, &info, DIB_RGB_COLORS, &bufferBits_, nullptr, 0);
    if (!bufferBitmap_ || !bufferBits_) {
        releaseBackBuffer();
        return false;
    }
    previousBitmap_ = SelectObject(bufferDC_, bufferBitmap_);
    // GDI+ draws straight into the section's pixels.
    bufferImage_ = std::make_unique<Gdiplus::Bitmap>(width_, height_, width_ * 4, PixelFormat32bppPARGB,
                                                     static_cast<BYTE*>(bufferBits_));
    if (bufferImage_->GetLastStatus() != Gdiplus::Ok) {
        releaseBackBuffer();
        return false;
    }
    bufferWidth_ = width_;
    bufferHeight_ = height_;
    return true;
}

void Win32PlatformFrame::releaseBackBuffer() {
    bufferImage_.reset();
    if (bufferDC_ && previousBitmap_)
        SelectObject(bufferDC_, previousBitmap_);
    previousBitmap_ = nullptr;
    if (bufferBitmap_)
        DeleteObject(bufferBitmap_);
    bufferBitmap_ = nullptr;
    bufferBits_ = nullptr;
    if (bufferDC_)
        DeleteDC(bufferDC_);
    bufferDC_ = nullptr;
    bufferWidth_ = bufferHeight_ = 0;
}

void Win32PlatformFrame::onTimer() {
    const std::shared_ptr<bool> alive = alive_;
    callback_.platformOnTimer();
    if (!*alive || !window_)
        return;
    // What the tick dirtied is painted now rather than whenever the queue
    // runs dry.
    if (!dirty_.isEmpty())
        UpdateWindow(window_);
    if (!*alive)
        return;
    if (lingerTicks_ > 0)
        --lingerTicks_;
    updateTimer();
}

void Win32PlatformFrame::setKeyboardFocus(bool focus) {
    if (!window_ || focus == holdsFocus_)
        return;
    if (focus) {
        holdsFocus_ = true;
        const HWND previous = SetFocus(window_);
        previousFocus_ = previous != window_ ? previous : nullptr;
        return;
    }
    holdsFocus_ = false;
    if (GetFocus() == window_) {
        // Back to the window that had the focus; the host's window when that
        // one has gone meanwhile.
        givingFocusBack_ = true;
        SetFocus(previousFocus_ && IsWindow(previousFocus_) ? previousFocus_ : GetParent(window_));
        givingFocusBack_ = false;
    }
    previousFocus_ = nullptr;
}

bool Win32PlatformFrame::onKeyDown(WPARAM key) {
    if (!holdsFocus_)
        return false;
    VstKeyCode code;
    code.virt = virtualKeyOf(key);
    if (!code.virt) {
        // Ctrl with a letter types nothing (WM_CHAR brings a control
        // character): the letter goes as a shortcut.
        if (GetKeyState(VK_CONTROL) < 0 && key >= 'A' && key <= 'Z') {
            code.character = static_cast<int32_t>(key - 'A' + 'a');
            code.modifier = keyModifiers();
            return callback_.platformOnKeyDown(code);
        }
        return false; // a character: WM_CHAR brings it
    }
    if (code.virt == VKEY_SPACE)
        code.character = ' ';
    code.modifier = keyModifiers();
    return callback_.platformOnKeyDown(code);
}

bool Win32PlatformFrame::onKeyUp(WPARAM key) {
    if (!holdsFocus_)
        return false;
    VstKeyCode code;
    code.virt = virtualKeyOf(key);
    if (!code.virt)
        return false;
    if (code.virt == VKEY_SPACE)
        code.character = ' ';
    code.modifier = keyModifiers();
    return callback_.platformOnKeyUp(code);
}

bool Win32PlatformFrame::onChar(WPARAM unit) {
    if (!holdsFocus_)
        return false;
    const auto c = static_cast<wchar_t>(unit);
    // Control characters and space came as WM_KEYDOWN already.
    if (c <= 0x20 || c == 0x7F)
        return c == ' ' || c < 0x20;
    if (c >= 0xD800 && c <= 0xDBFF) {
        highSurrogate_ = c;
        return true;
    }
    VstKeyCode code;
    code.modifier = keyModifiers();
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (!highSurrogate_)
            return true;
        code.character = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
        highSurrogate_ = 0;
    } else {
        code.character = c;
    }
    // Ctrl with a letter arrives as a control character (handled above);
    // what is left here types text.
    code.modifier &= static_cast<unsigned char>(~MODIFIER_COMMAND);
    return callback_.platformOnKeyDown(code);
}

void Win32PlatformFrame::onButtonDown(uint32_t button, WPARAM wParam, LPARAM lParam, bool doubleClick) {
    if (dragging_)
        return; // a second button while one is held
    uint32_t state = button | modifiersOf(wParam);
    if (doubleClick)
        state |= kDoubleClick;
    const std::shared_ptr<bool> alive = alive_;
    const CMouseEventResult result = callback_.platformOnMouseDown(pointOf(lParam), CButtonState(state));
    if (!*alive || result != kMouseEventHandled)
        return;
    dragging_ = true;
    dragButton_ = button;
    // Moves and the release keep coming when the pointer leaves the window.
    SetCapture(window_);
}

void Win32PlatformFrame::onButtonUp(uint32_t button, WPARAM wParam, LPARAM lParam) {
    if (!dragging_ || button != dragButton_)
        return;
    dragging_ = false;
    if (GetCapture() == window_)
        ReleaseCapture();
    callback_.platformOnMouseUp(pointOf(lParam), CButtonState(button | modifiersOf(wParam)));
}

void Win32PlatformFrame::onMouseMove(WPARAM wParam, LPARAM lParam) {
    const uint32_t held = heldButtonsOf(wParam);
    if (dragging_ && !(held & dragButton_)) {
        cancelDrag(); // its release went elsewhere
        if (window_ && GetCapture() == window_)
            ReleaseCapture();
        return;
    }
    callback_.platformOnMouseMoved(pointOf(lParam), CButtonState(held | modifiersOf(wParam)));
}

bool Win32PlatformFrame::onWheel(WPARAM wParam, LPARAM lParam) {
    // Wheel positions come in screen coordinates.
    POINT where {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window_, &where);
    const float distance = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
    return callback_.platformOnMouseWheel(CPoint(where.x, where.y), distance,
                                          CButtonState(modifiersOf(GET_KEYSTATE_WPARAM(wParam))));
}

void Win32PlatformFrame::cancelDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    callback_.platformOnMouseCancel();
}

} // namespace

std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback& callback,
                                                    const PlatformFrameConfig& config) {
    if (!config.plugFrame || !config.parent)
        return nullptr;
    auto session = GdiplusSession::acquire();
    if (!session)
        return nullptr;
    auto frame = std::make_unique<Win32PlatformFrame>(callback, std::move(session));
    if (!frame->open(static_cast<HWND>(config.parent), config.size))
        return nullptr; // the destructor undoes whatever open did
    return frame;
}

} // namespace VSTGUI
