// The editor view interface ids. The packaged SDK subset declares them but
// defines them nowhere; weak, so that another definition in the module wins.
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg {
__attribute__((weak)) DEF_CLASS_IID(IPlugView)
__attribute__((weak)) DEF_CLASS_IID(IPlugFrame)
__attribute__((weak)) DEF_CLASS_IID(IPlugViewContentScaleSupport)
#if SMTG_OS_LINUX
namespace Linux {
__attribute__((weak)) DEF_CLASS_IID(IEventHandler)
__attribute__((weak)) DEF_CLASS_IID(ITimerHandler)
__attribute__((weak)) DEF_CLASS_IID(IRunLoop)
} // namespace Linux
#endif
} // namespace Steinberg
