/*
 * Drives one source for one sample at a time. QueueSample gives the source a whole in-memory
 * buffer or sets up its two-slot queue, and Start plays it. For a stream, Service and OnBufferDone
 * share the refilling: m_state is Streaming while Service still has to find a block, and Idle once
 * the next one is queued and the source's callback takes over. Levels and positions pass through
 * here to pick up the channel's own offsets.
 */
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
    // A source made with the room-effect flag is heard through the context's effect slots: its
    // record goes with it from the start, so the listener's room and the sound's own properties
    // reach its voice.
    bool attached = true;
    if (source->Flags & kSoundSourceHasEnvironment) {
        SoundEaxContext* effects = context.EffectContext();
        attached = effects && source->AttachEnvironment(*effects);
    }
    // A failed attach and a failed allocation share one way out, which returns the source to the
    // core before giving up.
    auto* channel = attached ? SoundNew<SoundSampleChannel>() : nullptr;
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
    // Hooked up last, because OnSourceState reads the owner through the channel.
    source->StateCallback = &SoundSampleChannel::OnSourceState;
    source->StateUser = channel;
    return channel;
}

void SoundSampleChannel::Destroy(SoundSampleChannel* channel)
{
    if (!channel)
        return;
    // Cleared before ReleaseSample detaches the source, so that a state change caused by the
    // teardown is not reported to the owner.
    channel->m_source->StateCallback = nullptr;
    channel->ReleaseSample();
    SoundCore& core = channel->m_owner->Context().Core();
    if (channel->m_is3D)
        core.ReleaseSource3D(channel->m_source);
    else
        core.ReleaseSource2D(channel->m_source);
    SoundDelete(channel);
}

// Turns the source's play bits into events for the owner; values other than playing, stopped and
// ended report nothing. ReleaseSample leaves bank and index as they were, so a stop caused by its
// detach still names the right sample.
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
    // The filter depends on the channel count, which is known only now that the source has data.
    ApplyLowpass();
    return true;
}

bool SoundSampleChannel::QueueBlock(SoundSampleBuffer* buffer)
{
    const SoundSampleDescription& d = buffer->Description();
    // The buffer itself travels as the last field, and OnBufferDone gets it back as Owner when the
    // block has played.
    SoundSourceBuffer shape{d.Data, d.Format, d.Channels, d.Rate, d.Length, buffer};
    if (m_source->QueueBuffer(shape, 0, 0)) {
        ApplyLowpass();
        return true;
    }
    SoundCheckResult();
    return false;
}

bool SoundSampleChannel::QueueSample(SoundSample* sample, int32_t bankId, int32_t index)
{
    // The previous sample is let go first, so passing null simply empties the channel.
    ReleaseSample();
    if (!sample)
        return false;
    // The low-pass comes back once the new data is there and is of one channel.
    (void)m_source->SetLowpass(nullptr);
    // Stays set if a later step fails, so that the next ReleaseSample still calls Finish on it.
    m_sample = sample;
    m_bankId = bankId;
    m_index = index;
    if (!sample->IsStreamed()) {
        SoundSampleBuffer* only = sample->GetFirstBuffer();
        if (!only || !AttachBuffer(only))
            return false;
        m_state = State::Idle;
        return true;
    }
    // One block plays while the next waits behind it.
    if (!m_source->InitQueue(2, &SoundSampleChannel::OnBufferDone, this)) {
        SoundCheckResult();
        m_source->Detach();
        return false;
    }
    SoundSampleBuffer* first = sample->GetFirstBuffer();
    // A missing first block is no failure: Service asks again until it arrives.
    if (!first) {
        m_state = State::Waiting;
        return true;
    }
    if (!QueueBlock(first)) {
        m_source->Detach();
        return false;
    }
    // The second slot is still free, and Streaming makes the next Service fill it.
    m_state = State::Streaming;
    return true;
}

bool SoundSampleChannel::Start(bool loop)
{
    if (!m_sample)
        return false;
    m_loop = loop;
    // The sample must know too, since a stream's end depends on whether it loops.
    m_sample->SetLoop(loop);
    m_started = true;
    // Nothing is queued to play yet; Service sees StartWaiting and starts the source along with
    // the first block.
    if (m_state == State::Waiting) {
        m_state = State::StartWaiting;
        return true;
    }
    // A stream's source loops: it plays on as long as blocks come, and the stream says when the
    // sample ends.
    const bool streamed = m_sample->IsStreamed();
    if (!m_source->Play(loop || streamed)) {
        SoundCheckResult();
        return false;
    }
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
        // Read before the state is overwritten below: a stream that was queued but not started
        // gets its block and stays silent.
        const bool start = m_state == State::StartWaiting;
        if (!QueueBlock(first)) {
            m_state = State::Idle;
            return;
        }
        m_state = State::Streaming;
        if (start && !m_source->Play(true))
            SoundCheckResult();
        return;
    }
    if (m_state != State::Streaming)
        return;
    SoundSampleBuffer* next = m_sample->GetNextBuffer();
    if (!next) {
        // Nothing more is coming: the channel plays out what it has queued.
        if (m_sample->ReleaseBuffer(nullptr) == kSoundSampleEnded)
            m_state = State::Idle;
        return;
    }
    // With this block queued, OnBufferDone fetches the ones after it. If the source refuses the
    // block, the state stays Idle as well and the channel is done once the source stops.
    m_state = State::Idle;
    if (!QueueBlock(next))
        return;
    // The queue ran dry before this block came: the source ended and plays on with it.
    if (m_started && !m_source->IsActive() && !m_source->Play(true))
        SoundCheckResult();
}

void SoundSampleChannel::OnBufferDone(SoundSource* source, const SoundSourceQueueSnapshot& queue, void* user)
{
    auto* channel = static_cast<SoundSampleChannel*>(user);
    // A queue emptied as a whole (stop, detach) hands nothing back one by one.
    if (!source->IsActive() || !queue.LastReleased || !channel->m_sample)
        return;
    auto* done = static_cast<SoundSampleBuffer*>(const_cast<void*>(queue.LastReleased->Owner));
    // The finished block goes back before the next is asked for. A single stream alternates
    // between two buffers, so the one it hands out next is the very one that just finished, and
    // its data pointer must be read before it is overwritten.
    if (channel->m_sample->ReleaseBuffer(done) == kSoundSampleEnded) {
        channel->m_state = State::Idle;
        return;
    }
    SoundSampleBuffer* next = channel->m_sample->GetNextBuffer();
    if (!next) {
        channel->m_state = State::Streaming; // more follows but is not there yet
        return;
    }
    channel->m_state = State::Idle;
    channel->QueueBlock(next);
}

void SoundSampleChannel::ReleaseSample()
{
    m_state = State::Idle;
    m_started = false;
    // The source lets go of the data before Finish tells the sample that it is no longer needed.
    if (m_source && (m_source->HasBuffer || m_source->HasQueue()))
        m_source->Detach();
    if (m_sample)
        m_sample->Finish();
    m_buffer = nullptr;
    m_sample = nullptr;
}

void SoundSampleChannel::Stop()
{
    // A start still waiting for its block is only taken back: the sample stays queued up and a
    // later Start can arm it again.
    if (m_state == State::StartWaiting)
        m_state = State::Waiting;
    else
        m_state = State::Idle;
    m_started = false;
    m_source->Stop();
}

// An inactive source alone does not mean done: it may be paused, waiting for a first block, or a
// started stream that ran dry and goes on with the next block. Only past those cases does the
// source decide.
bool SoundSampleChannel::IsDone() const
{
    if (m_paused)
        return false;
    if (m_state == State::Waiting || m_state == State::StartWaiting)
        return false;
    if (m_state == State::Streaming && m_started)
        return false;
    return !m_source->IsActive();
}

void SoundSampleChannel::SetVolume(int32_t millibels)
{
    // Summed in 64 bits so that extreme values cannot wrap before the clamp: -9500 with an offset
    // of -800 gives -10300 and ends at -10000, while -100 with +300 ends at 0.
    int64_t volume = int64_t(millibels) + m_volumeOffset;
    volume = volume < -10000 ? -10000 : volume > 0 ? 0 : volume;
    m_source->SetVolume(int32_t(volume));
}

void SoundSampleChannel::SetPitchRatio(float ratio)
{
    // A ratio of 4 with a factor of 3 would be 12 and is held to 10.
    float pitch = ratio * m_pitchFactor;
    pitch = pitch < 0.01f ? 0.01f : pitch > 10.0f ? 10.0f : pitch;
    m_source->SetPitch(pitch);
}

void SoundSampleChannel::SetPan(float pan)
{
    float value = pan + m_panOffset;
    m_source->SetPan(value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value);
}

void SoundSampleChannel::SetLowpass(uint32_t hertz)
{
    // Remembered because ApplyLowpass runs again for each buffer attached or queued.
    m_lowpass = hertz;
    ApplyLowpass();
}

void SoundSampleChannel::ApplyLowpass()
{
    // Reads the channel count from the attached buffer, or else from the queue's first block. With
    // neither there, mono is false and the filter stays off until data comes.
    const bool mono = m_source->HasBuffer ? m_source->Buffer.Channels == 1
                                          : m_source->Queue.HasFirst && m_source->Queue.FirstChannels == 1;
    // A gentle slope without a peak at the cut-off.
    const LowpassParams record{m_lowpass, 0.7071f};
    (void)m_source->SetLowpass(m_lowpass != 0 && mono ? &record : nullptr);
}

void SoundSampleChannel::SetPosition(const SoundVector& position)
{
    // Adding the offset on each call keeps the channel displaced from the sound as it moves.
    m_source->SetPosition(
        SoundVector{position.X + m_positionOffset.X, position.Y + m_positionOffset.Y, position.Z + m_positionOffset.Z});
}

void SoundSampleChannel::SetVelocity(const SoundVector& velocity)
{
    m_source->SetVelocity(velocity);
}

void SoundSampleChannel::SetShape(const SoundObject3DParams& p)
{
    m_source->SetDistances(p.MinDistance, p.MaxDistance, p.ReferenceDistance);
    const SoundVector cone{p.ConeOrientation[0], p.ConeOrientation[1], p.ConeOrientation[2]};
    m_source->SetCone(cone, p.ConeInsideAngle, p.ConeOutsideAngle, p.ConeOutsideVolume);
    m_source->SetHeadRelative(p.HeadRelative);
    m_source->SetMuteBeyondMax(p.MuteBeyondMax);
    m_source->SetSpread(p.Spread);
}

void SoundSampleChannel::Pause(bool on)
{
    // A repeated pause must not get further: it would find the source already stopped and
    // overwrite m_interrupted with false, and the sound would not resume.
    if (on == m_paused)
        return;
    m_paused = on;
    if (on) {
        m_interrupted = m_source->IsActive();
        // Stops the source directly rather than through Stop, so m_state and m_started survive for
        // the resume.
        if (m_interrupted)
            m_source->Stop();
        return;
    }
    // Only what the pause cut off goes on: a source that had not begun yet was stopped rather
    // than ended and starts now; one that had run out before the pause stays done.
    const bool interrupted = m_interrupted;
    m_interrupted = false;
    const uint32_t state = m_source->PlayState();
    // Resuming also needs the channel to be started and to hold a sample still; a Stop or
    // ReleaseSample during the pause therefore keeps it quiet.
    if (interrupted && m_started && m_sample && (state == kSoundSourceEnded || state == kSoundSourceStopped))
        m_source->Play((m_source->State & kSoundSourceLooping) != 0 || m_loop || m_sample->IsStreamed());
}
