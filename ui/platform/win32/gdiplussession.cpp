/*
 * Starts GDI+ once and shares it: acquire returns the live session while any holder remains,
 * otherwise starts GDI+ anew, and the last holder's destruction shuts it down with the stored
 * token.
 */
#include "gdiplussession.h"

#include "gdiplusheaders.h"

namespace VSTGUI {

std::shared_ptr<GdiplusSession> GdiplusSession::acquire() {
    // Only the host's UI thread comes here.
    static std::weak_ptr<GdiplusSession> current;
    if (auto session = current.lock())
        return session;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // On failure current stays empty, so the next call tries again.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return nullptr;
    std::shared_ptr<GdiplusSession> session(new GdiplusSession);
    session->token_ = token;
    current = session;
    return session;
}

GdiplusSession::~GdiplusSession() { Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(token_)); }

} // namespace VSTGUI
