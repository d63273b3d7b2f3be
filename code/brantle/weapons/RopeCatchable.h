#pragma once
// A world object the ninja rope's hook can catch (a crate, an oil drum): the rope hangs it on
// itself with its task id and the object's heading about the Grib (a float's bits), reads where
// it is for the rope's end, and sizes its own collision sphere by it while it holds the object.
// The objects live above the weapons; this is how the rope reaches them without knowing their
// classes. Logic only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class RopeCatchable
{
public:
    virtual void AttachToRope(TaskId rope, uint32_t value) = 0;
    virtual const XVector3& GetRopeEndPosition() const = 0;
    // The radius of the rope's own sphere while it holds the object.
    virtual float GetRopeCatchRadius() const = 0;

protected:
    ~RopeCatchable() = default;
};
