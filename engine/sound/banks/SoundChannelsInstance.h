#pragma once
// The part of the sample-choice and sample-group instances that keeps their channels: a set of
// the channels started by their play-throughs, serviced, updated and let go as they end.
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/support/SoundPointerSet.h"

class SoundChannelsInstance : public SoundInstance
{
public:
    using SoundInstance::SoundInstance;
    ~SoundChannelsInstance() override;

    void StopNow() override;
    void StopChannelsOfSample(int32_t sampleBankId) override;
    int32_t ChannelCount() { return m_channels.Count(); }
    SoundSampleChannel* ChannelAt(int32_t rank) { return static_cast<SoundSampleChannel*>(m_channels.MemberAt(rank)); }

protected:
    void UpdateChannels() override;
    bool PushParameters() override;
    void PauseChannels(bool on) override;
    // Starts a new channel for the sample and keeps it; false when it could not start.
    bool StartChannel(int32_t sampleBankId, int32_t sampleIndex, float entryPitch, bool loop, int32_t entry = -1,
                      int32_t entryVolume = 0);
    void DestroyAllChannels();

private:
    SoundPointerSet m_channels{4};
};
