#pragma once
// Named data values: the one way game code reads and writes the shared values of the data
// resource manager ("ActiveGribIndex", "Wind.Speed", whole records). Each call finds the
// manager through the runtime core and the value by name.
//
// Getters write the value and answer S_OK; a missing name or a value of another kind answers
// E_FAIL and leaves the variable as it was (ZNGetDataString points it at a failure text).
// Setters answer S_OK when the value holds what was given (the resource's hooks run when it
// changed) and E_FAIL, changing nothing, when the name is missing or its value is of another
// kind. A name longer than XString::kMaxLength names nothing (E_FAIL, one log line). Main thread
// only.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>

class XContainer;

ZefResult ZNGetDataInt(const char* name, int32_t* value);
// Unsigned values: flags ("WeaponPanel.AllowOpen") and counts ("ElapsedMatchTime").
ZefResult ZNGetDataBool(const char* name, uint32_t* value);
ZefResult ZNGetDataFloat(const char* name, float* value);
ZefResult ZNGetDataVector(const char* name, XVector3* value);
// The resource's own text, valid until the value changes. On failure the text is
// "ERROR: <name> missing" (cut to fit one shared 80-byte buffer, overwritten by the next failure).
ZefResult ZNGetDataString(const char* name, const char** text);
// The record, lent: a caller that keeps it beyond this call takes its own reference.
ZefResult ZNGetDataContainer(const char* name, XContainer** record);
ZefResult ZNGetDataColour(const char* name, Color4ub* value);
// The value, or the fallback when the banks have none of that name and kind (ZNDataUintOr reads
// the unsigned kind, as ZNGetDataBool does).
int32_t ZNDataIntOr(const char* name, int32_t fallback);
uint32_t ZNDataUintOr(const char* name, uint32_t fallback);
// A float that is a finite number, or the fallback (tuning that could make logic divide by
// infinity or carry NaN into a record).
float ZNDataFiniteFloatOr(const char* name, float fallback);
// A whole number the banks keep as either kind (an unsigned one as its bits), or the fallback.
int32_t ZNDataWholeOr(const char* name, int32_t fallback);
float ZNDataFloatOr(const char* name, float fallback);
// kDRK_Undefined (8) and E_FAIL for a missing name.
ZefResult ZNGetDataType(const char* name, DataResourceKind* kind);

// Int32 and uint32 values alike.
ZefResult ZNSetDataInt(const char* name, int32_t value);
ZefResult ZNSetDataFloat(const char* name, float value);
// The resource keeps its own copy of the text.
ZefResult ZNSetDataString(const char* name, const char* text);
ZefResult ZNSetDataVector(const char* name, const XVector3& value);
ZefResult ZNSetDataColour(const char* name, const Color4ub& value);

// The resource with a reference for the holder; the holder is emptied and E_FAIL answered for
// a missing name.
ZefResult ZNGetDataResource(const char* name, ZefPtr<XDataResource>* resource);
// Adds an int32 or a string value through the manager (add flags as the manager takes them).
ZefResult ZNAddDataInt(const char* name, int32_t value, uint8_t section, uint32_t flags);
ZefResult ZNAddDataResource(const char* name, const char* text, uint8_t section, uint32_t flags);
// Adds a record value: a copy of the given record (of its class) under the name.
ZefResult ZNAddDataContainer(const char* name, XContainer* record, uint8_t section, uint32_t flags);
uint32_t ZNGetDataResourceCount();
// The next resource from *iterator on (start at 0), with a reference; passes over container
// values that hold no record. False at the end.
bool ZNGetNextDataResource(uint32_t* iterator, ZefPtr<XDataResource>* resource);
// The next record of class T (or one derived from it) from *iterator on, its value held in
// *resource; nullptr at the end. For walking every record of a kind:
//
//   uint32_t iterator = 0;
//   ZefPtr<XDataResource> value;
//   while (const auto* level = ZNGetNextDataRecord<ZNFE_LevelDetails>(&iterator, &value)) ...
template <class T> const T* ZNGetNextDataRecord(uint32_t* iterator, ZefPtr<XDataResource>* resource)
{
    while (ZNGetNextDataResource(iterator, resource)) {
        XContainer* record = (*resource)->GetKind() == kDRK_Container ? (*resource)->GetContainer() : nullptr;
        if (record != nullptr && record->GetClass()->IsDerivedFrom(&T::sClass))
            return static_cast<const T*>(record);
    }
    return nullptr;
}
// Registers a reaction to changes of the named value; the holder keeps it registered.
ZefResult ZNRegisterDataUpdateHook(const char* name, DataUpdateCallback callback, uintptr_t user,
                                   ZefPtr<DataUpdateHook>* hook);

// printf into the caller's buffer, cut to its size; returns the buffer. The form comes from
// code, never from data.
char* ZNFormatString(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
