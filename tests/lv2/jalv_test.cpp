// Debian's jalv runs the LV2 bundle with its UI, as a user would: on a
// private Xvfb and a private JACK server with the dummy back end (no sound
// card), fed a sine by JACK's example client. The UI must appear inside
// jalv's window and be painted, and a drag in it (XTest) must reach the
// plug-in: Output Gain pulled down to -20 dB lowers the output meter that
// the plug-in reports, while the input meter stays.
#include "../editor_x11/xvfb_server.h"
#include "../support/waitfor.h"

#include "lv2/lv2uris.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (Status, None, Bool) would rename names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace std::chrono_literals;
using qz::testing::waitFor;

namespace {

// jalv, JACK and the X server are other processes: a slower poll than the
// default, and commands like jack_connect not started a hundred times a second.
constexpr std::chrono::milliseconds kPoll = 20ms;

bool inPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A program of ours for the length of a test: started with its output in a
// file, stopped (TERM, then KILL) by the destructor.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& output) {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int run(const std::string& command) { return std::system(command.c_str()); }

// The deepest window of that size below top: the UI's own, inside jalv's
// embedding widgets of the same size.
Window findWindow(Display* display, Window top, int width, int height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], width, height);
    if (children)
        XFree(children);
    if (found)
        return found;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, top, &attributes) && attributes.width == width && attributes.height == height &&
        attributes.map_state == IsViewable)
        return top;
    return 0;
}

// jalv's windows come and go while it embeds the UI: a request about one
// that is not viewable at that moment fails, and is asked again, instead
// of Xlib ending the test.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

class JalvTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"jalv.gtk3", "jackd", "jack_simple_client", "jack_connect", "jack_wait", "stdbuf"})
            if (!inPath(program))
                GTEST_SKIP() << program << " is not installed (bash scripts/setup.sh installs jalv and jackd2)";
        std::string why;
        xvfb = qz::testing::XvfbServer::start(why);
        if (!xvfb)
            GTEST_SKIP() << why;
        char folder[] = "/tmp/qz-jalv.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        work = folder;
        // Everything below talks to our own server and display only.
        server = "qz-jalv-" + std::to_string(::getpid());
        ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv("DISPLAY", xvfb->displayName().c_str(), 1);
        ::setenv("LV2_PATH", QZ_LV2_PATH, 1);
        display = XOpenDisplay(xvfb->displayName().c_str());
        ASSERT_NE(display, nullptr);
        previousHandler = XSetErrorHandler(ignoreXErrors);
    }

    void TearDown() override {
        sine.reset();
        jalv.reset();
        jackd.reset();
        if (display) {
            XCloseDisplay(display);
            XSetErrorHandler(previousHandler);
        }
        if (!work.empty() && !HasFailure())
            run("rm -rf '" + work + "'");
        else if (!work.empty())
            std::printf("jalv's and jackd's output is in %s\n", work.c_str());
    }

    // The newest value jalv printed for a port symbol, or -1.
    double latest(const std::string& symbol) const {
        const std::string text = readFile(work + "/jalv.log");
        const std::regex line("(^|\n)" + symbol + " = ([-0-9.]+)");
        double value = -1;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            value = std::stod((*it)[2]);
        return value;
    }

    std::unique_ptr<qz::testing::XvfbServer> xvfb;
    std::string work, server;
    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
    std::unique_ptr<Child> jackd, jalv, sine;
};

TEST_F(JalvTest, TheUiAppearsIsPaintedAndADragReachesThePlugin) {
    // The dummy back end runs in real time without a sound card.
    jackd = std::make_unique<Child>(std::vector<std::string> {"jackd", "-r", "-n", server, "-d", "dummy", "-r",
                                                              "48000", "-p", "512"},
                                    work + "/jackd.log");
    ASSERT_EQ(run("jack_wait -w -t 20 >/dev/null 2>&1"), 0) << readFile(work + "/jackd.log");

    // Line-buffered, so each printed control arrives as it is printed.
    jalv = std::make_unique<Child>(std::vector<std::string> {"stdbuf", "-oL", "jalv.gtk3", "--print-controls",
                                                             "--jack-name", "qzjalv", qz::lv2::kPluginUri},
                                   work + "/jalv.log");
    Window ui = 0;
    ASSERT_TRUE(waitFor([&] { return (ui = findWindow(display, DefaultRootWindow(display), 772, 500)) != 0; }, 30s, kPoll))
        << "no UI window appeared\n"
        << readFile(work + "/jalv.log");
    ASSERT_TRUE(readFile(work + "/jalv.log").find(std::string("UI:           ") + qz::lv2::kUiUri) !=
                std::string::npos)
        << "jalv did not pick our UI\n"
        << readFile(work + "/jalv.log");

    // Painted: the editor's picture, not one flat colour.
    const auto colours = [&] {
        std::set<unsigned long> seen;
        if (XImage* image = XGetImage(display, ui, 0, 0, 772, 500, AllPlanes, ZPixmap)) {
            for (int y = 0; y < 500; y += 2)
                for (int x = 0; x < 772; x += 2)
                    seen.insert(XGetPixel(image, x, y));
            XDestroyImage(image);
        }
        return seen.size();
    };
    EXPECT_TRUE(waitFor(
        [&] {
            if (colours() > 50)
                return true;
            if (Window again = findWindow(display, DefaultRootWindow(display), 772, 500))
                ui = again;
            return false;
        },
        10s, kPoll))
        << "the UI is not painted";

    // A sine into the plug-in.
    sine = std::make_unique<Child>(std::vector<std::string> {"jack_simple_client"}, work + "/sine.log");
    ASSERT_TRUE(waitFor([&] { return run("jack_connect jack_simple_client:output1 qzjalv:in_left 2>/dev/null") == 0; },
                        10s, kPoll));
    ASSERT_EQ(run("jack_connect jack_simple_client:output2 qzjalv:in_right"), 0);
    ASSERT_TRUE(waitFor([&] { return latest("vu_in") > 0.5 && latest("vu_out") > 0.5; }, 10s, kPoll))
        << "the plug-in's meters do not show the sine\n"
        << readFile(work + "/jalv.log");
    std::this_thread::sleep_for(1s); // the meters settle
    const double vuIn = latest("vu_in");
    const double vuOut = latest("vu_out");

    // Output Gain's slider (in the description at 516,86, 40x184): from its
    // handle at 0 dB down past the end of its track.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, ui, DefaultRootWindow(display), 536, 178, &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    for (int step = 1; step <= 12; ++step) {
        std::this_thread::sleep_for(40ms);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y + step * 10, CurrentTime);
        XSync(display, False);
    }
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);

    // -20 dB is a third of the meter's 60 dB scale.
    EXPECT_TRUE(waitFor([&] { return latest("vu_out") < vuOut - 0.25; }, 10s, kPoll))
        << "the output meter stayed at " << latest("vu_out") << " (was " << vuOut << ")\n";
    EXPECT_NEAR(latest("vu_in"), vuIn, 0.05) << "the input changed";
    EXPECT_TRUE(jalv->running()) << "jalv ended\n" << readFile(work + "/jalv.log");
}

} // namespace
