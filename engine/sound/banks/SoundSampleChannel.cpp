#include "engine/sound/banks/SoundSampleChannel.h"

#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSample.h"
#include "engine/sound/banks/SoundSampleBuffer.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

SoundSampleChannel* SoundSampleChannel::Create(SoundInstance* owner, bool is3D, float pitchFactor, int32_t volumeOffset,
                                               float panOffset, const SoundVector& positionOffset)
{
    SoundPlayContext& context = owner->Context();
    SoundCore& core = context.Core();
    SoundSource* source =
        is3D ? core.NewSource3D(context.Default3DFlags()) : core.NewSource2D(context.Default2DFlags());
    SoundCheckResult();
    if (!source)
        return nullptr;
    auto* channel = SoundNew<SoundSampleChannel>();
    if (!channel) {
        SoundRecordError(kSoundOutOfMemory);
        if (is3D)
            core.ReleaseSource3D(source);
        else
            core.ReleaseSource2D(source);
        return nullptr;
    }
    channel->m_owner = owner;
    channel->m_source = source;
    channel->m_is3D = is3D;
    channel->m_pitchFactor = pitchFactor;
    channel->m_volumeOffset = volumeOffset;
    channel->m_panOffset = panOffset;
    channel->m_positionOffset = positionOffset;
    source->StateCallback = &SoundSampleChannel::OnSourceState;
    source->StateUser = channel;
    return channel;
}

void SoundSampleChannel::Destroy(SoundSampleChannel* channel)
{
    if (!channel)
        return;
    channel->m_source->StateCallback = nullptr;
    channel->ReleaseSample();
    SoundCore& core = channel->m_owner->Context().Core();
    if (channel->m_is3D)
        core.ReleaseSource3D(channel->m_source);
    else
        core.ReleaseSource2D(channel->m_source);
    SoundDelete(channel);
}

void SoundSampleChannel::OnSourceState(SoundSource*, uint32_t state, void* user)
{
    auto* channel = static_cast<SoundSampleChannel*>(user);
    uint32_t play = state & kSoundSourcePlayMask;
    if (play & kSoundSourcePlaying)
        channel->m_owner->NotifyEventAt(channel->m_bankId, channel->m_index, kSoundEventChannelPlaying);
    else if (play == kSoundSourceStopped || play == kSoundSourceEnded)
        channel->m_owner->NotifyEventAt(channel->m_bankId, channel->m_index, kSoundEventChannelStopped);
}

bool SoundSampleChannel::AttachBuffer(SoundSampleBuffer* buffer)
{
    const SoundSampleDescription& d = buffer->Description();
    SoundSourceBuffer shape{d.Data, d.Format, d.Channels, d.Rate, d.Length, buffer};
    if (!m_source->SetBuffer(&shape))
        return false;
    m_buffer = buffer;
    return true;
}

bool SoundSampleChannel::QueueSample(SoundSample* sample, int32_t bankId, int32_t index)
{
    ReleaseSample();
    if (!sample)
        return false;
    m_sample = sample;
    m_bankId = bankId;
    m_index = index;
    SoundSampleBuffer* first = sample->GetFirstBuffer();
    if (!first) {
        if (!sample->IsStreamed())
            return false;
        m_state = State::Waiting;
        return true;
    }
    if (!AttachBuffer(first))
        return false;
    m_state = State::Idle;
    return true;
}

bool SoundSampleChannel::Start(bool loop)
{
    if (!m_sample)
        return false;
    m_loop = loop;
    m_sample->SetLoop(loop);
    if (m_state == State::Waiting) {
        m_state = State::StartWaiting;
        return true;
    }
    // A stream's blocks are followed one by one: the source loops only a whole in-memory sample.
    bool sourceLoops = loop && !m_sample->IsStreamed();
    if (!m_source->Play(sourceLoops))
        return false;
    m_state = State::Playing;
    return true;
}

void SoundSampleChannel::Service()
{
    if (!m_sample || m_paused)
        return;
    if (m_state == State::Waiting || m_state == State::StartWaiting) {
        SoundSampleBuffer* first = m_sample->GetFirstBuffer();
        if (!first)
            return;
        bool start = m_state == State::StartWaiting;
        m_state = State::Idle;
        if (AttachBuffer(first) && start)
            Start(m_loop);
        return;
    }
    if (m_state != State::Playing || !m_sample->IsStreamed() || m_source->IsActive())
        return;
    // The block ended: the stream hands the next one, or says it is done.
    SoundSampleBuffer* done = m_buffer;
    m_buffer = nullptr;
    if (done && m_sample->ReleaseBuffer(done) == kSoundSampleEnded) {
        m_state = State::Idle;
        return;
    }
    SoundSampleBuffer* next = m_sample->GetNextBuffer();
    if (!next) {
        m_state = State::StartWaiting; // more follows but is not ready yet
        return;
    }
    if (AttachBuffer(next))
        m_source->Play(false);
}

void SoundSampleChannel::ReleaseSample()
{
    m_state = State::Idle;
    if (m_source && m_source->HasBuffer)
        m_source->SetBuffer(nullptr);
    if (m_sample) {
        if (m_buffer && m_sample->IsStreamed())
            m_sample->ReleaseBuffer(m_buffer);
        m_sample->Finish();
    }
    m_buffer = nullptr;
    m_sample = nullptr;
}

void SoundSampleChannel::Stop()
{
    if (m_state == State::StartWaiting)
        m_state = State::Waiting;
    else
        m_state = State::Idle;
    m_source->Stop();
}

bool SoundSampleChannel::IsDone() const
{
    if (m_paused)
        return false;
    if (m_state == State::Waiting || m_state == State::StartWaiting)
        return false;
    if (m_state == State::Playing && m_sample && m_sample->IsStreamed())
        return false;
    return !m_source->IsActive();
}

void SoundSampleChannel::SetVolume(int32_t millibels)
{
    int64_t volume = int64_t(millibels) + m_volumeOffset;
    volume = volume < -10000 ? -10000 : volume > 0 ? 0 : volume;
    m_source->SetVolume(int32_t(volume));
}

void SoundSampleChannel::SetPitchRatio(float ratio)
{
    float pitch = ratio * m_pitchFactor;
    pitch = pitch < 0.01f ? 0.01f : pitch > 10.0f ? 10.0f : pitch;
    m_source->SetPitch(pitch);
}

void SoundSampleChannel::SetPan(float pan)
{
    float value = pan + m_panOffset;
    m_source->SetPan(value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value);
}

void SoundSampleChannel::SetPosition(const SoundVector& position)
{
    m_source->SetPosition(
        SoundVector{position.X + m_positionOffset.X, position.Y + m_positionOffset.Y, position.Z + m_positionOffset.Z});
}

void SoundSampleChannel::SetShape(const SoundObject3DParams& p)
{
    m_source->SetDistances(p.MinDistance, p.MaxDistance, p.ReferenceDistance);
    const SoundVector cone{p.ConeOrientation[0], p.ConeOrientation[1], p.ConeOrientation[2]};
    m_source->SetCone(cone, p.ConeInsideAngle, p.ConeOutsideAngle, p.ConeOutsideVolume);
    m_source->SetHeadRelative(p.HeadRelative);
    m_source->SetMuteBeyondMax(p.MuteBeyondMax);
}

void SoundSampleChannel::Pause(bool on)
{
    if (on == m_paused)
        return;
    m_paused = on;
    if (on) {
        if (m_source->IsActive())
            m_source->Stop();
    } else if (m_state == State::Playing && m_source->PlayState() == kSoundSourceEnded) {
        m_source->Play((m_source->State & kSoundSourceLooping) != 0 || (m_loop && !m_sample->IsStreamed()));
    }
}
