// The Windows entry points of a VST 3 module. Hosts call InitDll before
// GetPluginFactory and ExitDll before FreeLibrary; DllMain keeps the
// module's instance handle, from which the module finds its own file (and
// so the bundle's Resources folder).
#include "moduleentry.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {
HINSTANCE moduleInstance = nullptr;
}

extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
	if (reason == DLL_PROCESS_ATTACH)
		moduleInstance = instance;
	return TRUE;
}

// Exported by name through source/module/exports.def.
extern "C" bool InitDll () { return Steinberg::ModuleEntryCounter::enter (moduleInstance); }

extern "C" bool ExitDll () { return Steinberg::ModuleEntryCounter::leave (); }
