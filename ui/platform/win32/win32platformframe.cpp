// The Windows back end of the platform frame: a child window of the host's
// HWND, served by the host's own message loop. A window timer ticks the
// editor every kPlatformTimerIntervalMs; what it dirtied is invalidated and
// painted at the latest by the next tick.
//
// Painting goes into a DIB section the size of the window (drawn on with
// GDI+) and is copied to the window, so partial repaints never flicker.
#include "../iplatformframe.h"

#include "gdiplusdrawcontext.h"
#include "gdiplusheaders.h"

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

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void onPaint();
    void paintIntoBuffer(const CRect& area);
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
    int width_ {1};
    int height_ {1};

    HDC bufferDC_ {nullptr};
    HBITMAP bufferBitmap_ {nullptr};
    HGDIOBJ previousBitmap_ {nullptr};
    void* bufferBits_ {nullptr};
    std::unique_ptr<Gdiplus::Bitmap> bufferImage_;
    int bufferWidth_ {0};
    int bufferHeight_ {0};
    CRect dirty_;

    bool dragging_ {false};
    uint32_t dragButton_ {0};

    // Cleared by the destructor; a message in progress holds a copy and
    // learns that a callback destroyed the frame under it.
    std::shared_ptr<bool> alive_ {std::make_shared<bool>(true)};
};

const wchar_t* WindowClass::acquire() {
    if (users_ == 0) {
        std::swprintf(name_, 64, L"QZHV2REditorFrame%p", static_cast<void*>(thisModule()));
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
    timerRunning_ = SetTimer(window_, kTimerId, kPlatformTimerIntervalMs, nullptr) != 0;
    if (!timerRunning_)
        return false;
    // The first picture goes in now, before the host turns its loop (and
    // whether or not the host's window is visible yet).
    paintIntoBuffer(wholeWindow());
    if (!bufferImage_)
        return false;
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
    return true;
}

Win32PlatformFrame::~Win32PlatformFrame() {
    *alive_ = false;
    if (window_) {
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
    dirty_.unite(r);
    if (window_) {
        const RECT area {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                         static_cast<LONG>(r.bottom)};
        InvalidateRect(window_, &area, FALSE);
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
    dirty_ = wholeWindow();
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
        paintIntoBuffer(wholeWindow());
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
            dirty_ = wholeWindow();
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
        return result;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32PlatformFrame::onPaint() {
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(window_, &paint);
    if (!dc)
        return;
    CRect area(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
    area.unite(dirty_);
    paintIntoBuffer(area);
    area.bound(wholeWindow());
    if (bufferDC_ && !area.isEmpty())
        BitBlt(dc, static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.getWidth()),
               static_cast<int>(area.getHeight()), bufferDC_, static_cast<int>(area.left),
               static_cast<int>(area.top), SRCCOPY);
    EndPaint(window_, &paint);
}

void Win32PlatformFrame::paintIntoBuffer(const CRect& requested) {
    const bool fresh = bufferImage_ == nullptr || bufferWidth_ != width_ || bufferHeight_ != height_;
    if (!ensureBackBuffer())
        return;
    CRect area = fresh ? wholeWindow() : requested;
    area.unite(dirty_);
    dirty_ = CRect();
    area.bound(wholeWindow());
    if (area.isEmpty())
        return;
    Gdiplus::Graphics graphics(bufferImage_.get());
    const Gdiplus::Rect clip(static_cast<INT>(area.left), static_cast<INT>(area.top),
                             static_cast<INT>(area.getWidth()), static_cast<INT>(area.getHeight()));
    graphics.SetClip(clip);
    // Views may leave pixels transparent; start from opaque black so
    // repaints never blend with the previous picture.
    graphics.Clear(Gdiplus::Color(255, 0, 0, 0));
    GdiplusDrawContext context(graphics);
    callback_.platformDrawRect(context, area);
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
    // What the tick dirtied is painted now rather than whenever the queue
    // runs dry.
    if (*alive && window_ && !dirty_.isEmpty())
        UpdateWindow(window_);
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
