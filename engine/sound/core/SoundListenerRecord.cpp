/*
 * Stores a listener's position, motion and axes, raising a dirty bit when a setter gets a new
 * value. SetOrientation keeps the vectors as given and leaves Right alone, so Orthonormalise has
 * to follow before Right matches.
 */
#include "engine/sound/core/SoundListenerRecord.h"

#include <cmath>

namespace {
SoundVector SoundListenerCross(const SoundVector& a, const SoundVector& b)
{
    return SoundVector{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

SoundVector SoundListenerNormalised(const SoundVector& v)
{
    float length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    // The negated test catches a NaN length as well as zero; either way the vector comes back
    // unchanged instead of being divided.
    if (!(length > 0.0f))
        return v;
    return SoundVector{v.X / length, v.Y / length, v.Z / length};
}
} // namespace

void SoundListenerRecord::Reset()
{
    // This clears kSoundListenerInPool together with the change bits, so the record no longer
    // counts as pooled.
    Dirty = 0;
    Position = SoundVector{};
    Velocity = SoundVector{};
    Forward = SoundVector{0.0f, 0.0f, 1.0f};
    Up = SoundVector{0.0f, 1.0f, 0.0f};
    Right = SoundVector{1.0f, 0.0f, 0.0f};
}

void SoundListenerRecord::SetPosition(const SoundVector& position)
{
    if (position == Position)
        return;
    Position = position;
    Dirty |= kSoundListenerPositionDirty;
}

void SoundListenerRecord::SetVelocity(const SoundVector& velocity)
{
    if (velocity == Velocity)
        return;
    Velocity = velocity;
    Dirty |= kSoundListenerVelocityDirty;
}

void SoundListenerRecord::SetOrientation(const SoundVector& forward, const SoundVector& up)
{
    if (forward == Forward && up == Up)
        return;
    Forward = forward;
    Up = up;
    Dirty |= kSoundListenerOrientationDirty;
}

void SoundListenerRecord::Orthonormalise()
{
    Forward = SoundListenerNormalised(Forward);
    Up = SoundListenerNormalised(Up);
    float dot = Forward.X * Up.X + Forward.Y * Up.Y + Forward.Z * Up.Z;
    if (std::fabs(dot) > 0.05f)
        Up = SoundListenerCross(Forward, Right);
    else
        Right = SoundListenerCross(Up, Forward);
}
