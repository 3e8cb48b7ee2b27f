#pragma once
// The two class ids of the module. Hosts store them in projects: never change.

#include "pluginterfaces/base/funknown.h"

namespace qz {

static const Steinberg::FUID PlugProcessorUID(0x5A8C3E21, 0x7B4F4D92, 0x9E16A0C3, 0x41D7B58E);
static const Steinberg::FUID PlugControllerUID(0x1F3D9B64, 0xC2854A07, 0xB8E9572D, 0x6A0C13F5);

} // namespace qz
