#include "moduleentry.h"

#include <atomic>
#include <vector>

namespace Steinberg {

namespace {
// Function-local statics: initialisers register during static
// initialisation of other translation units, in no fixed order.
std::vector<ModuleFunction>& initializers ()
{
	static std::vector<ModuleFunction> list;
	return list;
}
std::vector<ModuleFunction>& terminators ()
{
	static std::vector<ModuleFunction> list;
	return list;
}
std::atomic<int> counter {0};
std::atomic<void*> moduleHandle {nullptr};
} // namespace

ModuleInitializer::ModuleInitializer (ModuleFunction function)
{
	if (function)
		initializers ().push_back (function);
}

ModuleTerminator::ModuleTerminator (ModuleFunction function)
{
	if (function)
		terminators ().push_back (function);
}

void* getModuleHandle () { return moduleHandle.load (); }

namespace ModuleEntryCounter {

bool enter (void* handle)
{
	if (++counter == 1)
	{
		moduleHandle = handle;
		for (ModuleFunction f : initializers ())
			f ();
	}
	return true;
}

bool leave ()
{
	int value = counter.load ();
	do
	{
		if (value <= 0)
			return false; // more exits than entries: refused, counter kept at 0
	} while (!counter.compare_exchange_weak (value, value - 1));
	if (value - 1 == 0)
	{
		for (ModuleFunction f : terminators ())
			f ();
		moduleHandle = nullptr;
	}
	return true;
}

int current () { return counter.load (); }

} // namespace ModuleEntryCounter
} // namespace Steinberg
