#pragma once
// The precious mark: internal flag 0x08 of a container (bit 27 of its flag word). A precious node
// or core survives the graph clean-ups of the conversion actions even when it ends up empty.
#include "engine/runtime/described/XContainer.h"

#include <cstdint>

constexpr uint8_t kContainerPrecious = 0x08;

inline bool ZefIsPrecious(const XContainer* object)
{
    return object != nullptr && (object->GetInternalFlags() & kContainerPrecious) != 0;
}
