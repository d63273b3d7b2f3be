#include "code/brantle/weapons/PayloadArc.h"

namespace {

float Elapsed(uint32_t origin, uint32_t time)
{
    // Times are the task manager's 32-bit milliseconds; the difference is taken unsigned so that a
    // wrap of the clock does not turn a short flight into a huge one.
    const uint32_t delta = time - origin;
    return delta > 0x7FFFFFFFu ? 0.0f : static_cast<float>(delta);
}

} // namespace

XVector3 PayloadArc::PositionAfter(float elapsed) const
{
    return Position + Velocity * elapsed + Acceleration * (0.5f * elapsed * elapsed);
}

XVector3 PayloadArc::VelocityAfter(float elapsed) const
{
    return Velocity + Acceleration * elapsed;
}

XVector3 PayloadArc::PositionAt(uint32_t time) const
{
    return PositionAfter(Elapsed(OriginTime, time));
}

XVector3 PayloadArc::VelocityAt(uint32_t time) const
{
    return VelocityAfter(Elapsed(OriginTime, time));
}

bool PayloadArc::IsMoving() const
{
    const XVector3 zero{0.0f, 0.0f, 0.0f};
    return Velocity != zero || Acceleration != zero;
}

void PayloadArc::Rebase(uint32_t time)
{
    const XVector3 position = PositionAt(time);
    Velocity = VelocityAt(time);
    Position = position;
    OriginTime = time;
}
