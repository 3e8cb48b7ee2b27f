// The bundle's editor across a module reload, in an executable of its own:
// nothing here may link pango or GLib, or they would stay loaded between
// the two sessions and hide what a host that reloads the module meets.
#include "xvfb_server.h"
#include "../support/waitfor.h"

#include "vst3host/module.h"
#include "vst3host/plug_frame.h"
#include "vst3host/plugin_instance.h"
#include "vst3host/run_loop.h"
#include "vst3host/x11_host_window.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

// Xlib last: its macros (Status, None, Bool) would rename names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace qz::testing {
namespace {

constexpr FIDString kX11 = "X11EmbedWindowID";

// One host session: load the module, open the editor in a window until it
// has painted, close everything and unload the module. True when it went.
bool failed(const char* step) {
    std::fprintf(stderr, "session step failed: %s\n", step);
    return false;
}

bool openEditorOnce(const std::string& displayName) {
    auto module = vst3host::Module::load(QZ_BUNDLE_PATH);
    if (!module)
        return failed("load");
    bool painted = false;
    {
        auto plugin = vst3host::PluginInstance::create(module.value());
        if (!plugin || !plugin.value()->controller())
            return failed("create");
        IPtr<IPlugView> view = owned(plugin.value()->controller()->createView(Vst::ViewType::kEditor));
        ViewRect size;
        if (!view || view->getSize(&size) != kResultTrue)
            return failed("view");
        auto host = vst3host::X11HostWindow::open(size.getWidth(), size.getHeight(), displayName.c_str());
        if (!host)
            return failed("host window");
        vst3host::RunLoop runLoop;
        vst3host::PlugFrame frame(&runLoop);
        view->setFrame(&frame);
        if (view->attached(host.value()->parentHandle(), kX11) != kResultTrue)
            return failed("attached");
        Display* display = host.value()->display();
        const int width = size.getWidth(), height = size.getHeight();
        painted = runLoop.runUntil(
            [&] {
                XImage* image = XGetImage(display, host.value()->window(), width / 2, height / 2, 1, 1, AllPlanes,
                                          ZPixmap);
                const bool white = image && XGetPixel(image, 0, 0) == WhitePixel(display, DefaultScreen(display));
                if (image)
                    XDestroyImage(image);
                return image && !white;
            },
            20000ms); // generous: CI machines are busy
        runLoop.runFor(50ms); // a few timer ticks: text, meters
        if (!painted)
            failed("paint");
        painted = view->removed() == kResultTrue && painted;
        view->setFrame(nullptr);
    }
    return painted;
}

// A host that closes the module and loads it again in the same process
// (GLib types registered by the first load must not trip the second). Runs
// in a child process so that a hang fails the test instead of stalling it.
TEST(EditorX11Module, OpensAgainAfterTheModuleWasClosedAndReloaded) {
    std::string why;
    auto xvfb = XvfbServer::start(why);
    if (!xvfb)
        GTEST_SKIP() << why;
    ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ok = openEditorOnce(xvfb->displayName()) && openEditorOnce(xvfb->displayName());
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    const bool finished = waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000ms);
    if (!finished) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(finished) << "the second session hung";
    ASSERT_TRUE(WIFEXITED(status)) << "the second session died with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a session failed to open and paint the editor";
}


} // namespace
} // namespace qz::testing
