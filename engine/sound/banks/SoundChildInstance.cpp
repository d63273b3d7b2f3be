/*
 * Combines a part's own values with those of its owner and the offset drawn for it. Each Total
 * method asks the owner's Total method, so the owner's values are read anew on each call. The
 * owner is held by plain pointer and must outlive the part.
 */
#include "engine/sound/banks/SoundChildInstance.h"

#include "engine/sound/banks/SoundObject.h"

SoundChildInstance::SoundChildInstance(SoundObject* object, SoundSelector* selector, SoundInstance* parent,
                                       const SoundChildOffsets& offsets)
    : SoundSampleChoiceInstance(object, selector, true), m_parent(parent), m_offsets(offsets)
{
    // Only the channel events of a part are its owner's business.
    TakeCallbackOf(*parent, kSoundEventChannelPlaying | kSoundEventChannelStopped);
}

int32_t SoundChildInstance::TotalVolume() const
{
    // Volumes are in millibels and so add up: -600, -300 and -100 give -1000. Pitches are ratios
    // and are multiplied instead.
    return m_parent->TotalVolume() + GetEffectiveVolume() + m_offsets.Volume;
}

float SoundChildInstance::TotalPitch() const
{
    return m_parent->TotalPitch() * GetPitch() * m_offsets.Pitch;
}

float SoundChildInstance::TotalPan() const
{
    // A part that follows its owner keeps its own pan beside the owner's, without the offset.
    if (m_offsets.FollowParent)
        return m_parent->TotalPan() + GetPan();
    return m_parent->TotalPan() + GetPan() + m_offsets.Pan;
}

SoundObject3DParams SoundChildInstance::TotalShape() const
{
    // The qualified call reads this part's own shape; an unqualified one would call this override
    // again without end.
    SoundObject3DParams own = SoundInstance::TotalShape();
    if (!m_parent->Is3D())
        return own;
    SoundObject3DParams shape = m_parent->TotalShape();
    shape.MuteBeyondMax = own.MuteBeyondMax;
    return shape;
}

SoundVector SoundChildInstance::TotalPosition() const
{
    const SoundVector parent = m_parent->TotalPosition();
    if (m_offsets.FollowParent)
        return parent;
    const SoundVector& own = GetPosition();
    return SoundVector{parent.X + own.X + m_offsets.Position.X, parent.Y + own.Y + m_offsets.Position.Y,
                       parent.Z + own.Z + m_offsets.Position.Z};
}
