#pragma once
// One playing (or ready-to-play) copy of a sound object: volume, pitch, pan or 3-D position, the
// loops left, the start of its next play-through, pause bookkeeping and its event callback. The
// kinds own the channels that really sound; this base runs the states every kind shares:
// stopped -> Play -> started -> first play-through -> running -> finished -> stopped.
#include "engine/sound/banks/SoundPlayContext.h"
#include "engine/sound/core/SoundListenerRecord.h"

#include <cstdint>

class SoundEffectRecord;
struct SoundObject3DParams;
class SoundObject;
class SoundSampleChannel;
class SoundCompositeInstance;
class SoundLayeredInstance;
class SoundSampleChoiceInstance;

enum SoundInstanceState : uint32_t
{
    kSoundInstanceStarted = 1,
    kSoundInstanceRunning = 2,
    kSoundInstanceFinished = 3,
    kSoundInstanceStopped = 4,
    kSoundInstanceStateMask = 0xF,
    kSoundInstancePaused = 0x10,
};

enum SoundInstanceEvent : uint32_t
{
    kSoundEventFirstPlayThrough = 1,
    kSoundEventFinished = 2,
    kSoundEventPlayThrough = 4,
    kSoundEventChannelPlaying = 8,
    kSoundEventChannelStopped = 16,
    kSoundEventInstanceDestroyed = 32,
    kSoundEventObjectDestroyed = 64,
};

// (source, object bank id, object index, event, word a, word b, user word).
using SoundEventCallback = void (*)(void* source, int32_t bankId, int32_t objectIndex, uint32_t event, intptr_t a,
                                    intptr_t b, void* user);

constexpr uint64_t kSoundNoStart = ~uint64_t(0);

class SoundInstance
{
public:
    SoundInstance(SoundObject* object, bool reportAsObject);
    virtual ~SoundInstance();
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Kinds: make their tables; the base copies the object's 2-D or 3-D values. 0 or -1.
    virtual int32_t Prepare();
    virtual SoundSampleChoiceInstance* AsSampleChoice() { return nullptr; }
    virtual SoundLayeredInstance* AsLayered() { return nullptr; }
    virtual SoundCompositeInstance* AsComposite() { return nullptr; }
    // Stops every channel now: no loops left, nothing scheduled, finished.
    virtual void StopNow();
    // The channels playing samples of that bank stop and let them go.
    virtual void StopChannelsOfSample(int32_t sampleBankId) = 0;

    // From stopped only (3 recorded otherwise); the first play-through starts now or at its
    // scheduled start.
    bool Play();
    // An owner's changes reach the instances it owns as their own.
    uint32_t DirtyBits() const { return m_dirty; }
    void MarkDirty(uint32_t bits) { m_dirty |= bits; }
    // Plays with the first play-through that much later (runtime clock ticks).
    bool PlayAfter(uint64_t delay);
    // Paused: resumes; else plays.
    bool PlayOrResume();
    bool StopNowChecked()
    {
        StopNow();
        return true;
    }
    void SetPaused(bool on);
    // Once per update from the object: due play-throughs start, ended channels go, changed
    // parameters reach the sources. False when a step failed.
    bool Update();

    void SetVolume(int32_t millibels);
    void SetVolumeGain(float gain);
    void SetPitch(float ratio);
    int32_t GetVolume() const { return m_volume; }
    float GetVolumeGain() const;
    float GetPitch() const { return m_pitch; }
    // The cut-off of a low-pass every channel of the instance is heard through, in hertz (from
    // 200 to 8000; 0 = none). False, with nothing changed, for a value that is not a finite
    // number of 0 or more.
    bool SetLowpass(float hertz);
    uint32_t GetLowpass() const { return m_lowpass; }
    // 2-D instances only (false otherwise).
    bool SetPan(float pan);
    float GetPan() const { return m_pan; }
    bool Is3D() const { return m_has3D; }
    // 3-D instances only: position and velocity as the runtime holds them.
    bool SetPosition(const SoundVector& position);
    bool SetVelocity(const SoundVector& velocity);
    const SoundVector& GetPosition() const { return m_position; }
    const SoundVector& GetVelocity() const { return m_velocity; }

    // 3-D instances only (false otherwise): a write of the sound's room-effect properties, kept in
    // its effect record (made on the first write: the large kind for the source set, else the
    // small one) and handed to its sources; nothing is checked until a source takes it.
    bool SetEffectProperty(const ZefGuid& set, uint32_t property, const void* value, uint32_t size);
    bool GetEffectProperty(const ZefGuid& set, uint32_t property, void* value, uint32_t size) const;
    const SoundEffectRecord* EffectRecord() const { return m_effects; }
    // The per-entry values of an object with an entry table (a sample group), copied for the
    // instance: a pan offset per entry for a 2-D sound, an x, y, z position offset per entry for
    // a 3-D one, added to what the entry's channel gets. False for an instance without a table,
    // an index past it or a value that is not a finite number.
    bool SetTableValue(uint32_t index, float value);
    uint32_t TableValueCount() const { return m_tableCount; }
    float TableValue(uint32_t index) const { return index < m_tableCount ? m_table[index] : 0.0f; }
    // The record the channels are heard with: a part of another instance shares its owner's.
    virtual const SoundEffectRecord* SharedEffects() const { return m_effects; }
    void SetCallback(SoundEventCallback callback, void* user, uint32_t mask);
    void NotifyEvent(uint32_t event) { NotifyEventAt(0, 0, event); }
    void NotifyEventAt(intptr_t a, intptr_t b, uint32_t event);

    // The own volume plus the object's volume group's level.
    int32_t GetEffectiveVolume() const;
    // What the channels get: an instance of its own answers its own values; one that belongs to
    // another combines them with its owner's.
    virtual int32_t TotalVolume() const { return GetEffectiveVolume(); }
    virtual float TotalPitch() const { return m_pitch; }
    virtual float TotalPan() const { return m_pan; }
    virtual uint32_t TotalLowpass() const { return m_lowpass; }
    virtual SoundVector TotalPosition() const { return m_position; }
    virtual SoundVector TotalVelocity() const { return m_velocity; }
    // The distances, cone and flags a 3-D instance's sources take (3-D instances only).
    virtual SoundObject3DParams TotalShape() const;
    uint32_t State() const { return m_state & kSoundInstanceStateMask; }
    bool IsPaused() const { return (m_state & kSoundInstancePaused) != 0; }
    int32_t LoopsLeft() const { return m_loops; }
    uint64_t NextStart() const { return m_nextStart; }
    SoundObject* Object() const { return m_object; }
    SoundPlayContext& Context() const;

protected:
    // The kind starts its channels; every kind runs BeginPlayThrough first.
    virtual bool StartPlayThrough() = 0;
    // Removes ended channels and moves running -> finished -> stopped.
    virtual void UpdateChannels() = 0;
    // Hands changed parameters to the playing channels.
    virtual bool PushParameters() = 0;
    virtual void PauseChannels(bool on) { (void)on; }
    // Whether a due play-through may start now (a kind that plays one sample at a time waits
    // for the previous to end).
    virtual bool ReadyForPlayThrough() const { return true; }

    // The part every kind's play-through shares: running, one loop fewer, the next one scheduled.
    void BeginPlayThrough();
    void ScheduleNextStart();
    uint64_t Now() const;
    void SetState(uint32_t state) { m_state = (m_state & ~uint32_t(kSoundInstanceStateMask)) | state; }
    // Random variation of a new channel.
    void MakeVariation(int32_t* volumeOffset, float* pitchFactor, float* panOffset, SoundVector* offset) const;
    // A new channel of this instance for a sample, with every parameter applied; none when it
    // cannot be made (the code recorded). entryVolume (millibels) joins the channel's own offset.
    SoundSampleChannel* NewChannel(int32_t sampleBankId, int32_t sampleIndex, float entryPitch, int32_t entry = -1,
                                   int32_t entryVolume = 0);
    void ApplyAllParameters(SoundSampleChannel& channel);
    bool PushChangedParameters(SoundSampleChannel& channel);
    bool HasChanges() const { return m_dirty != 0; }
    // Events of an owned instance go where its owner's go.
    void TakeCallbackOf(const SoundInstance& owner, uint32_t keepMask)
    {
        SetCallback(owner.m_callback, owner.m_callbackUser, owner.m_callbackMask & keepMask);
    }
    // After the kind's first play-through started: event 1 once, then event 4.
    void ReportPlayThrough();

    SoundObject* m_object;

private:
    enum Dirty : uint32_t
    {
        kDirtyPitch = 1,
        kDirtyVolume = 2,
        kDirtyPan = 4,
        kDirtyPosition = 8,
        kDirtyEffects = 16,
        kDirtyLowpass = 32,
    };

    float m_pitch;
    int32_t m_volume;
    int32_t m_loops = 0;
    uint64_t m_nextStart = kSoundNoStart;
    uint32_t m_dirty = 0;
    bool m_firstPending = false;
    uint64_t m_pauseTime = 0;
    uint32_t m_state = kSoundInstanceStopped;
    bool m_has2D = false;
    bool m_has3D = false;
    float m_pan = 0.0f;
    float m_panSpread = 0.0f;
    uint32_t m_lowpass = 0;
    SoundVector m_position;
    SoundVector m_positionSpread;
    SoundVector m_velocity;
    SoundEventCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    uint32_t m_callbackMask = 0;
    bool m_reportAsObject;
    SoundEffectRecord* m_effects = nullptr; // owned
    float* m_table = nullptr;               // owned
    uint32_t m_tableCount = 0;

    float EntryPan(int32_t entry) const;
    SoundVector EntryOffset(int32_t entry) const;
};
