#pragma once
// A sample-choice instance that is part of an object group's instance: it plays its own object's
// entries, but its volume, pitch, pan and position are its owner's combined with its own and an
// offset the owner drew for it, and its first play-through starts after its entry's delay.
#include "engine/sound/banks/SoundSampleChoiceInstance.h"

// What an object group's instance gives each of its parts on a play-through.
struct SoundChildOffsets
{
    int32_t Volume = 0; // millibels
    float Pitch = 1.0f;
    float Pan = 0.0f;
    SoundVector Position;
    // The part sits where its owner is and takes its values as they are.
    bool FollowParent = false;
};

class SoundChildInstance : public SoundSampleChoiceInstance
{
public:
    SoundChildInstance(SoundObject* object, SoundSelector* selector, SoundInstance* parent,
                       const SoundChildOffsets& offsets);

    int32_t TotalVolume() const override;
    float TotalPitch() const override;
    float TotalPan() const override;
    // A part is heard through its owner's low-pass.
    uint32_t TotalLowpass() const override { return m_parent->TotalLowpass(); }
    SoundVector TotalPosition() const override;
    // A part moves as its owner does, and is heard by its owner's distances and cone; only
    // whether it falls silent beyond the maximum distance stays its own.
    SoundVector TotalVelocity() const override { return m_parent->TotalVelocity(); }
    SoundObject3DParams TotalShape() const override;
    const SoundEffectRecord* SharedEffects() const override { return m_parent->SharedEffects(); }

    SoundInstance* Parent() const { return m_parent; }
    const SoundChildOffsets& Offsets() const { return m_offsets; }

private:
    SoundInstance* m_parent;
    SoundChildOffsets m_offsets;
};
