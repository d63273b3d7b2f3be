/*
 * Runs the life of one playing copy of a sound object: it schedules play-throughs, counts loops,
 * pauses, reports events and keeps the parameters its channels are heard with. The object supplies
 * the starting values in the constructor and in Prepare, which has to come before any 2-D or 3-D
 * setter can succeed. Play starts or schedules the first play-through, and Update then starts the
 * due ones. Setters store a value and raise a bit in m_dirty; the next Update has the kind push
 * the marked values to its channels and then clears the bits. A new channel skips the bits and
 * gets every value at once from NewChannel.
 */
#include "engine/sound/banks/SoundInstance.h"

#include "engine/sound/banks/SoundEffectRecord.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/banks/SoundSelector.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"

#include <cmath>
#include <cstring>

// Pitch, volume and callback are copied here, so a later change of those fields in the object does
// not reach this instance by itself.
SoundInstance::SoundInstance(SoundObject* object, bool reportAsObject)
    : m_object(object), m_pitch(object->PitchRatio), m_volume(object->Volume), m_callback(object->Callback),
      m_callbackUser(object->CallbackUser), m_callbackMask(object->CallbackMask), m_reportAsObject(reportAsObject)
{
}

SoundInstance::~SoundInstance()
{
    // The notification still reads the bank id and index from m_object, so the object has to
    // outlive its instances.
    if (!m_reportAsObject)
        NotifyEvent(kSoundEventInstanceDestroyed);
    SoundDelete(m_effects);
    SoundFree(m_table);
}

bool SoundInstance::SetTableValue(uint32_t index, float value)
{
    // Without a table the count is 0, so this one test also refuses every index then.
    if (index >= m_tableCount || !std::isfinite(value))
        return false;
    if (m_table[index] != value) {
        m_table[index] = value;
        // A 3-D entry value is one coordinate of a position offset, so it has to travel with the
        // position; a 2-D one travels with the pan.
        m_dirty |= m_has3D ? kDirtyPosition : kDirtyPan;
    }
    return true;
}

float SoundInstance::EntryPan(int32_t entry) const
{
    // An entry of -1 turns into the largest uint32_t, which lies past the table, so TableValue
    // answers 0 for a channel without an entry.
    return m_has3D ? 0.0f : TableValue(uint32_t(entry));
}

SoundVector SoundInstance::EntryOffset(int32_t entry) const
{
    if (!m_has3D || entry < 0)
        return SoundVector{};
    // Three floats per entry: entry 2 reads values 6, 7 and 8.
    const uint32_t i = uint32_t(entry) * 3;
    return SoundVector{TableValue(i), TableValue(i + 1), TableValue(i + 2)};
}

namespace {
SoundVector InstanceOffsetBy(const SoundVector& a, const SoundVector& b)
{
    return SoundVector{a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

bool InstanceEffectWriter(const ZefGuid& set, uint32_t property, void* source, const void* value, uint32_t size,
                          void* user)
{
    auto* context = static_cast<SoundPlayContext*>(user);
    // The context answers 0 for success, while the record's writer type wants true.
    return context->SetEffectProperty(set, property, static_cast<SoundSource*>(source), value, size) == 0;
}
} // namespace

bool SoundInstance::SetEffectProperty(const ZefGuid& set, uint32_t property, const void* value, uint32_t size)
{
    if (!m_has3D)
        return false;
    if (!m_effects) {
        // The first write settles the kind of record; a later write with another set goes into the
        // same one.
        m_effects = SoundNew<SoundEffectRecord>(set == kSoundEaxSourceSet);
        if (!m_effects) {
            SoundRecordError(kSoundOutOfMemory);
            return false;
        }
    }
    m_effects->SetProperty(property, value, size);
    // A write the record ignored leaves its mask as it was, so with nothing else pending no push
    // is asked for; the answer is true all the same.
    if (m_effects->ChangeMask() != 0)
        m_dirty |= kDirtyEffects;
    return true;
}

bool SoundInstance::GetEffectProperty(const ZefGuid& set, uint32_t property, void* value, uint32_t size) const
{
    if (!m_has3D)
        return false;
    if (!m_effects) {
        // Unwritten: the defaults of the kind the set names.
        const SoundEffectRecord defaults(set == kSoundEaxSourceSet);
        return defaults.GetProperty(property, value, size);
    }
    return m_effects->GetProperty(property, value, size);
}

SoundPlayContext& SoundInstance::Context() const
{
    return *m_object->Context;
}

uint64_t SoundInstance::Now() const
{
    return m_object->Context->Core().Now();
}

int32_t SoundInstance::Prepare()
{
    // The 2-D values win when an object has both. With neither, both flags stay false and the pan,
    // position and velocity setters refuse.
    if (m_object->Params2D) {
        m_has2D = true;
        m_pan = m_object->Params2D->Pan;
        m_panSpread = m_object->Params2D->PanSpread;
    } else if (m_object->Params3D) {
        const SoundObject3DParams& p = *m_object->Params3D;
        m_has3D = true;
        m_position = SoundVector{p.Position[0], p.Position[1], p.Position[2]};
        m_positionSpread = SoundVector{p.PositionSpread[0], p.PositionSpread[1], p.PositionSpread[2]};
        m_velocity = SoundVector{p.Velocity[0], p.Velocity[1], p.Velocity[2]};
        // The instance's own copy of what was written to its object.
        if (m_object->Attachment && !m_effects) {
            m_effects = SoundNew<SoundEffectRecord>(*m_object->Attachment);
            if (!m_effects)
                return kSoundOutOfMemory;
        }
    }
    // The instance's own copy of the object's per-entry values.
    if (m_object->EntryTable && m_object->EntryCount > 0 && !m_table) {
        // This relies on m_has3D being settled above: 5 entries make 15 floats for a 3-D sound and
        // 5 for any other.
        const uint32_t count = uint32_t(m_object->EntryCount) * (m_has3D ? 3u : 1u);
        m_table = static_cast<float*>(SoundAlloc(sizeof(float) * count));
        if (!m_table)
            return kSoundOutOfMemory;
        std::memcpy(m_table, m_object->EntryTable, sizeof(float) * count);
        m_tableCount = count;
    }
    return 0;
}

void SoundInstance::StopNow()
{
    // With no loops and no start left, Update cannot begin another play-through. The channels
    // themselves are left to the kinds.
    m_loops = 0;
    m_nextStart = kSoundNoStart;
    SetState(kSoundInstanceFinished);
}

bool SoundInstance::Play()
{
    return PlayAfter(0);
}

bool SoundInstance::PlayAfter(uint64_t delay)
{
    // The whole state word is compared, so a set pause bit refuses the call too.
    if (m_state != kSoundInstanceStopped) {
        SoundRecordError(kSoundWrongState);
        return false;
    }
    SetState(kSoundInstanceStarted);
    // LoopCount counts the repeats after the first: 0 gives one play-through, 2 gives three, and a
    // negative count gives -1, which is not counted down. It must be set before ScheduleNextStart,
    // which schedules nothing at 0.
    m_loops = m_object->LoopCount < 0 ? -1 : m_object->LoopCount + 1;
    ScheduleNextStart();
    // Adding to kSoundNoStart would wrap round to a small tick that looks long overdue.
    if (m_nextStart != kSoundNoStart)
        m_nextStart += delay;
    m_firstPending = true;
    // A start still ahead is left to Update; otherwise the first play-through begins within this
    // call and its result is the answer.
    if (m_nextStart != kSoundNoStart && m_nextStart > Now())
        return true;
    return StartPlayThrough();
}

bool SoundInstance::PlayOrResume()
{
    if (IsPaused()) {
        SetPaused(false);
        return true;
    }
    return Play();
}

void SoundInstance::ScheduleNextStart()
{
    if (m_loops == 0) {
        m_nextStart = kSoundNoStart;
        return;
    }
    uint64_t start = Now();
    // A maximum of 0 turns the delay off, whatever the minimum is. With 100 and 300 the range is
    // 200, so the start falls 100 ticks from now plus a draw from 0 to 200.
    if (m_object->MaxStartDelay != 0) {
        // The difference in 32 bits, taken from the unsigned ticks: no signed sum can overflow,
        // whatever delays an object holds.
        uint32_t range = uint32_t(uint64_t(m_object->MaxStartDelay) - uint64_t(m_object->MinStartDelay));
        start +=
            uint64_t(m_object->MinStartDelay) + uint64_t(uint32_t(SoundRandomRange(0, int32_t(range & 0x7FFFFFFF))));
    }
    m_nextStart = start;
}

void SoundInstance::BeginPlayThrough()
{
    SetState(kSoundInstanceRunning);
    // The loop is taken off before scheduling, so the last play-through finds 0 and leaves no next
    // start. The next start counts from the beginning of this play-through, not from its end.
    if (m_loops > 0)
        --m_loops;
    ScheduleNextStart();
}

void SoundInstance::ReportPlayThrough()
{
    if (m_firstPending) {
        m_firstPending = false;
        NotifyEvent(kSoundEventFirstPlayThrough);
    }
    NotifyEvent(kSoundEventPlayThrough);
}

void SoundInstance::SetPaused(bool on)
{
    if (on == IsPaused())
        return;
    if (on) {
        // A finished or stopped instance has nothing to hold, so pausing it is ignored.
        if (State() == kSoundInstanceFinished || State() == kSoundInstanceStopped)
            return;
        PauseChannels(true);
        m_pauseTime = Now();
        m_state |= kSoundInstancePaused;
        return;
    }
    // The wait is moved on by the time spent paused: a start at 5000, paused at 1000 and resumed
    // at 1400, becomes 5400. An unscheduled start must stay kSoundNoStart.
    if (m_nextStart != kSoundNoStart)
        m_nextStart += Now() - m_pauseTime;
    PauseChannels(false);
    m_state &= ~uint32_t(kSoundInstancePaused);
}

bool SoundInstance::Update()
{
    bool started = true;
    // A due start that the kind is not ready for keeps its time and is tried again at the next
    // Update.
    if (!IsPaused() && m_loops != 0 && m_nextStart != kSoundNoStart && Now() >= m_nextStart && ReadyForPlayThrough())
        started = StartPlayThrough();
    UpdateChannels();
    bool pushed = PushParameters();
    // The bits and the effect mask go after PushParameters has returned, since every channel reads
    // the same ones; clearing them earlier would leave later channels with old values.
    m_dirty = 0;
    if (m_effects)
        m_effects->ClearChanges();
    return started && pushed;
}

void SoundInstance::SetVolume(int32_t millibels)
{
    m_volume = millibels;
    m_dirty |= kDirtyVolume;
}

void SoundInstance::SetVolumeGain(float gain)
{
    SetVolume(SoundGainToMillibels(gain));
}

float SoundInstance::GetVolumeGain() const
{
    return SoundMillibelsToGain(m_volume);
}

bool SoundInstance::SetLowpass(float hertz)
{
    if (!(std::isfinite(hertz) && hertz >= 0.0f))
        return false;
    // Within the filter's own range: it clamps its cut-off to 200..8000 hertz.
    const uint32_t cutOff = hertz == 0.0f ? 0u : uint32_t(hertz < 200.0f ? 200.0f : hertz > 8000.0f ? 8000.0f : hertz);
    // The stored value is in whole hertz: 50 becomes 200, 440.7 becomes 440, 12000 becomes 8000,
    // and 0 stays 0 for no filter.
    if (cutOff != m_lowpass) {
        m_lowpass = cutOff;
        m_dirty |= kDirtyLowpass;
    }
    return true;
}

void SoundInstance::SetPitch(float ratio)
{
    m_pitch = ratio;
    m_dirty |= kDirtyPitch;
}

bool SoundInstance::SetPan(float pan)
{
    if (!m_has2D)
        return false;
    m_pan = pan;
    m_dirty |= kDirtyPan;
    return true;
}

bool SoundInstance::SetPosition(const SoundVector& position)
{
    if (!m_has3D)
        return false;
    m_position = position;
    m_dirty |= kDirtyPosition;
    return true;
}

bool SoundInstance::SetVelocity(const SoundVector& velocity)
{
    if (!m_has3D)
        return false;
    m_velocity = velocity;
    // Velocity has no bit of its own; PushChangedParameters sends position and velocity together.
    m_dirty |= kDirtyPosition;
    return true;
}

void SoundInstance::SetCallback(SoundEventCallback callback, void* user, uint32_t mask)
{
    m_callback = callback;
    m_callbackUser = user;
    m_callbackMask = mask;
}

void SoundInstance::NotifyEventAt(intptr_t a, intptr_t b, uint32_t event)
{
    if (!m_callback || (m_callbackMask & event) == 0)
        return;
    void* source = m_reportAsObject ? static_cast<void*>(m_object) : static_cast<void*>(this);
    m_callback(source, m_object->BankId, m_object->Index, event, a, b, m_callbackUser);
}

SoundObject3DParams SoundInstance::TotalShape() const
{
    return m_object->Params3D ? *m_object->Params3D : SoundObject3DParams{};
}

int32_t SoundInstance::GetEffectiveVolume() const
{
    // Millibels add where gains would multiply: -600 in a group at -1000 gives -1600. A negative
    // group number means no group.
    int32_t volume = m_volume;
    if (m_object->VolumeGroup >= 0)
        volume += m_object->Context->GroupVolume(m_object->VolumeGroup);
    return volume;
}

void SoundInstance::MakeVariation(int32_t* volumeOffset, float* pitchFactor, float* panOffset,
                                  SoundVector* offset) const
{
    // Spreads beyond the whole millibel scale or ten octaves add nothing but overflow.
    const auto draw = [](int32_t spread, int32_t limit) {
        // The draw is centred on 0: a spread of 300 takes 0 to 600 and subtracts 300. The limit
        // also keeps 2 * r within 32 bits.
        const int32_t r = spread <= 0 ? 0 : (spread > limit ? limit : spread);
        return r == 0 ? 0 : SoundRandomRange(0, 2 * r) - r;
    };
    *volumeOffset = draw(m_object->VolumeSpread, 10000);
    // 1200 cents make an octave, so 600 gives a factor of about 1.414 and the limit of 12000 gives
    // 1024.
    const int32_t cents = draw(m_object->PitchSpread, 12000);
    *pitchFactor = cents == 0 ? 1.0f : std::exp2(float(cents) / 1200.0f);
    *panOffset = m_has2D ? SoundRandomSpread(m_panSpread) : 0.0f;
    *offset = m_has3D ? SoundVector{SoundRandomSpread(m_positionSpread.X), SoundRandomSpread(m_positionSpread.Y),
                                    SoundRandomSpread(m_positionSpread.Z)}
                      : SoundVector{};
}

SoundSampleChannel* SoundInstance::NewChannel(int32_t sampleBankId, int32_t sampleIndex, float entryPitch,
                                              int32_t entry, int32_t entryVolume)
{
    SoundSample* sample = Context().GetSampleHandle(sampleBankId, sampleIndex);
    if (!sample) {
        SoundRecordError(2);
        return nullptr;
    }
    int32_t volumeOffset;
    float pitchFactor;
    float panOffset;
    SoundVector offset;
    // Drawn once per channel, so each new channel differs while later parameter pushes leave its
    // variation alone.
    MakeVariation(&volumeOffset, &pitchFactor, &panOffset, &offset);
    // Held where the sum cannot overflow; the channel clamps its volume to -10000..0 anyway.
    int64_t volume = int64_t(volumeOffset) + entryVolume;
    volumeOffset = int32_t(volume < -20000 ? -20000 : volume > 20000 ? 20000 : volume);
    SoundSampleChannel* channel =
        SoundSampleChannel::Create(this, m_has3D, pitchFactor * entryPitch, volumeOffset, panOffset, offset);
    if (!channel)
        return nullptr;
    if (!channel->QueueSample(sample, sampleBankId, sampleIndex)) {
        SoundSampleChannel::Destroy(channel);
        return nullptr;
    }
    // The entry has to be set first, because ApplyAllParameters reads it back for the pan or
    // position offset.
    channel->SetEntry(entry);
    ApplyAllParameters(*channel);
    return channel;
}

void SoundInstance::ApplyAllParameters(SoundSampleChannel& channel)
{
    channel.SetVolume(TotalVolume());
    channel.SetPitchRatio(TotalPitch());
    channel.SetLowpass(TotalLowpass());
    if (m_has3D) {
        channel.SetPosition(InstanceOffsetBy(TotalPosition(), EntryOffset(channel.Entry())));
        channel.SetVelocity(TotalVelocity());
        channel.SetShape(TotalShape());
        // A new source starts from the defaults: every effect property goes to it.
        if (const SoundEffectRecord* effects = SharedEffects())
            effects->Apply(channel.Source(), true, &InstanceEffectWriter, &Context());
    } else
        channel.SetPan(TotalPan() + EntryPan(channel.Entry()));
}

bool SoundInstance::PushChangedParameters(SoundSampleChannel& channel)
{
    if (m_dirty & kDirtyVolume)
        channel.SetVolume(TotalVolume());
    if (m_dirty & kDirtyPitch)
        channel.SetPitchRatio(TotalPitch());
    if (m_dirty & kDirtyLowpass)
        channel.SetLowpass(TotalLowpass());
    if (m_dirty & kDirtyPan)
        channel.SetPan(TotalPan() + EntryPan(channel.Entry()));
    // A position bit on an instance that is not 3-D, as an owner's MarkDirty could leave, is
    // passed over.
    if ((m_dirty & kDirtyPosition) && m_has3D) {
        channel.SetPosition(InstanceOffsetBy(TotalPosition(), EntryOffset(channel.Entry())));
        channel.SetVelocity(TotalVelocity());
    }
    bool effects = true;
    const SoundEffectRecord* shared = SharedEffects();
    // Unlike for a new channel, just the properties in the record's change mask are written. The
    // mask is left standing for the other channels that share the record.
    if ((m_dirty & kDirtyEffects) && shared)
        effects = shared->Apply(channel.Source(), false, &InstanceEffectWriter, &Context());
    return SoundCheckResult() && effects;
}
