// The Windows session: our top-level window, this thread's message loop
// (as a host's), our plug frame. The editor paints from its window's
// messages, so the time each of them takes to dispatch is what the host
// loses to it.
#include "editorsession.h"

#include "vst3host/plug_frame.h"
#include "vst3host/win32_host_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

using namespace Steinberg;

namespace qz::bench {

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

namespace {

class Win32Session final : public EditorSession {
public:
    bool open(const std::string& bundle, double scale, std::string& why) {
        if (!createEditor(bundle, scale, why))
            return false;
        auto window = vst3host::Win32HostWindow::open(size_.getWidth(), size_.getHeight());
        if (!window) {
            why = window.error();
            return false;
        }
        host_ = std::move(window.value());
        frame_.setResizeWindow([this](int w, int h) { return host_->resize(w, h); });
        if (!attachEditor(frame_, host_->parentHandle(), "HWND", why))
            return false;
        editorWindow_ = static_cast<HWND>(host_->child());
        return true;
    }

    ~Win32Session() override {
        closeEditor();
        host_.reset();
    }

    void pump(Clock::time_point until) override {
        const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()),
                                   std::chrono::milliseconds(0));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            const bool editor = message.hwnd && message.hwnd == editorWindow_;
            const auto start = Clock::now();
            DispatchMessageW(&message);
            if (editor)
                calls_.push_back({start, Clock::now() - start, message.message == WM_TIMER});
        }
    }

    std::vector<Call> takeCalls() override {
        std::vector<Call> taken;
        taken.swap(calls_);
        return taken;
    }

    // Wine's X server is another process of the Linux side, out of reach.
    double serverCpuSeconds() override { return -1; }

private:
    std::unique_ptr<vst3host::Win32HostWindow> host_;
    vst3host::PlugFrame frame_;
    HWND editorWindow_ = nullptr;
    std::vector<Call> calls_;
};

} // namespace

std::unique_ptr<EditorSession> EditorSession::open(const std::string& bundle, double scale, std::string& why) {
    auto session = std::make_unique<Win32Session>();
    if (!session->open(bundle, scale, why))
        return nullptr;
    return session;
}

} // namespace qz::bench
