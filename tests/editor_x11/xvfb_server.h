// A private Xvfb server for one test process: started on a free display
// number (Xvfb picks it and tells us through -displayfd), stopped by the
// destructor.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace qz::testing {

class XvfbServer {
public:
    // Null, with the reason in why, when Xvfb is not installed or does not
    // come up.
    static std::unique_ptr<XvfbServer> start(std::string& why);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for XOpenDisplay and the DISPLAY variable.
    const std::string& displayName() const { return displayName_; }
    pid_t pid() const { return pid_; }

private:
    XvfbServer() = default;
    pid_t pid_ = -1;
    std::string displayName_;
};

} // namespace qz::testing
