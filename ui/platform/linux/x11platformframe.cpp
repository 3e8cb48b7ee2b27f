// Placeholder until the X11 back end lands: no window can be opened, so the
// editor answers kResultFalse from attached().
#include "../iplatformframe.h"

namespace VSTGUI {

std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback& /*callback*/,
                                                    const PlatformFrameConfig& /*config*/) {
    return nullptr;
}

} // namespace VSTGUI
