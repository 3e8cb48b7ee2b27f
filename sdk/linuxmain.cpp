// The Linux entry points of a VST 3 module. Hosts call ModuleEntry with the
// dlopen handle before GetPluginFactory and ModuleExit before dlclose.
#include "moduleentry.h"

#define QZ_EXPORT extern "C" __attribute__ ((visibility ("default")))

QZ_EXPORT bool ModuleEntry (void* sharedLibraryHandle)
{
	return Steinberg::ModuleEntryCounter::enter (sharedLibraryHandle);
}

QZ_EXPORT bool ModuleExit () { return Steinberg::ModuleEntryCounter::leave (); }
