/*
 * Starts a private Xvfb child process and learns which display it chose through a pipe. start
 * checks PATH for the executable, forks, and the child sends its standard streams to /dev/null and
 * execs Xvfb with -displayfd naming the pipe's write end. The parent reads that end byte by byte
 * until a newline, then builds ":N". The server object owns the child from right after the fork,
 * so any later failure path and the normal teardown both go through the destructor, which sends
 * SIGTERM and reaps the process.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace qz::testing {

namespace {

// Tries each PATH directory joined with the name and asks access() for execute permission, falling
// back to "/usr/bin:/bin" when PATH is unset.
bool findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets the segment after the last colon be tried. For "a:b" (size 3) it tries "a" (0
    // to 1), then "b" (2 to 3), then start becomes 4 and the loop stops.
    while (start <= dirs.size()) {
        // When no colon remains, find returns npos, and min clamps it to the end of the string.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(std::string& why) {
    if (!findInPath("Xvfb")) {
        why = "Xvfb is not installed (package xvfb)";
        return nullptr;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        why = "pipe failed";
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        why = "fork failed";
        return nullptr;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // If /dev/null cannot be opened, the child keeps the parent's streams and still execs.
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        // The write end's descriptor number is passed as text. pipe() does not set close-on-exec,
        // so Xvfb inherits that descriptor.
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Created before the wait so that returning nullptr below destroys it, and the destructor
    // kills the child.
    std::unique_ptr<XvfbServer> server(new XvfbServer);
    server->pid_ = pid;

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    // The parent closed its write end above, so read returns 0 (EOF) once Xvfb exits without
    // writing, instead of blocking.
    pollfd readable {fds[0], POLLIN, 0};
    while (number.empty() || number.back() != '\n') {
        // Each byte may take up to 20 seconds. An interrupted poll is retried, and a timeout, poll
        // error, EOF or read error ends the wait.
        const int ready = ::poll(&readable, 1, 20000);
        if (ready < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (ready <= 0 || ::read(fds[0], &c, 1) != 1)
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        why = "Xvfb did not report a display";
        return nullptr; // the destructor stops it
    }
    // "99\n" becomes the name ":99".
    number.pop_back();
    server->displayName_ = ":" + number;
    return server;
}

XvfbServer::~XvfbServer() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Retried on EINTR so the child is reaped and does not linger as a zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace qz::testing
