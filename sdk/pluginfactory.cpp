/*
 * Implements the module's plug-in factory. Each class is registered with a creation function and a
 * context and kept with both an 8-bit PClassInfo2 and a Unicode PClassInfoW description, so every
 * getClassInfo variant answers from the stored entry. createInstance finds the first class with a
 * matching id, calls its creation function and asks the new object for the requested interface.
 * Reference counting is the factory's own: the last release deletes it, and the destructor clears
 * gPluginFactory if it pointed here.
 */
#include "pluginfactory.h"

#include "pluginterfaces/base/ustring.h"

#include <cstring>
#include <new>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

CPluginFactory::~CPluginFactory ()
{
	if (gPluginFactory == this)
		gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass (const PClassInfo* info, CreateFunction createFunc, void* context)
{
	if (!info || !createFunc)
		return false;
	// The plain form is widened to PClassInfo2 with class flags 0 and null for the remaining
	// strings before it is stored.
	PClassInfo2 info2 (info->cid, info->cardinality, info->category, info->name, 0, nullptr,
	                   nullptr, nullptr, nullptr);
	return registerClass (&info2, createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context)
{
	if (!info || !createFunc)
		return false;
	ClassEntry entry {*info, {}, createFunc, context};
	// info16 is made from the 8-bit fields, so Unicode queries describe the same class.
	entry.info16.fromAscii (*info);
	classes.push_back (entry);
	return true;
}

bool CPluginFactory::registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context)
{
	if (!info || !createFunc)
		return false;
	ClassEntry entry {{}, *info, createFunc, context};
	// The 8-bit description of a Unicode class: the same fields, narrowed.
	PClassInfo2& ascii = entry.info8;
	// Each 8-bit field is filled to at most its own size; the name, vendor and version strings are
	// narrowed unit by unit through UString.
	memcpy (ascii.cid, info->cid, sizeof (TUID));
	ascii.cardinality = info->cardinality;
	strncpy8 (ascii.category, info->category, PClassInfo::kCategorySize);
	UString (const_cast<char16*> (info->name), PClassInfo::kNameSize).toAscii (ascii.name, PClassInfo::kNameSize);
	ascii.classFlags = info->classFlags;
	strncpy8 (ascii.subCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
	UString (const_cast<char16*> (info->vendor), PClassInfoW::kVendorSize).toAscii (ascii.vendor, PClassInfo2::kVendorSize);
	UString (const_cast<char16*> (info->version), PClassInfoW::kVersionSize).toAscii (ascii.version, PClassInfo2::kVersionSize);
	UString (const_cast<char16*> (info->sdkVersion), PClassInfoW::kVersionSize).toAscii (ascii.sdkVersion, PClassInfo2::kVersionSize);
	classes.push_back (entry);
	return true;
}

bool CPluginFactory::isClassRegistered (const FUID& cid) const
{
	// This is a linear search. Registration allows duplicate ids, so this only says whether any
	// entry carries the id.
	for (const auto& c : classes)
		if (FUnknownPrivate::iidEqual (c.info8.cid, cid.toTUID ()))
			return true;
	return false;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt (int32 index) const
{
	// A negative or past-the-end index gives null, which every getClassInfo variant turns into
	// kInvalidArgument.
	if (index < 0 || index >= static_cast<int32> (classes.size ()))
		return nullptr;
	return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// All three factory interfaces and FUnknown get the same IPluginFactory3 pointer, since each
	// later factory interface extends the one before.
	if (FUnknownPrivate::iidEqual (_iid, IPluginFactory::iid) ||
	    FUnknownPrivate::iidEqual (_iid, IPluginFactory2::iid) ||
	    FUnknownPrivate::iidEqual (_iid, IPluginFactory3::iid) ||
	    FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<IPluginFactory3*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef () { return ++refCount; }

uint32 PLUGIN_API CPluginFactory::release ()
{
	// left is a local copy, so returning it after delete this is still valid.
	const uint32 left = --refCount;
	if (left == 0)
		delete this;
	return left;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
	if (!info)
		return kInvalidArgument;
	*info = factoryInfo;
	return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses () { return static_cast<int32> (classes.size ()); }

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info)
		return kInvalidArgument;
	// The stored description is cut down to the four fields PClassInfo has, on a zeroed struct, so
	// no bytes are left from the caller.
	if (!entry)
		return kInvalidArgument;
	*info = PClassInfo ();
	memcpy (info->cid, entry->info8.cid, sizeof (TUID));
	info->cardinality = entry->info8.cardinality;
	strncpy8 (info->category, entry->info8.category, PClassInfo::kCategorySize);
	strncpy8 (info->name, entry->info8.name, PClassInfo::kNameSize);
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info || !entry)
		return kInvalidArgument;
	*info = entry->info8;
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!info || !entry)
		return kInvalidArgument;
	*info = entry->info16;
	return kResultOk;
}

// obj is cleared first so that every failing path leaves null; the first class with the id wins.
tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	if (!cid || !_iid)
		return kNoInterface;
	for (const auto& c : classes)
	{
		if (!FUnknownPrivate::iidEqual (c.info8.cid, cid))
			continue;
		FUnknown* instance = nullptr;
		try
		{
			instance = c.createFunc (c.context);
		}
		catch (...) // out of memory: nothing may escape to the host
		{
			instance = nullptr;
		}
		// A creation function that returns null, or throws, gives kNoInterface, the same answer as
		// an unknown class id.
		if (!instance)
			return kNoInterface;
		// The object answers the requested interface with a reference of its
		// own; the creation reference is dropped either way.
		const tresult result = instance->queryInterface (_iid, obj);
		instance->release ();
		if (result != kResultOk)
		{
			*obj = nullptr;
			return kNoInterface;
		}
		return kResultOk;
	}
	return kNoInterface;
}

// The host context is ignored.
tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* /*context*/) { return kNotImplemented; }

} // namespace Steinberg
