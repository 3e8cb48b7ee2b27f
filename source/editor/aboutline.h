#pragma once
// The parts of the about panel's product line: this build's version, the
// plug-in format (each edition's editor names its own) and the bundle's
// platform folder.

namespace qz {

extern const char* const kAboutFormatName;   // "VST3"
extern const char* const kAboutFormatNameLv2; // "LV2"
extern const char* const kAboutVersionText;  // "2.1.0"
extern const char* const kAboutPlatformName; // "x86_64-linux" here, "x86_64-win" on Windows

} // namespace qz
