/*
 * Plays a static buffer or a ring of queued buffers, through a voice borrowed from the device or
 * by counting frames itself. Setters store a value and raise a dirty bit. Update3D turns positions
 * into listener-relative values in Voicing; Update then hands Voicing and the dirty bits to the
 * voice and clears them, so Update3D has to come first for a move to be heard in the same block.
 * Without a voice AdvanceBlock does the timekeeping. Play-state changes go through SetState, which
 * counts and returns the voice and tells the owner.
 */
#include "engine/sound/core/SoundSource.h"

#include "engine/sound/core/SoundCore.h"
#include "engine/sound/core/SoundSourceEnvironment.h"
#include "engine/sound/output/SoundDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
float SoundSourceDot(const SoundVector& a, const SoundVector& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

SoundVector SoundSourceMinus(const SoundVector& a, const SoundVector& b)
{
    return SoundVector{a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

// The 3-D renderer of the voice: the first of the three positioner flags set, else the basic one.
uint32_t SoundSourceOutputKind(uint32_t flags)
{
    // With several flags set the lowest wins: 0x600000 gives 0x200000.
    for (uint32_t kind : {0x100000u, 0x200000u, 0x400000u})
        if (flags & kind)
            return kind;
    return 0;
}

// More slots than a stream ever keeps ahead is a caller's mistake, not a reason to allocate.
constexpr uint32_t kSoundSourceMaxQueue = 64;

VoiceBufferFormat SoundSourceVoiceFormat(const SoundSourceBuffer& buffer)
{
    // The sample bytes are not copied, just pointed to, so they have to stay in place as long as
    // the source may play them.
    return VoiceBufferFormat{buffer.Format, buffer.Channels, buffer.Rate, buffer.Length, 0, 0, buffer.Data};
}
} // namespace

uint32_t SoundSourceBufferFrames(const SoundSourceBuffer& buffer)
{
    // Format 1 has two bytes a sample and format 2 one. For example, 4410 bytes of two-channel
    // format 1 make frames of 4 bytes and give 1102 frames; the two bytes left over are dropped.
    // An unknown format gives a frame of 0 bytes, which is caught before the division.
    uint32_t bytes = buffer.Format == 1 ? 2u : buffer.Format == 2 ? 1u : 0u;
    uint32_t frame = bytes * buffer.Channels;
    // Without a rate the buffer would never end.
    return frame == 0 || buffer.Rate == 0 ? 0 : buffer.Length / frame;
}

bool SoundSource::Initialise(uint32_t flags)
{
    delete Environment;
    Environment = nullptr;
    Flags = flags;
    State = 0;
    // All bits set, so the first Update3D cannot take its early return and works out the
    // listener-relative values.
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
    Velocity = SoundVector{};
    MinDistance = 1.0f;
    MaxDistance = 3.402823466e+38f;
    ReferenceDistance = 1.0f;
    RolloffFactor = 1.0f;
    ConeOrientation = SoundVector{0.0f, 0.0f, 1.0f};
    ConeInside = ConeOutside = 360;
    ConeOutsideGain = 1.0f;
    Cursor = 0.0;
    StateCallback = nullptr;
    StateUser = nullptr;
    // The voice is forgotten here, not given back, and the queue ring below is likewise not freed.
    // A source that has been in use must go through Shutdown before it is initialised again.
    Voice = nullptr;
    Voicing = VoiceSource{};
    Voicing.Flags = flags;
    Voicing.OutputKind = SoundSourceOutputKind(flags);
    // Is3D and Device are read here but not set by Initialise, so both must be in place before the
    // call.
    if (!Is3D && (flags & (kSoundSourceMillibelTable | kSoundSourceGainTable)))
        BuildLevelTables();
    // A 2-D source that does not compute its own sends starts without any.
    Voicing.RoomLevel = Is3D || (flags & 0x80) ? 0 : -10000;
    VoiceBuffer = VoiceBufferFormat{};
    Queue = SoundSourceQueue{};
    return true;
}

void SoundSource::BuildLevelTables()
{
    uint32_t count = 0;
    uint32_t mask = 0;
    if (Device) {
        const SoundDeviceCaps& caps = Device->Caps();
        mask = caps.SpeakerMask;
        // Held to 8 because the level arrays have eight entries; a negative channel count becomes
        // 0.
        count = uint32_t(std::clamp(caps.OutputChannels, 0, 8));
    }
    uint32_t filled = 0;
    // Walks the speaker bits upwards and stops when there is an entry for each channel. Mask 0x33
    // with four channels gives entries for 0x1, 0x2, 0x10 and 0x20; with two channels just the
    // first two. Without a device the tables have no entries.
    for (uint32_t bit = 0; bit < 32 && filled < count; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        MillibelLevels[filled] = SpeakerLevel{1u << bit, 0.0f};
        GainLevels[filled] = SpeakerLevel{1u << bit, 1.0f};
        ++filled;
    }
    // Voicing gets pointers into this source's own arrays, so a source must not be copied or moved
    // by value once they are set.
    if (Flags & kSoundSourceMillibelTable) {
        Voicing.TableA = MillibelLevels;
        Voicing.CountA = filled;
    }
    if (Flags & kSoundSourceGainTable) {
        Voicing.TableB = GainLevels;
        Voicing.CountB = filled;
    }
}

bool SoundSource::AttachEnvironment(SoundEaxContext& context)
{
    if (!(Flags & kSoundSourceHasEnvironment) || Environment)
        return false;
    Environment = new (std::nothrow) SoundSourceEnvironment(context, *this);
    if (!Environment)
        return false;
    Environment->GiveLevels();
    return true;
}

// The callbacks are cleared before anything is released, so the owner hears nothing from a source
// being torn down. Reset is called in its own right because ReleaseQueue returns at once when
// there is no queue, and a source with a static buffer may hold a voice too.
void SoundSource::Shutdown()
{
    delete Environment;
    Environment = nullptr;
    StateCallback = nullptr;
    StateUser = nullptr;
    Queue.Callback = nullptr;
    ReleaseQueue(true);
    Reset();
    State = 0;
    Dirty = 0;
    HasBuffer = false;
    Buffer = SoundSourceBuffer{};
}

void SoundSource::Update3D(const SoundCore& core, uint32_t mask)
{
    ++Updates3D;
    // The mask joins the source's own bits before the test below, so a change on the listener's
    // side makes an unmoved source compute again.
    Dirty |= mask;
    Voicing.DistanceScale = core.DistanceScale();
    Voicing.SpreadScale = core.SpreadScale();
    Voicing.HFReference = core.HFReference() > 0 ? uint32_t(core.HFReference()) : 5000u;
    if ((Dirty & kSoundSourceDirty3D) == 0)
        return;
    // The nearest listener hears the source (the first wins ties); without one the source sits at
    // the origin of an unturned listener.
    const SoundListenerRecord* nearest = nullptr;
    // Squared distances sort the same way as distances, which spares a square root for each
    // listener.
    float best = 0.0f;
    for (const SoundListNode* node = core.Pool(SoundCore::kPoolListeners).FirstUsed(); node; node = node->Next) {
        // The cast holds because Node is the first member of SoundListenerRecord; putting another
        // member before it would break this loop.
        const auto* record = reinterpret_cast<const SoundListenerRecord*>(node);
        const SoundVector offset = SoundSourceMinus(Position, record->Position);
        const float squared = SoundSourceDot(offset, offset);
        if (!nearest || squared < best) {
            nearest = record;
            best = squared;
        }
    }
    // A default record: at the origin, at rest and unturned. A head-relative source is measured
    // against it as well, so its position is taken as already relative to the listener.
    const SoundListenerRecord still;
    const SoundListenerRecord& listener = nearest && !(State & kSoundSourceHeadRelative) ? *nearest : still;
    const SoundVector offset = SoundSourceMinus(Position, listener.Position);
    SoundVector right = listener.Right;
    right.X *= core.HandednessFactor();
    // The offset expressed along the listener's right, up and forward axes. A source at (0, 0, 5)
    // heard by an unturned listener at the origin gives (0, 0, 5), so direction (0, 0, 1) and
    // distance 5.
    const SoundVector relative{SoundSourceDot(offset, right), SoundSourceDot(offset, listener.Up),
                               SoundSourceDot(offset, listener.Forward)};
    const float distance = std::sqrt(SoundSourceDot(relative, relative));
    // A source right on the listener has no direction and would divide by zero; it is put straight
    // ahead at distance 0, as is one whose distance is not finite.
    if (distance > 0.0f && std::isfinite(distance)) {
        Voicing.Direction[0] = relative.X / distance;
        Voicing.Direction[1] = relative.Y / distance;
        Voicing.Direction[2] = relative.Z / distance;
        Voicing.Distance = distance;
    } else {
        Voicing.Direction[0] = Voicing.Direction[1] = 0.0f;
        Voicing.Direction[2] = 1.0f;
        Voicing.Distance = 0.0f;
    }
    // The distance rule: (reference / distance held to the minimum and maximum) ^ rolloff.
    const float held = std::clamp(Voicing.Distance, MinDistance, std::max(MinDistance, MaxDistance));
    const float exponent = core.RolloffFactor() * RolloffFactor;
    // With reference 1, minimum 1, maximum 50 and exponent 1, distance 4 gives 0.25, distance 0.5
    // is held to 1 and gives 1, and distance 100 is held to 50 and gives 0.02. The held distance
    // can be 0 when the minimum is 0, and then the gain is 1 instead of a division by zero.
    const float gain = held > 0.0f ? std::pow(ReferenceDistance / held, exponent) : 1.0f;
    // The power can overflow or come out as NaN; such a gain becomes silence and does not reach
    // the voice.
    Voicing.DistanceGain = std::isfinite(gain) && gain > 0.0f ? gain : 0.0f;
    // Holding the distance to the maximum just stops the level from falling further. Silence from
    // the maximum on needs this flag.
    if ((State & kSoundSourceMuteBeyondMax) && Voicing.Distance >= MaxDistance)
        Voicing.DistanceGain = 0.0f;
    // The cone gets the offset before it is turned into listener axes, because ConeOrientation is
    // given in the same axes as Position.
    Voicing.ConeGain = ConeGain(offset);
    // The Doppler ratio from the closing speed along the direction.
    const SoundVector closing = SoundSourceMinus(Velocity, listener.Velocity);
    const SoundVector direction{Voicing.Direction[0], Voicing.Direction[1], Voicing.Direction[2]};
    const float ratio = 1.0f - SoundSourceDot(direction, closing) * core.DopplerRatio();
    Voicing.DopplerRatio = std::isfinite(ratio) ? std::max(0.0f, ratio) : 1.0f;
    // These are raised even when the source itself did not move, since a turned or moved listener
    // changes the values the voice must take over.
    Dirty |= kSoundSourceDirtyPosition | kSoundSourceDirtyVelocity | kSoundSourceDirtyDistances;
}

float SoundSource::ConeGain(const SoundVector& offset) const
{
    if (ConeInside >= 360 && ConeOutside >= 360)
        return 1.0f;
    // The whole angle of the cone that just holds the listener: twice the angle between the
    // orientation and the way to the listener.
    const SoundVector toListener{-offset.X, -offset.Y, -offset.Z};
    const SoundVector& o = ConeOrientation;
    const SoundVector cross{o.Y * toListener.Z - o.Z * toListener.Y, o.Z * toListener.X - o.X * toListener.Z,
                            o.X * toListener.Y - o.Y * toListener.X};
    // The cross product's length and the dot product both grow with the lengths of the two
    // vectors, so atan2 gives the right angle without normalising either.
    const float sine = std::sqrt(SoundSourceDot(cross, cross));
    const float cosine = SoundSourceDot(o, toListener);
    if (!std::isfinite(sine) || !std::isfinite(cosine) || (sine == 0.0f && cosine == 0.0f))
        return 1.0f; // at the source, or no orientation: inside
    const float angle = 2.0f * std::atan2(sine, cosine) * (180.0f / 3.14159265f);
    const float inside = float(std::min<uint32_t>(ConeInside, 360));
    // The outer angle is raised to at least the inner one. When they are equal, an angle past the
    // inner one returns at the outer test, so the division at the end does not see a zero width.
    const float outside = std::max(inside, float(std::min<uint32_t>(ConeOutside, 360)));
    if (angle <= inside)
        return 1.0f;
    if (angle >= outside)
        return ConeOutsideGain;
    // Linear between the two angles: inner 90, outer 180 and outer gain 0.5 with a listener 67.5
    // degrees off the axis give an angle of 135 and a gain of 1 - 0.5 * 45 / 90 = 0.75.
    return 1.0f + (ConeOutsideGain - 1.0f) * (angle - inside) / (outside - inside);
}

void SoundSource::Update(uint64_t now)
{
    LastPush = now;
    ++Pushes;
    // Play raises the volume, pitch, pan and 3-D bits again when it borrows a voice, so clearing
    // them here does not lose those values.
    if (!Voice) {
        Dirty = 0;
        return;
    }
    Voicing.Flags = Flags;
    Voicing.Dirty = Dirty;
    Voicing.Buffer = HasBuffer ? &VoiceBuffer : nullptr;
    Voicing.Owner = this;
    Voicing.BufferDone = HasQueue() ? &SoundSource::OnVoiceBufferDone : nullptr;
    RebuildPendingView();
    Voicing.Loop = (State & kSoundSourceLooping) != 0;
    Voicing.Pitch = Pitch;
    Voicing.Gain = Gain;
    Voicing.Pan = Pan;
    const uint32_t before = State & 0xFFFF;
    const uint32_t play = PlayState();
    int32_t answer = int32_t(play);
    // Any other play state skips these calls and stands as its own answer.
    if (play == kSoundSourceStarting)
        answer = HasQueue() ? Voice->Cue(Voicing, now) : Voice->Start(Voicing);
    else if (play == kSoundSourceRestarting)
        answer = Voice->Restart(now);
    // Either value is enough: a voice that answers playing to its start mixes its first block in
    // this same call, and one already playing carries on.
    if ((answer | int32_t(play)) & (kSoundSourcePlaying | kSoundSourceReleasing))
        answer = Voice->ProcessBlock(Voicing, now);
    Dirty = 0;
    // The earlier value still has the looping bit, so a looping source can get here with no change
    // of play state (0x102 against an answer of 2). SetState compares the play state alone and
    // then returns.
    if (uint32_t(answer) != before) {
        // A change to stopped gives the voice back and clears Voice, so the voice must not be used
        // after this.
        SetState(uint32_t(answer));
        // A queued source that finished gives back whatever it still held.
        if (answer == kSoundSourceStopped && Queue.HasFirst)
            ReleaseQueue(false);
    }
}

// Unrolls the ring into the flat Pending array the voice reads, oldest entry first, and starts its
// reading at 0 again. The entries point into the slots, so the view has to be rebuilt whenever a
// slot is filled or released.
void SoundSource::RebuildPendingView()
{
    Voicing.Queue = HasQueue() ? Queue.Pending : nullptr;
    Voicing.QueueCount = 0;
    Voicing.QueueRead = 0;
    if (!HasQueue())
        return;
    for (uint32_t i = 0; i < Queue.Queued; ++i) {
        // With capacity 4, Read 3 and two buffers queued, this takes slots 3 and 0 in that order.
        SoundSourceQueue::Slot& slot = Queue.Slots[(Queue.Read + i) % Queue.Capacity];
        // The low word comes first: words 5 and 1 give 0x100000005.
        Queue.Pending[i] = VoiceQueuedBuffer{&slot.Voice, uint64_t(slot.WordA) | (uint64_t(slot.WordB) << 32)};
    }
    Voicing.QueueCount = Queue.Queued;
}

void SoundSource::OnVoiceBufferDone(VoiceSource& voicing, const VoiceBufferFormat* buffer)
{
    // The voice calls a plain function pointer; Owner, set before the voice is used, leads back to
    // the source.
    auto* source = static_cast<SoundSource*>(voicing.Owner);
    // The voice plays the queue oldest first, so what it finished is the oldest entry.
    if (source && source->Queue.Queued && &source->Queue.Slots[source->Queue.Read].Voice == buffer)
        source->ReleaseOldestQueued();
    // The voice reads on from the new view: the next entry is now the first.
    if (source)
        source->RebuildPendingView();
}

void SoundSource::ReleaseOldestQueued()
{
    SoundSourceQueue& q = Queue;
    if (q.Queued == 0)
        return;
    SoundSourceQueue::Slot& slot = q.Slots[q.Read];
    // The shape is copied out before the slot is cleared, because the callback gets a pointer to
    // it. That pointer leads into the queue, so what it shows changes with the next release.
    q.LastReleased = slot.Shape;
    q.HasLastReleased = true;
    slot = SoundSourceQueue::Slot{};
    // The slot is cleared and the index moved on before the callback runs, so the callback can
    // queue a new buffer into the freed room. With capacity 4, slot 3 is followed by slot 0.
    q.Read = (q.Read + 1) % q.Capacity;
    --q.Queued;
    Cursor = 0.0;
    if (q.Callback)
        q.Callback(this, SoundSourceQueueSnapshot{q.Capacity, q.Queued, q.Read, &q.LastReleased}, q.User);
}

void SoundSource::ReleaseQueue(bool freeRing)
{
    if (!HasQueue())
        return;
    // The voice reads the slots through the pending view, so it is stopped and given back before
    // they are cleared.
    Reset();
    SoundSourceQueue& q = Queue;
    for (uint32_t i = 0; i < q.Capacity; ++i)
        q.Slots[i] = SoundSourceQueue::Slot{};
    q.Write = q.Read = q.Queued = 0;
    q.LastReleased = SoundSourceBuffer{};
    q.HasLastReleased = false;
    // Lifts the tie to the first buffer's format, so the next buffer queued may have another
    // format or channel count.
    q.HasFirst = false;
    q.FirstFormat = q.FirstChannels = 0;
    Cursor = 0.0;
    // The callback may queue again, so the ring is freed only after it.
    if (q.Callback)
        q.Callback(this, SoundSourceQueueSnapshot{q.Capacity, 0, 0, nullptr}, q.User);
    if (freeRing) {
        // Pending lies behind the slots in the same block, so this one call frees both.
        SoundFree(q.Slots);
        // This also sets the capacity to 0, from which HasQueue tells that the source is no longer
        // a queued one.
        q = SoundSourceQueue{};
        Voicing.Queue = nullptr;
        Voicing.QueueCount = Voicing.QueueRead = 0;
        Voicing.BufferDone = nullptr;
    }
}

bool SoundSource::InitQueue(uint32_t capacity, SoundSourceQueueCallback callback, void* user)
{
    // Cleared first, so the earlier queue's callback is not called for the buffers dropped here.
    Queue.Callback = nullptr;
    ReleaseQueue(true);
    Reset();
    HasBuffer = false;
    Buffer = SoundSourceBuffer{};
    VoiceBuffer = VoiceBufferFormat{};
    Cursor = 0.0;
    // The earlier queue and the static buffer are already gone at this point, so a refusal, here
    // or for want of memory, leaves the source stopped and empty.
    if (capacity == 0 || capacity > kSoundSourceMaxQueue) {
        SoundSetError(kSoundSampleMemory);
        return false;
    }
    const size_t slotBytes = sizeof(SoundSourceQueue::Slot) * capacity;
    void* block = SoundAlloc(slotBytes + sizeof(VoiceQueuedBuffer) * capacity);
    if (!block) {
        SoundSetError(kSoundSampleMemory);
        return false;
    }
    auto* slots = static_cast<SoundSourceQueue::Slot*>(block);
    // The block is raw memory, so the slots have to be constructed in place; QueueBuffer relies on
    // Used starting out false.
    for (uint32_t i = 0; i < capacity; ++i)
        new (slots + i) SoundSourceQueue::Slot{};
    auto* pending = reinterpret_cast<VoiceQueuedBuffer*>(static_cast<uint8_t*>(block) + slotBytes);
    for (uint32_t i = 0; i < capacity; ++i)
        new (pending + i) VoiceQueuedBuffer{};
    Queue.Slots = slots;
    Queue.Pending = pending;
    Queue.Capacity = capacity;
    Queue.Callback = callback;
    Queue.User = user;
    return true;
}

bool SoundSource::QueueBuffer(const SoundSourceBuffer& buffer, uint32_t wordA, uint32_t wordB)
{
    SoundSourceQueue& q = Queue;
    // A 3-D source positions one channel; a buffer without frames would never end.
    if (!HasQueue() || SoundSourceBufferFrames(buffer) == 0 || ((Is3D || HasFilter()) && buffer.Channels > 1) ||
        (q.HasFirst && (buffer.Format != q.FirstFormat || buffer.Channels != q.FirstChannels))) {
        SoundSetError(kSoundBufferMismatch);
        return false;
    }
    SoundSourceQueue::Slot& slot = q.Slots[q.Write];
    // Slots are filled and released in ring order, so the next one to write is still in use just
    // when the ring is full.
    if (slot.Used) {
        SoundSetError(kSoundQueueFull);
        return false;
    }
    slot.Shape = buffer;
    slot.Voice = SoundSourceVoiceFormat(buffer);
    slot.WordA = wordA;
    slot.WordB = wordB;
    slot.Used = true;
    q.Write = (q.Write + 1) % q.Capacity;
    ++q.Queued;
    // The first buffer fixes the format and channel count for those after it, until the queue is
    // emptied as a whole.
    if (!q.HasFirst) {
        q.HasFirst = true;
        q.FirstFormat = buffer.Format;
        q.FirstChannels = buffer.Channels;
    }
    RebuildPendingView();
    return true;
}

void SoundSource::Detach()
{
    // InitQueue drops the static buffer and SetBuffer frees the ring, so there is just one of the
    // two to drop.
    if (HasQueue())
        ReleaseQueue(true);
    else
        SetBuffer(nullptr);
}

void SoundSource::SetState(uint32_t state)
{
    state &= kSoundSourcePlayMask;
    const uint32_t old = PlayState();
    // Setting the state the source already has does nothing, and the owner is not called.
    if (state == old)
        return;
    // The device counts a voice while its source is playing or releasing, so going from one of
    // these to the other leaves the count alone.
    const bool sounding = old == kSoundSourcePlaying || old == kSoundSourceReleasing;
    if (Voice && Device) {
        if ((state == kSoundSourceStopped || state == kSoundSourceEnded) && sounding)
            Device->UncountVoice(Voice);
        else if (state == kSoundSourcePlaying && !sounding)
            Device->CountVoice(Voice);
        // An ended source is uncounted but keeps its voice for a restart; a stopped one hands it
        // back.
        if (state == kSoundSourceStopped) {
            Device->ReleaseVoice(Voice);
            Voice = nullptr;
        }
    }
    State = (State & ~uint32_t(kSoundSourcePlayMask)) | state;
    // Looping does not outlive a stop; Play sets it anew for each start.
    if (state == kSoundSourceStopped)
        State &= ~uint32_t(kSoundSourceLooping);
    // The callback comes last, when the voice and the state word are settled. A looping source
    // that begins to play after its start reports 0x102.
    if (StateCallback)
        StateCallback(this, State & 0xFFFF, StateUser);
}

void SoundSource::Reset()
{
    // A change to stopped returns the voice and clears the pointer, so the release below has
    // something to do just when the source was stopped already.
    SetState(kSoundSourceStopped);
    // An ended source still holds its voice.
    if (Voice && Device)
        Device->ReleaseVoice(Voice);
    Voice = nullptr;
}

bool SoundSource::SetBuffer(const SoundSourceBuffer* buffer)
{
    // The checks come before anything is released, so a refused buffer leaves the source as it
    // was, still playing what it had.
    if (buffer && SoundSourceBufferFrames(*buffer) == 0)
        return false;
    // A filter works on one channel.
    if (buffer && buffer->Channels > 1 && HasFilter()) {
        SoundSetError(kSoundBufferMismatch);
        return false;
    }
    ReleaseQueue(true);
    Reset();
    Cursor = 0.0;
    HasBuffer = buffer != nullptr;
    Buffer = buffer ? *buffer : SoundSourceBuffer{};
    VoiceBuffer = VoiceBufferFormat{};
    if (buffer)
        VoiceBuffer = SoundSourceVoiceFormat(*buffer);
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

namespace {
bool SourceModTime(float t)
{
    return std::isfinite(t) && t >= 0.0f;
}

bool SourceModDepth(float d)
{
    return std::isfinite(d) && std::fabs(d) <= kSoundMaxModDepth;
}

// The record, or nothing; a refused one is recorded.
template <class Record>
bool SourceTakeModRecord(const Record* record, bool fits, const Record*& slot, uint32_t& dirty, uint32_t bit)
{
    // The fit is false for no record too, so the pointer is tested as well: none passes and clears
    // the slot.
    if (record && !fits) {
        SoundRecordError(kSoundBadParameter);
        return false;
    }
    slot = record;
    // The bit is raised even for the record already set, so a caller that changed its contents can
    // set it again to have it noticed.
    dirty |= bit;
    return true;
}
} // namespace

bool SoundSource::SetVolumeEnvelope(const VolumeEnvelope* r)
{
    // The sustain needs no test for a finite number, since a NaN fails both comparisons.
    const bool fits = r && SourceModTime(r->delay) && SourceModTime(r->attack) && SourceModTime(r->hold) &&
                      SourceModTime(r->decay) && SourceModTime(r->release) && r->sustain >= 0.0f && r->sustain <= 1.0f;
    return SourceTakeModRecord(r, fits, Voicing.VolumeEnv, Dirty, kSoundSourceDirtyVolumeEnvelope);
}

bool SoundSource::SetPitchEnvelope(const PitchEnvelope* r)
{
    const bool fits = r && SourceModTime(r->delay) && SourceModTime(r->attack) && SourceModTime(r->hold) &&
                      SourceModTime(r->decay) && SourceModTime(r->release) && r->sustain >= 0.0f &&
                      r->sustain <= 1.0f && SourceModDepth(r->pitchDepth) && SourceModDepth(r->filterDepth);
    return SourceTakeModRecord(r, fits, Voicing.PitchEnv, Dirty, kSoundSourceDirtyPitchEnvelope);
}

bool SoundSource::SetVibrato(const VibratoLfo* r)
{
    const bool fits = r && SourceModTime(r->delay) && SourceModTime(r->rate) && SourceModDepth(r->depth);
    return SourceTakeModRecord(r, fits, Voicing.Vibrato, Dirty, kSoundSourceDirtyVibrato);
}

bool SoundSource::SetTremolo(const TremoloLfo* r)
{
    const bool fits = r && SourceModTime(r->delay) && SourceModTime(r->rate) && SourceModDepth(r->pitchDepth) &&
                      SourceModDepth(r->filterDepth) && r->volumeDepth >= -10000 && r->volumeDepth <= 10000;
    return SourceTakeModRecord(r, fits, Voicing.Tremolo, Dirty, kSoundSourceDirtyTremolo);
}

bool SoundSource::SetLowpass(const LowpassParams* record)
{
    if (record && !(std::isfinite(record->resonance) && record->resonance > 0.0f)) {
        SoundSetError(kSoundBadParameter);
        return false;
    }
    if (record && !TakesOneChannelOnly())
        return false;
    // Nothing to do when none is asked for and none is set, or when the values equal the source's
    // own copy. Values are compared and not pointers, so a changed record at the same address is
    // taken over.
    if (!record ? !Voicing.Lowpass
                : Voicing.Lowpass && record->frequency == LowpassRecord.frequency &&
                      record->resonance == LowpassRecord.resonance)
        return true;
    if (record)
        LowpassRecord = *record;
    Voicing.Lowpass = record ? &LowpassRecord : nullptr;
    Dirty |= kSoundSourceDirtyLowpass;
    // The shelf is dropped with its own dirty bit, so the voice learns of both changes.
    if (record && Is3D && Voicing.Shelf) {
        Voicing.Shelf = nullptr;
        Dirty |= kSoundSourceDirtyShelf;
    }
    return true;
}

bool SoundSource::SetShelf(const ShelfParams* record)
{
    if (record && !(std::isfinite(record->resonance) && record->resonance > 0.0f && std::isfinite(record->gain) &&
                    record->gain >= 0.0f)) {
        SoundSetError(kSoundBadParameter);
        return false;
    }
    if (record && !TakesOneChannelOnly())
        return false;
    if (!record ? !Voicing.Shelf
                : Voicing.Shelf && record->frequency == ShelfRecord.frequency && record->gain == ShelfRecord.gain &&
                      record->resonance == ShelfRecord.resonance)
        return true;
    if (record)
        ShelfRecord = *record;
    Voicing.Shelf = record ? &ShelfRecord : nullptr;
    Dirty |= kSoundSourceDirtyShelf;
    // The counterpart of the rule in SetLowpass: on a 3-D source the filter set last is the one
    // that stays.
    if (record && Is3D && Voicing.Lowpass) {
        Voicing.Lowpass = nullptr;
        Dirty |= kSoundSourceDirtyLowpass;
    }
    return true;
}

bool SoundSource::TakesOneChannelOnly() const
{
    // The first buffer's channel count speaks for the whole queue, since QueueBuffer refuses one
    // that differs.
    const bool wide = (HasBuffer && Buffer.Channels > 1) || (Queue.HasFirst && Queue.FirstChannels > 1);
    if (wide)
        SoundSetError(kSoundBufferMismatch);
    return !wide;
}

void SoundSource::SetReleaseTime(uint64_t time)
{
    // The time goes straight to the voice and is not kept here, so one given before Play has no
    // effect.
    if (Voice && IsActive())
        Voice->SetReleaseTime(time);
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

void SoundSource::SetVelocity(const SoundVector& velocity)
{
    if (velocity == Velocity)
        return;
    Velocity = velocity;
    Dirty |= kSoundSourceDirtyVelocity;
}

void SoundSource::SetCone(const SoundVector& orientation, uint32_t inside, uint32_t outside, int32_t outsideLevel)
{
    const float gain = SoundMillibelsToGain(outsideLevel);
    // The outer level is compared as a gain, the form in which it is kept.
    if (orientation == ConeOrientation && inside == ConeInside && outside == ConeOutside && gain == ConeOutsideGain)
        return;
    ConeOrientation = orientation;
    ConeInside = inside;
    ConeOutside = outside;
    ConeOutsideGain = gain;
    // These bits lie within kSoundSourceDirty3D, so the next Update3D works out the cone gain
    // again.
    Dirty |= 0x380000; // cone orientation, angles and outer level
}

void SoundSource::SetHeadRelative(bool on)
{
    if (on == ((State & kSoundSourceHeadRelative) != 0))
        return;
    State ^= kSoundSourceHeadRelative;
    // The whole 3-D group is raised because the switch changes which listener the source is
    // measured against.
    Dirty |= kSoundSourceDirty3D;
}

void SoundSource::SetSpread(float spread)
{
    // The clamp would let a NaN through, so it is caught first.
    const float held = std::isnan(spread) ? 1.0f : std::clamp(spread, 0.0f, 1.0f);
    if (held == Voicing.Spread)
        return;
    Voicing.Spread = held;
    Dirty |= kSoundSourceDirtySpread;
}

void SoundSource::SetMuteBeyondMax(bool on)
{
    if (on == ((State & kSoundSourceMuteBeyondMax) != 0))
        return;
    State ^= kSoundSourceMuteBeyondMax;
    Dirty |= kSoundSourceDirtyDistances;
}

void SoundSource::SetDistances(float minimum, float maximum, float reference)
{
    // Distances come from bank data: what is not a distance keeps the default.
    auto sane = [](float value, float fallback) { return std::isfinite(value) && value >= 0.0f ? value : fallback; };
    minimum = sane(minimum, 1.0f);
    // Minimum 10 with maximum 5 gives 10 for both, so the range stays in order. An infinite
    // maximum counts as no distance and takes the default.
    maximum = std::max(minimum, sane(maximum, 3.402823466e+38f));
    reference = sane(reference, 1.0f);
    if (minimum == MinDistance && maximum == MaxDistance && reference == ReferenceDistance)
        return;
    MinDistance = minimum;
    MaxDistance = maximum;
    ReferenceDistance = reference;
    Dirty |= kSoundSourceDirtyDistances;
}

bool SoundSource::Play(bool loop)
{
    if (!HasBuffer && Queue.Queued == 0) {
        SoundSetError(kSoundPlayWithoutData);
        return false;
    }
    uint32_t before = PlayState();
    // An ended source still has its voice and skips this. On a device that lends none, the source
    // starts without a voice and AdvanceBlock keeps its time.
    if (before == kSoundSourceStopped && !Voice && Device && Device->LendsVoices()) {
        Voicing.Flags = Flags;
        Voicing.Buffer = HasBuffer ? &VoiceBuffer : nullptr;
        Voicing.Owner = this;
        RebuildPendingView();
        // On failure the source is still stopped, and the state callback has not been called.
        if (Device->AcquireSourceVoice(Is3D, Flags, Voicing, &Voice) != 0 || !Voice) {
            Voice = nullptr;
            return false;
        }
        // The voice starts from the source's values on its first block.
        Dirty |=
            kSoundSourceDirtyVolume | kSoundSourceDirtyPitch | kSoundSourceDirtyPan | (Is3D ? kSoundSourceDirty3D : 0u);
    }
    // For a source in any other play state, Play can change just the looping bit.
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
    // The voice stops at once (a later stop time is not asked for here).
    if (Voice)
        Voice->SetStopTime(0);
    // A source that has not begun goes straight to stopped and gives its voice back. Any other
    // keeps its voice, or without one its Cursor, so that Play can go on from there.
    SetState(PlayState() == kSoundSourceStarting ? kSoundSourceStopped : kSoundSourceEnded);
}

void SoundSource::AdvanceBlock(int32_t frames, int32_t mixRate)
{
    if (Voice)
        return; // the voice keeps the time
    uint32_t state = PlayState();
    // The first block just makes the change to playing; Cursor moves from the next block on.
    if (state == kSoundSourceStarting || state == kSoundSourceRestarting) {
        SetState(kSoundSourcePlaying);
        return;
    }
    if (state != kSoundSourcePlaying || mixRate <= 0)
        return;
    if (HasQueue()) {
        AdvanceQueued(frames, mixRate);
        return;
    }
    if (!HasBuffer)
        return;
    double length = double(SoundSourceBufferFrames(Buffer));
    // Output frames become buffer frames: 480 frames at 48000 with a buffer rate of 24000 and
    // pitch 1.5 move the cursor by 360.
    Cursor += double(frames) * double(Buffer.Rate) / double(mixRate) * double(Pitch);
    if (Cursor < length)
        return;
    if (State & kSoundSourceLooping) {
        // Taking the length off keeps the part of the block past the end. A short buffer can wrap
        // several times: cursor 360 with length 100 ends at 60. The length is above 0 because
        // SetBuffer refuses a buffer without frames.
        while (Cursor >= length)
            Cursor -= length;
        return;
    }
    // Set back before the state change, so a callback that plays the source again starts at the
    // first frame.
    Cursor = 0.0;
    SetState(kSoundSourceStopped);
}

void SoundSource::AdvanceQueued(int32_t frames, int32_t mixRate)
{
    // Without a voice the queue keeps time the same way: the oldest buffer plays, and once its
    // frames are through it is given back and the next one goes on. The rate of the one playing
    // carries over what is left of the block.
    double left = double(frames) / double(mixRate);
    while (left > 0.0 && Queue.Queued) {
        const SoundSourceBuffer& playing = Queue.Slots[Queue.Read].Shape;
        const double length = double(SoundSourceBufferFrames(playing));
        const double step = double(playing.Rate) * double(Pitch);
        // A pitch of 0 or less would divide by zero or run backwards, so the queue stands still
        // and the source stays playing.
        if (step <= 0.0)
            break;
        // Seconds until the buffer ends. At rate 1000 and pitch 1, a cursor at 95 of 100 frames
        // needs 0.005 s; a block of 0.01 s then leaves 0.005 s for the next buffer.
        const double need = (length - Cursor) / step;
        if (need > left) {
            Cursor += left * step;
            return;
        }
        left -= need;
        // This also sets Cursor to 0 and clears the slot behind the reference above, which must
        // not be read afterwards. A buffer queued by the callback is picked up by the loop in the
        // same block.
        ReleaseOldestQueued();
    }
    // The ring itself is kept, so more buffers can be queued and played without another InitQueue.
    if (Queue.Queued == 0) {
        SetState(kSoundSourceStopped);
        ReleaseQueue(false);
    }
}
