#pragma once
// The ninja rope's hold on a body hanging from it (a payload, a crate, an oil drum): the rope's
// logic entity implements it, and a body asks the rope task it hangs on, so the body needs no
// knowledge of the rope's class. Logic only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The ninja rope's hold on a body: moves the body hanging on the rope and writes back its
// position and velocity, with the three words of rope state the body keeps for it.
class RopeBodyConstraint
{
public:
    virtual void ConstrainBody(XVector3* position, XVector3* velocity, uint32_t state[3]) = 0;

protected:
    ~RopeBodyConstraint() = default;
};

// One tick of the rope's hold on a body: false, with nothing moved, when the rope task is gone (or
// holds nothing), so the body lets go.
bool ConstrainOnRope(TaskId rope, XVector3* position, XVector3* velocity, uint32_t state[3]);
