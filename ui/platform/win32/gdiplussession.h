#pragma once
// GDI+ is started before the first bitmap or window needs it and shut down
// when the last object that holds a session is gone (never from DllMain,
// where GDI+ must not be started or stopped).

#include <memory>

namespace VSTGUI {

class GdiplusSession {
public:
    // The running session, started if needed; null when GDI+ cannot start.
    static std::shared_ptr<GdiplusSession> acquire();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    GdiplusSession() = default;
    unsigned long long token_ {0};
};

} // namespace VSTGUI
