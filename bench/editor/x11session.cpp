// The Linux session: our X11 host window on a private Xvfb, our run loop
// behind a timing wrapper, our plug frame.
#include "editorsession.h"
#include "timing_run_loop.h"
#include "xvfb_server.h"

#include "vst3host/plug_frame.h"
#include "vst3host/run_loop.h"
#include "vst3host/x11_host_window.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Steinberg;

namespace qz::bench {

// User plus system time of every thread in this process, so the plug-in's own threads count too.
double processCpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

namespace {

// utime + stime of another process, from /proc (negative when unreadable).
double otherCpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may hold spaces or parentheses itself, so parsing
    // starts after the last ')'; an unreadable file has none and gives -1.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips ") ": for "1234 (Xvfb) S 1 ..." the stream starts at "S", field 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime 14, stime 15.
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14)
            utime = std::stod(field);
        if (index == 15)
            stime = std::stod(field);
    }
    // Clock ticks to seconds: 250 ticks at 100 per second make 2.5 s.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class X11Session final : public EditorSession {
public:
    // Xvfb comes first and DISPLAY points at it before the bundle loads, so code in the plug-in
    // that opens its own display connection reaches the private server.
    bool open(const std::string& bundle, double scale, std::string& why) {
        xvfb_ = testing::XvfbServer::start(why);
        if (!xvfb_)
            return false;
        ::setenv("DISPLAY", xvfb_->displayName().c_str(), 1);
        if (!createEditor(bundle, scale, why))
            return false;
        // The window gets the editor's size as createEditor read it, after the scale was set.
        auto window = vst3host::X11HostWindow::open(size_.getWidth(), size_.getHeight(), xvfb_->displayName().c_str());
        if (!window) {
            why = window.error();
            return false;
        }
        host_ = std::move(window.value());
        frame_.setResizeWindow([this](int w, int h) { return host_->resize(w, h); });
        return attachEditor(frame_, host_->parentHandle(), "X11EmbedWindowID", why);
    }

    ~X11Session() override {
        closeEditor();
        host_.reset();
    }

    // Rounded up to whole milliseconds, so a wait of 0.3 ms becomes 1 ms instead of 0 and a spin;
    // a deadline already past gives 0.
    void pump(Clock::time_point until) override {
        loop_.runOnce(std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()),
                               std::chrono::milliseconds(0)));
    }

    // Same three fields, copied from the timing loop's own Call type into the session's.
    std::vector<Call> takeCalls() override {
        std::vector<Call> calls;
        for (const auto& c : timing_.takeCalls())
            calls.push_back({c.start, c.length, c.timer});
        return calls;
    }

    // xvfb_ is set whenever open got past its first step, which every session that open returns
    // has done.
    double serverCpuSeconds() override { return otherCpuSeconds(xvfb_->pid()); }

private:
    std::unique_ptr<testing::XvfbServer> xvfb_;
    std::unique_ptr<vst3host::X11HostWindow> host_;
    vst3host::RunLoop loop_;
    // Declared after loop_ and before frame_: built in that order and destroyed in reverse, so the
    // timing loop's destructor still has the inner loop to unregister from.
    TimingRunLoop timing_ {loop_};
    // The frame is handed the timing loop rather than loop_ itself.
    vst3host::PlugFrame frame_ {&timing_};
};

} // namespace

// Null on any failure; the half-opened session's destructor then closes whatever open had set up.
std::unique_ptr<EditorSession> EditorSession::open(const std::string& bundle, double scale, std::string& why) {
    auto session = std::make_unique<X11Session>();
    if (!session->open(bundle, scale, why))
        return nullptr;
    return session;
}

} // namespace qz::bench
