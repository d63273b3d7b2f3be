/*
 * Owns the sample channels of a playing instance, from StartChannel until they end or are stopped.
 * A channel leaves the set before it is destroyed, so the set holds no dead pointers.
 * UpdateChannels drops ended channels and moves the state on, while PushParameters services the
 * remaining ones and passes changes to them.
 */
#include "engine/sound/banks/SoundChannelsInstance.h"

#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/support/SoundResult.h"

SoundChannelsInstance::~SoundChannelsInstance()
{
    DestroyAllChannels();
}

void SoundChannelsInstance::DestroyAllChannels()
{
    // Removal shrinks the set, so taking member 0 each time empties it.
    while (m_channels.Count() > 0) {
        auto* channel = static_cast<SoundSampleChannel*>(m_channels.MemberAt(0));
        m_channels.Remove(channel);
        SoundSampleChannel::Destroy(channel);
    }
}

void SoundChannelsInstance::StopNow()
{
    for (int32_t i = 0; i < m_channels.Count(); ++i)
        static_cast<SoundSampleChannel*>(m_channels.MemberAt(i))->Stop();
    DestroyAllChannels();
    SoundInstance::StopNow();
}

void SoundChannelsInstance::StopChannelsOfSample(int32_t sampleBankId)
{
    // Walking from the end keeps the ranks still to be visited valid when a member is removed.
    for (int32_t i = m_channels.Count() - 1; i >= 0; --i) {
        auto* channel = static_cast<SoundSampleChannel*>(m_channels.MemberAt(i));
        if (channel->SampleBankId() != sampleBankId)
            continue;
        channel->Stop();
        m_channels.Remove(channel);
        SoundSampleChannel::Destroy(channel);
    }
}

bool SoundChannelsInstance::StartChannel(int32_t sampleBankId, int32_t sampleIndex, float entryPitch, bool loop,
                                         int32_t entry, int32_t entryVolume)
{
    SoundSampleChannel* channel = NewChannel(sampleBankId, sampleIndex, entryPitch, entry, entryVolume);
    if (!channel)
        return false;
    if (!m_channels.Insert(channel)) {
        SoundRecordError(kSoundOutOfMemory);
        SoundSampleChannel::Destroy(channel);
        return false;
    }
    // The channel is already in the set when it starts, so a failed start has to take it out
    // before destroying it.
    if (!channel->Start(loop)) {
        m_channels.Remove(channel);
        SoundSampleChannel::Destroy(channel);
        return false;
    }
    return true;
}

void SoundChannelsInstance::UpdateChannels()
{
    // Ending takes two updates: one marks the instance finished, and the next one stops it. The
    // state is set before the event, so a callback finds it stopped.
    if (State() == kSoundInstanceFinished) {
        DestroyAllChannels();
        SetState(kSoundInstanceStopped);
        NotifyEvent(kSoundEventFinished);
        return;
    }
    if (State() != kSoundInstanceRunning || IsPaused())
        return;
    for (int32_t i = m_channels.Count() - 1; i >= 0; --i) {
        auto* channel = static_cast<SoundSampleChannel*>(m_channels.MemberAt(i));
        if (channel->IsDone()) {
            m_channels.Remove(channel);
            SoundSampleChannel::Destroy(channel);
        }
    }
    if (m_channels.Count() == 0 && LoopsLeft() == 0)
        SetState(kSoundInstanceFinished);
}

bool SoundChannelsInstance::PushParameters()
{
    bool ok = true;
    for (int32_t i = 0; i < m_channels.Count(); ++i) {
        auto* channel = static_cast<SoundSampleChannel*>(m_channels.MemberAt(i));
        channel->Service();
        if (HasChanges())
            ok = PushChangedParameters(*channel) && ok;
    }
    return ok;
}

void SoundChannelsInstance::PauseChannels(bool on)
{
    for (int32_t i = 0; i < m_channels.Count(); ++i)
        static_cast<SoundSampleChannel*>(m_channels.MemberAt(i))->Pause(on);
}
