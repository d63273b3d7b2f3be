#include "engine/sound/banks/SoundChildInstance.h"

SoundChildInstance::SoundChildInstance(SoundObject* object, SoundSelector* selector, SoundInstance* parent,
                                       const SoundChildOffsets& offsets)
    : SoundSampleChoiceInstance(object, selector, true), m_parent(parent), m_offsets(offsets)
{
    // Only the channel events of a part are its owner's business.
    TakeCallbackOf(*parent, kSoundEventChannelPlaying | kSoundEventChannelStopped);
}

int32_t SoundChildInstance::TotalVolume() const
{
    return m_parent->TotalVolume() + GetEffectiveVolume() + m_offsets.Volume;
}

float SoundChildInstance::TotalPitch() const
{
    return m_parent->TotalPitch() * GetPitch() * m_offsets.Pitch;
}

float SoundChildInstance::TotalPan() const
{
    if (m_offsets.FollowParent)
        return m_parent->TotalPan();
    return m_parent->TotalPan() + GetPan() + m_offsets.Pan;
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
