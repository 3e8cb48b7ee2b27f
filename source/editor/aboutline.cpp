/*
 * Defines the about panel's texts: the two format names, plus the version and platform taken from
 * build macros.
 */
#include "aboutline.h"

#include "module/version.h"

namespace qz {

const char* const kAboutFormatName = "VST3";
const char* const kAboutFormatNameLv2 = "LV2";
const char* const kAboutVersionText = QZ_VERSION_STRING;
const char* const kAboutPlatformName = QZ_PLATFORM;

} // namespace qz
