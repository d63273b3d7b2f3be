#include "engine/sound/core/SoundSource.h"

#include "engine/sound/support/SoundTicks.h"

uint32_t SoundSourceBufferFrames(const SoundSourceBuffer& buffer)
{
    uint32_t bytes = buffer.Format == 1 ? 2u : buffer.Format == 2 ? 1u : 0u;
    uint32_t frame = bytes * buffer.Channels;
    // Without a rate the buffer would never end.
    return frame == 0 || buffer.Rate == 0 ? 0 : buffer.Length / frame;
}

bool SoundSource::Initialise(uint32_t flags)
{
    Flags = flags;
    State = 0;
    Dirty = 0xFFFFFFFFu;
    Updates3D = 0;
    Pushes = 0;
    Buffer = SoundSourceBuffer{};
    HasBuffer = false;
    Volume = 0;
    Gain = 1.0f;
    Pitch = 1.0f;
    Pan = 0.0f;
    Position = SoundVector{};
    Cursor = 0.0;
    StateCallback = nullptr;
    StateUser = nullptr;
    return true;
}

void SoundSource::Shutdown()
{
    StateCallback = nullptr;
    StateUser = nullptr;
    State = 0;
    Dirty = 0;
    HasBuffer = false;
    Buffer = SoundSourceBuffer{};
}

void SoundSource::Update3D(const SoundCore&, uint32_t mask)
{
    Dirty |= mask;
    ++Updates3D;
}

void SoundSource::PushChanges(uint64_t now)
{
    Dirty = 0;
    LastPush = now;
    ++Pushes;
}

void SoundSource::SetState(uint32_t state)
{
    state &= kSoundSourcePlayMask;
    if (state == PlayState())
        return;
    State = (State & ~uint32_t(kSoundSourcePlayMask)) | state;
    if (state == kSoundSourceStopped)
        State &= ~uint32_t(kSoundSourceLooping);
    if (StateCallback)
        StateCallback(this, State & 0xFFFF, StateUser);
}

bool SoundSource::SetBuffer(const SoundSourceBuffer* buffer)
{
    if (buffer && SoundSourceBufferFrames(*buffer) == 0)
        return false;
    SetState(kSoundSourceStopped);
    Cursor = 0.0;
    HasBuffer = buffer != nullptr;
    Buffer = buffer ? *buffer : SoundSourceBuffer{};
    return true;
}

void SoundSource::SetVolume(int32_t millibels)
{
    if (millibels == Volume)
        return;
    Volume = millibels;
    Gain = SoundMillibelsToGain(millibels);
    Dirty |= kSoundSourceDirtyVolume;
}

void SoundSource::SetPitch(float ratio)
{
    if ((Flags & kSoundSourceTakesPitch) == 0 || ratio == Pitch)
        return;
    Pitch = ratio;
    Dirty |= kSoundSourceDirtyPitch;
}

void SoundSource::SetPan(float pan)
{
    if (pan == Pan)
        return;
    Pan = pan;
    Dirty |= kSoundSourceDirtyPan;
}

void SoundSource::SetPosition(const SoundVector& position)
{
    if (position == Position)
        return;
    Position = position;
    Dirty |= kSoundSourceDirtyPosition;
}

bool SoundSource::Play(bool loop)
{
    if (!HasBuffer)
        return false;
    uint32_t before = PlayState();
    if (before == kSoundSourceStopped)
        SetState(kSoundSourceStarting);
    else if (before == kSoundSourceEnded)
        SetState(kSoundSourceRestarting);
    if (loop != ((State & kSoundSourceLooping) != 0)) {
        State ^= kSoundSourceLooping;
        if (before != kSoundSourceStopped)
            Dirty |= kSoundSourceDirtyPlayFlags;
    }
    return true;
}

void SoundSource::Stop()
{
    if (!IsActive())
        return;
    SetState(PlayState() == kSoundSourceStarting ? kSoundSourceStopped : kSoundSourceEnded);
}

void SoundSource::AdvanceBlock(int32_t frames, int32_t mixRate)
{
    uint32_t state = PlayState();
    if (state == kSoundSourceStarting || state == kSoundSourceRestarting) {
        SetState(kSoundSourcePlaying);
        return;
    }
    if (state != kSoundSourcePlaying || !HasBuffer || mixRate <= 0)
        return;
    double length = double(SoundSourceBufferFrames(Buffer));
    Cursor += double(frames) * double(Buffer.Rate) / double(mixRate) * double(Pitch);
    if (Cursor < length)
        return;
    if (State & kSoundSourceLooping) {
        while (Cursor >= length)
            Cursor -= length;
        return;
    }
    Cursor = 0.0;
    SetState(kSoundSourceStopped);
}
