#pragma once
// The instance of an object group: each play-through starts every sound object the group names
// as a part of its own (a sample-choice instance combined with this one), each after its entry's
// delay. The parts live in this instance, follow its parameter changes, and the group ends once
// every part has ended and no play-through is left.
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/support/SoundPointerSet.h"

class SoundChildInstance;

class SoundCompositeInstance : public SoundInstance
{
public:
    explicit SoundCompositeInstance(SoundObject* object);
    ~SoundCompositeInstance() override;

    SoundCompositeInstance* AsComposite() override { return this; }
    void StopNow() override;
    void StopChannelsOfSample(int32_t sampleBankId) override;

    int32_t ChildCount() { return m_children.Count(); }
    SoundChildInstance* ChildAt(int32_t rank) { return static_cast<SoundChildInstance*>(m_children.MemberAt(rank)); }

protected:
    bool StartPlayThrough() override;
    void UpdateChannels() override;
    bool PushParameters() override;
    void PauseChannels(bool on) override;
    // The next play-through waits until every part of the last has ended, as a sample choice
    // waits for its sample: a looping group without delays would otherwise start anew each update.
    bool ReadyForPlayThrough() const override;

private:
    // A part for one entry, playing after its delay; none (the code recorded) when the entry's
    // object is missing, is not a sample-choice object or cannot start.
    SoundChildInstance* StartChild(const struct SoundObjectEntry& entry, const struct SoundChildOffsets& offsets);
    void DestroyChild(SoundChildInstance* child);

    SoundPointerSet m_children{4};
};
