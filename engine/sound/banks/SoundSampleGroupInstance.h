#pragma once
// The instance of a sample-group object: each play-through starts one channel per entry, all
// together, each looping when the object's group loops.
#include "engine/sound/banks/SoundChannelsInstance.h"

class SoundSampleGroupInstance : public SoundChannelsInstance
{
public:
    explicit SoundSampleGroupInstance(SoundObject* object) : SoundChannelsInstance(object, true) {}
    ~SoundSampleGroupInstance() override { DestroyAllChannels(); }

protected:
    bool StartPlayThrough() override;
    bool ReadyForPlayThrough() const override
    {
        return const_cast<SoundSampleGroupInstance*>(this)->ChannelCount() == 0;
    }
};
