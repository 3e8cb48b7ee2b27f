#pragma once
// The module's reference-counted entry and exit (ModuleEntry/ModuleExit on
// Linux, InitDll/ExitDll on Windows) and the initialisers that run with them.
// Parts of the module (the editor runtime, for one) register an initialiser
// from a static object; it runs each time the counter rises to 1, and the
// terminators run each time it falls back to 0.

namespace Steinberg {

using ModuleFunction = void (*) ();

struct ModuleInitializer
{
	explicit ModuleInitializer (ModuleFunction function);
};
struct ModuleTerminator
{
	explicit ModuleTerminator (ModuleFunction function);
};

// The handle the host gave ModuleEntry (the dlopen handle on Linux), or null
// outside an entry/exit pair.
void* getModuleHandle ();

namespace ModuleEntryCounter {
// Platform entry points call these. enter() returns true; leave() returns
// false when called more often than enter() (the counter then stays at 0,
// so a later enter() initialises the module again).
bool enter (void* handle);
bool leave ();
int current ();
} // namespace ModuleEntryCounter

} // namespace Steinberg
