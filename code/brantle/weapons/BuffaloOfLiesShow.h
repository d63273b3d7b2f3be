#pragma once
// The buffalo show played where a mystery crate's effect strikes. Its picture class is registered
// by the graphics code under this GUID; the logic makes it by that id and places it through this
// interface before adding it (a program whose graphics lack it makes none).
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"

#define ZN_CLASS_GUID_BUFFALO_OF_LIES "{62D8F0A4-3C17-4B5E-9E26-A1F4C7B0D395}"

constexpr ZefGuid kBuffaloOfLiesShowClass = ZefMakeGuid(ZN_CLASS_GUID_BUFFALO_OF_LIES);

class BuffaloOfLiesShow
{
public:
    virtual void PlaceShow(const XVector3& position, const XVector3& direction) = 0;

protected:
    ~BuffaloOfLiesShow() = default;
};
