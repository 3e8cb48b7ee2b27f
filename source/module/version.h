#pragma once
// Version and vendor data shared by the factory and the about line.

#define QZ_VERSION_MAJOR 2
#define QZ_VERSION_MINOR 1
#define QZ_VERSION_PATCH 0
#define QZ_VERSION_BUILD 0

#define QZ_VERSION_STRING "2.1.0"
#define QZ_FULL_VERSION_STRING "2.1.0.0"
#define QZ_PLUGIN_NAME "qz HV2R"
#define QZ_CONTROLLER_NAME "qz HV2R Controller"
#define QZ_VENDOR "Quazel Soft"
#define QZ_VENDOR_URL "https://www.quazelsoft.example"
#define QZ_VENDOR_EMAIL "mailto:support@quazelsoft.example"
#define QZ_SUBCATEGORIES "Fx|Dynamics"
#define QZ_SDK_VERSION "VST 3.7.3"

// The platform folder of the bundle; the about line names it.
#if defined(_WIN32)
#define QZ_PLATFORM "x86_64-win"
#elif defined(__aarch64__)
#define QZ_PLATFORM "aarch64-linux"
#else
#define QZ_PLATFORM "x86_64-linux"
#endif
