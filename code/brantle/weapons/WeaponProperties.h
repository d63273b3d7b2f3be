#pragma once
// A weapon component's property record: the data value named by the weapon's enumerator text
// ("kWeaponShotgun") holds it. Components keep the data resource and look the record up at each
// use, so that a change in the data bank applies at once.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"

// The record of the resource when it is of class T or derives from it; null otherwise (no
// resource, no record, a record of another class).
template <class T> T* GetWeaponProperties(const ZefPtr<XDataResource>& resource)
{
    XContainer* record = resource ? resource->GetContainer() : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&T::sClass))
        return nullptr;
    return static_cast<T*>(record);
}

// Binds the holder to the named property resource; false (holder emptied, one log line) when
// the name is null or no data value has it.
bool BindWeaponProperties(const char* weaponName, ZefPtr<XDataResource>* resource);
