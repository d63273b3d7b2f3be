/*
 * Plays one voice by pulling PCM frames from a buffer or a queue of buffers, resampling, filtering
 * and mixing them a block at a time. Start or Cue binds data to the ring; ProcessBlock first runs
 * UpdateParameters for envelopes, gains and filters, then fills the context's work planes through
 * Fetch, while AdvanceData loads what follows when the ring runs dry. Carried frames and a 12-bit
 * fractional phase link one Fetch to the next, so loops and queued buffers join without a gap.
 */
#include "engine/sound/output/SoftwareVoice.h"

#include "engine/sound/dsp/ReverbEffect.h"

#include <algorithm>
#include <cstring>

namespace {
// A block that keeps finding a handful of frames (a loop of one frame, say) still ends: past
// this many passes the rest of the block is silence.
constexpr int kSoftwareVoiceMaxPasses = 1024;
} // namespace

// Taking as many frames as are left, or more, empties the ring and puts Read back to 0, so callers
// may ask for too many without running past the data.
void VoiceSampleRing::Consume(uint32_t n)
{
    if (n >= Count) {
        Read = 0;
        Count = 0;
        return;
    }
    Read += n;
    Count -= n;
    if (Read >= Capacity)
        Read -= Capacity;
}

int32_t SoftwareVoice::Init(VoiceSource& source)
{
    m_step = kUnitStep;
    m_phase = 0;
    m_mod.SetRecords(source.VolumeEnv, source.PitchEnv, source.Vibrato, source.Tremolo);
    return DeviceVoice::Init(source);
}

// Dropping m_buffer matters for loops too: SetBuffer compares against it, and a stale match would
// begin the next sound at its loop start.
void SoftwareVoice::Reset()
{
    m_ring.Empty();
    m_buffer = nullptr;
    m_carryCount = 0;
    DeviceVoice::Reset();
}

int32_t SoftwareVoice::Start(VoiceSource& source)
{
    m_start = m_stop = m_release = 0;
    m_mod.SetRecords(source.VolumeEnv, source.PitchEnv, source.Vibrato, source.Tremolo);
    if (source.Queue) {
        if (!LoadQueued(source))
            SetBuffer(nullptr, false);
    } else {
        SetBuffer(source.Buffer, source.Loop);
        SetPosition(source.StartOffset);
    }
    ResetState();
    return kPlaying;
}

// Binds the queue entry at QueueRead without moving the index; AdvanceData moves it once the entry
// has played out. Answers false, changing nothing, when the queue is absent or used up.
bool SoftwareVoice::LoadQueued(VoiceSource& source)
{
    if (!source.Queue || source.QueueRead >= source.QueueCount)
        return false;
    const VoiceQueuedBuffer& entry = source.Queue[source.QueueRead];
    m_start = entry.StartTime;
    SetBuffer(entry.Buffer, source.Loop);
    SetPosition(source.StartOffset);
    return true;
}

// Binds the next queued buffer if the ring is empty, then answers kPlaying once the start time
// falls inside the coming block, so ProcessBlock can place the start on its exact frame. Otherwise
// the voice stays kWaiting.
int32_t SoftwareVoice::Cue(VoiceSource& source, uint64_t now)
{
    if (m_ring.Count == 0) {
        m_buffer = nullptr;
        LoadQueued(source);
        ResetState();
    }
    UpdateParameters(source, now);
    if (now + FramesToTicks(kMixBlock) > m_start)
        return kPlaying;
    if (m_ring.Count)
        UpdateParameters(source, now);
    return kWaiting;
}

int32_t SoftwareVoice::Restart(uint64_t now)
{
    // Makes the next UpdateParameters treat the block as a first one: modulation starts over, a
    // gain is set afresh and the filters lose their history.
    m_firstPass = true;
    return DeviceVoice::Restart(now);
}

void SoftwareVoice::ResetState()
{
    // m_start is left alone, because LoadQueued has already set it from the queue entry when Start
    // and Cue get here.
    m_stop = m_release = 0;
    m_playFlags = 0;
    m_firstPass = true;
    m_phase = 0;
    m_carryCount = 0;
    m_tail = 0;
    m_drained = false;
}

void SoftwareVoice::SetBuffer(const VoiceBufferFormat* buffer, bool loop)
{
    // Binding the buffer already held, with looping on, means a repeat, which begins at LoopStart
    // instead of 0. With 2-byte frames, Length 1000, LoopStart 200 and LoopEnd 800, the first pass
    // has 400 frames and each repeat 300.
    const bool same = buffer && buffer == m_buffer;
    m_ring.Empty();
    m_buffer = buffer;
    if (!buffer) {
        m_format = VoiceBufferFormat{};
        return;
    }
    m_format = *buffer;
    // Only the two PCM forms play, with one to six channels; anything else binds no data.
    if ((m_format.Format != 1 && m_format.Format != 2) || m_format.Channels < 1 ||
        m_format.Channels > uint32_t(kMixChannels) || !m_format.Data)
        return;
    const uint32_t frameSize = BytesPerSample() * m_format.Channels;
    uint32_t start = same && loop ? m_format.LoopStart : 0;
    uint32_t end = loop && m_format.LoopEnd ? m_format.LoopEnd : m_format.Length;
    // A loop that leaves the data plays what lies inside it.
    end = std::min(end, m_format.Length);
    start = std::min(start, end);
    m_ringStart = start;
    m_ring.Data = m_format.Data + start;
    m_ring.Capacity = (end - start) / frameSize;
    m_ring.FrameSize = frameSize;
    m_ring.Channels = m_format.Channels;
    m_ring.Read = 0;
    m_ring.Count = m_ring.Capacity;
}

// Byte offset from the start of the buffer's data, not of the loop: m_ringStart puts back what a
// repeat skipped.
uint32_t SoftwareVoice::GetPosition() const
{
    if (!m_buffer || !m_ring.Data)
        return 0;
    return m_ring.Read * m_ring.FrameSize + m_ringStart;
}

void SoftwareVoice::SetPosition(uint32_t bytes)
{
    if (!m_ring.Data)
        return;
    m_ring.Rewind();
    // A byte offset inside a frame rounds down to that frame, and one at or past the end leaves
    // the ring empty. The phase and carry belong to the old position, so they are dropped.
    m_ring.Consume(bytes / m_ring.FrameSize);
    m_phase = 0;
    m_carryCount = 0;
}

// Moves the end of the current pass when looping is switched during play, keeping the read
// position. With 2-byte frames, LoopEnd 800, Length 1000 and 100 frames read, turning the loop off
// raises Capacity from 400 to 500 and leaves 400 to play. Without a loop end short of the data's
// end both cases coincide, so nothing changes.
void SoftwareVoice::UpdateLoopEnd(bool loop)
{
    if (!m_format.LoopEnd || m_format.LoopEnd >= m_format.Length)
        return;
    const uint32_t end = loop ? m_format.LoopEnd : m_format.Length;
    if (end < m_ringStart)
        return;
    // Frames already passed stay passed; a loop end behind the read position ends this pass.
    uint32_t capacity = (end - m_ringStart) / m_ring.FrameSize;
    if (capacity < m_ring.Read)
        capacity = m_ring.Read;
    m_ring.Capacity = capacity;
    m_ring.Count = capacity - m_ring.Read;
}

uint64_t SoftwareVoice::FramesToTicks(uint64_t frames) const
{
    // Multiplying before dividing keeps the precision: at a Frequency of 1000000, 441 frames give
    // 10000 ticks.
    return frames * m_context->Frequency / uint64_t(kOutputRate);
}

// Builds the change flags for a voice's first block. At least one gain source must be flagged or
// the voice would start with no gain worked out, so when none is dirty the source's flags choose
// one, 0x40000 winning over 0x20000. Pitch is flagged in every case, and the envelopes only where
// the source has them.
uint32_t SoftwareVoice::StartFlags(VoiceSource& source, uint32_t dirty)
{
    uint32_t flags = dirty;
    if (!(flags & (kVoiceDirtyVolume | kVoiceDirtyPan | kVoiceDirtyTableA | kVoiceDirtyTableB))) {
        if (source.Flags & 0x40000)
            flags |= kVoiceDirtyTableB;
        else if (source.Flags & 0x20000)
            flags |= kVoiceDirtyTableA;
        else
            flags |= kVoiceDirtyVolume;
    }
    m_mod.SetRecords(source.VolumeEnv, source.PitchEnv, source.Vibrato, source.Tremolo);
    m_mod.Start();
    flags |= kVoiceDirtyPitch;
    if (source.VolumeEnv)
        flags |= kVoiceDirtyVolumeEnvelope;
    if (source.PitchEnv)
        flags |= kVoiceDirtyPitchEnvelope;
    return flags;
}

void SoftwareVoice::SendBlock(const int16_t* planes, uint32_t channels)
{
    ReverbEffect* reverb = m_context->Reverb;
    if (m_sends && reverb && reverb->IsEnabled())
        m_send.Send(*reverb, planes, channels);
}

void SoftwareVoice::UpdateStep(float ratio)
{
    // The step is in 1/4096 of a source frame per output frame: 8192 reads two source frames for
    // each one written, 2048 half a frame.
    m_step = uint32_t(ModResamplingStep(ratio * m_mod.PitchFactor(), m_format.Rate));
}

// Brings the voice up to date before a block is mixed. The release check comes before the
// modulator's Step, so a release that is due takes effect in this block. m_firstPass is cleared
// only after the filters and UpdateVoice have seen it.
void SoftwareVoice::UpdateParameters(VoiceSource& source, uint64_t now)
{
    uint32_t flags = m_firstPass ? StartFlags(source, source.Dirty) : source.Dirty;
    if ((flags & kVoiceDirtyPlay) && m_ring.Data)
        UpdateLoopEnd(source.Loop);
    if ((m_playFlags & kReleaseTimeSet) && now >= m_release) {
        m_playFlags &= ~uint32_t(kReleaseTimeSet);
        m_mod.Release();
    }
    flags |= m_mod.Step(flags);
    if (m_firstPass ||
        (flags & (kVoiceDirtyLowpass | kVoiceDirtyShelf | kVoiceDirtyPitchEnvelope | kVoiceDirtyTremolo)))
        ConfigureFilters(source, m_firstPass);
    if (flags != 0)
        UpdateVoice(source, flags, m_firstPass);
    m_firstPass = false;
    // A finished volume envelope ends the sound.
    if (m_mod.IsFinished() && m_ring.Count) {
        // With m_buffer gone as well, a looping source cannot bind the data again; ProcessBlock
        // finds the ring empty and goes on to the tail or the finish.
        m_ring.Empty();
        m_buffer = nullptr;
    }
}

// A first pass clears both filters so that no history from an earlier sound leaks in. The
// modulator's factor feeds both settings, which is why envelope and tremolo changes also lead
// here.
void SoftwareVoice::ConfigureFilters(const VoiceSource& source, bool firstPass)
{
    if (firstPass) {
        m_lowpass.Clear();
        m_shelf.Clear();
    }
    const float factor = m_mod.FilterFactor();
    m_useLowpass = source.Lowpass != nullptr;
    if (m_useLowpass)
        m_lowpass.SetLowpass(*source.Lowpass, factor);
    else
        m_lowpass.Clear();
    m_useShelf = source.Shelf != nullptr;
    if (m_useShelf)
        m_shelf.SetShelf(*source.Shelf, factor);
    else
        m_shelf.Clear();
}

void SoftwareVoice::ZeroFrames(uint32_t n, uint32_t at)
{
    // With no buffer bound the format has 0 channels; the lower bound of 1 still silences the
    // first plane, which MixPlanes is going to read.
    const uint32_t channels = std::max<uint32_t>(1, std::min<uint32_t>(m_format.Channels, kMixChannels));
    for (uint32_t c = 0; c < channels; ++c)
        std::memset(&m_context->Work[c][at], 0, n * sizeof(int16_t));
    m_phase = 0;
}

// Copies one channel out of the interleaved data without moving the ring, so Fetch can read the
// same frames for each channel. Frames are read straight on with no wrap, so the count must not
// exceed what the ring holds.
void SoftwareVoice::ConvertInto(int16_t* out, uint32_t frames, uint32_t channel) const
{
    const uint8_t* at = m_ring.Data + size_t(m_ring.Read) * m_ring.FrameSize;
    if (m_format.Format == 2) {
        // Eight-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = int16_t((int32_t(at[size_t(i) * m_ring.FrameSize + channel]) - 128) * 256);
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        std::memcpy(&out[i], at + size_t(i) * m_ring.FrameSize + channel * 2u, sizeof(int16_t));
}

// Writes up to n output frames at offset `at` in every plane and returns how many it made, which
// may be fewer, even 0, near the end of the data. Source frames are the carry followed by new
// ones. At step 2048 and phase 0, 64 outputs need 32 + 2 = 34 source frames; 32 are consumed and
// the other 2 are left for the carry.
uint32_t SoftwareVoice::Fetch(uint32_t n, uint32_t at)
{
    const bool resampling = m_step != kUnitStep || m_phase != 0;
    const bool hasData = m_ring.Count > 0;
    uint32_t need = hasData ? n : m_carryCount;
    if (resampling)
        need = std::min<uint32_t>(((n * m_step + m_phase) >> 12) + 2, kMixBlock);
    if (hasData)
        need = std::min(need, m_carryCount + m_ring.Count);
    // Keeps the subtractions of m_carryCount below from wrapping around when fewer frames are
    // needed than are carried.
    need = std::max(need, m_carryCount);
    const uint32_t fromData = hasData ? need - m_carryCount : 0;
    const uint32_t channels = std::max<uint32_t>(1, std::min<uint32_t>(m_format.Channels, kMixChannels));
    const uint32_t phase0 = m_phase;
    uint32_t out = 0;
    uint32_t keep = 0;
    uint32_t phase = phase0;
    int16_t* fetch = m_context->Fetch;
    for (uint32_t c = 0; c < channels; ++c) {
        std::memcpy(fetch, m_carry[c], m_carryCount * sizeof(int16_t));
        if (hasData)
            ConvertInto(fetch + m_carryCount, fromData, c);
        else
            std::memset(fetch + m_carryCount, 0, (need - m_carryCount) * sizeof(int16_t));
        int16_t* dst = &m_context->Work[c][at];
        uint32_t consumed;
        if (resampling) {
            // Each channel walks the same positions, so the phase starts over from the saved
            // value.
            phase = phase0;
            // Interpolation reads frame k + 1, so the last source frame is held back: 34 frames at
            // phase 0 leave room for 33 * 4096 / 2048 = 66 outputs.
            const int64_t room = int64_t(need) * 4096 - int64_t(phase) - 4096;
            out = room > 0 ? std::min<uint32_t>(n, uint32_t(room / m_step)) : 0;
            for (uint32_t i = 0; i < out; ++i) {
                const uint32_t f = phase & 0xfff;
                const uint32_t k = phase >> 12;
                // Linear blend by the fraction: f = 1024 between 100 and 200 gives (1024 * 200 +
                // 3072 * 100) >> 12 = 125.
                int32_t v = (int32_t(f) * fetch[k + 1] + int32_t(4096 - f) * fetch[k]) >> 12;
                dst[i] = int16_t(std::clamp(v, -32768, 32767));
                phase += m_step;
            }
            consumed = phase >> 12;
            phase &= 0xfff;
        } else {
            out = std::min(n, need);
            std::memcpy(dst, fetch, out * sizeof(int16_t));
            consumed = out;
        }
        keep = std::min<uint32_t>(need - consumed, kCarryFrames);
        if (hasData)
            std::memcpy(m_carry[c], fetch + consumed, keep * sizeof(int16_t));
    }
    // The carry count and the ring move only after the channel loop, since every channel reads
    // through their old values. Once the data is gone the carry has been played out and is not
    // kept.
    m_carryCount = hasData ? keep : 0;
    m_phase = phase;
    m_ring.Consume(fromData);
    return out;
}

// Decides what follows once the ring is empty: a repeat, the next queue entry or nothing. The
// carry and phase stay as they are, so the next data continues the same resampling run.
void SoftwareVoice::AdvanceData(VoiceSource& source)
{
    if (m_ring.Count)
        return;
    if (!source.Queue) {
        // The repeat needs the source to hold this same buffer still; after a swap or with looping
        // off, the voice lets go of the data.
        if (m_buffer && source.Loop && m_buffer == source.Buffer) {
            SetBuffer(m_buffer, true);
            return;
        }
        m_ring.Empty();
        m_buffer = nullptr;
        return;
    }
    // A queued buffer with a loop of its own repeats while the source loops.
    if (m_buffer && source.Loop && m_format.LoopEnd) {
        SetBuffer(m_buffer, true);
        return;
    }
    const VoiceBufferFormat* finished = m_buffer;
    m_ring.Empty();
    m_buffer = nullptr;
    // The index moves on and m_buffer is cleared before the callback runs. The queue fields are
    // read again afterwards, so entries the callback adds are picked up.
    if (source.QueueRead < source.QueueCount)
        ++source.QueueRead;
    if (finished && source.BufferDone)
        source.BufferDone(source, finished);
    // A looping queue starts over: after the last of three entries QueueRead goes from 3 back to
    // 0.
    if (source.QueueRead >= source.QueueCount && source.Loop)
        source.QueueRead = 0;
    if (source.QueueRead < source.QueueCount) {
        const VoiceQueuedBuffer& next = source.Queue[source.QueueRead];
        m_start = next.StartTime;
        SetBuffer(next.Buffer, source.Loop);
    }
}

// Fills and mixes one block in passes, each adding a stretch of silence, data or leftover carry at
// offset `done`, so a start, a stop or several short buffers can fall inside a single block.
// Returns the state the voice is in afterwards.
int32_t SoftwareVoice::ProcessBlock(VoiceSource& source, uint64_t now)
{
    UpdateParameters(source, now);
    const uint32_t channels = std::max<uint32_t>(1, std::min<uint32_t>(m_format.Channels, kMixChannels));
    // A filtered block is built in the work planes, where the filters run on it.
    bool viaWork = m_carryCount > 0 || m_step != kUnitStep || m_phase != 0 || Filtering();
    bool heard = false; // some of the block came from the data
    const int16_t* inPlace = nullptr;
    uint32_t done = 0;
    for (int pass = 0; done < uint32_t(kMixBlock); ++pass) {
        uint32_t n = kMixBlock - done;
        const bool hasData = m_ring.Count > 0;
        if ((m_playFlags & kEnded) || (!hasData && m_tail == 0) || pass >= kSoftwareVoiceMaxPasses) {
            ZeroFrames(n, done);
            viaWork = true;
            break;
        }
        if (m_tail > 0 && m_carryCount == 0 && !hasData) {
            ZeroFrames(n, done);
            viaWork = true;
            break;
        }
        bool playing = hasData && m_tail == 0;
        if (playing && m_start > now) {
            // Frames of silence before the start: at a Frequency of 1000000, 1000 ticks ahead
            // gives 44. When `done` reaches 44 the next pass plays data.
            const uint64_t s = (m_start - now) * uint64_t(kOutputRate) / m_context->Frequency;
            if (s > done) {
                viaWork = true;
                playing = false;
                n = uint32_t(std::min<uint64_t>(n, s - done));
            }
        }
        // The stop falls within this stretch, so playing data is cut to the frames before it; n
        // may become 0, and then nothing is fetched.
        if ((m_playFlags & kStopTimeSet) && m_stop < now + FramesToTicks(done + n)) {
            if (playing) {
                const uint64_t s = m_stop > now ? (m_stop - now) * uint64_t(kOutputRate) / m_context->Frequency : 0;
                n = s > done ? uint32_t(s - done) : 0;
            }
            SetStopTime(0);
        }
        if (playing) {
            const uint8_t* at = m_ring.Data + size_t(m_ring.Read) * m_ring.FrameSize;
            // A full block of aligned 16-bit mono at unit speed, with no filter, is mixed straight
            // from the source data, saving the copy. More than a block must remain, so the ring
            // cannot run dry on this path.
            const bool direct = !viaWork && done == 0 && n == uint32_t(kMixBlock) && m_format.Format == 1 &&
                                m_ring.Channels == 1 && (reinterpret_cast<uintptr_t>(at) & 15) == 0 && n < m_ring.Count;
            if (direct) {
                inPlace = reinterpret_cast<const int16_t*>(at);
                break;
            }
            viaWork = true;
            if (n)
                n = Fetch(n, done);
            heard = heard || n > 0;
            AdvanceData(source);
        } else {
            viaWork = true;
            uint32_t got = 0;
            // Frames still carried when the data ended are played here during the tail; a later
            // pass fills the rest of the block with silence.
            if (m_carryCount && !hasData)
                got = Fetch(n, done);
            if (got == 0) {
                ZeroFrames(n, done);
                if (!hasData)
                    m_carryCount = 0;
            } else {
                n = got;
                heard = true;
            }
        }
        done += n;
    }
    m_inPlace = inPlace != nullptr;
    if (Filtering() && !inPlace) {
        // A silent block leaves the filters at rest; the source takes one channel while filtered.
        if (!heard) {
            m_lowpass.Snap();
            m_shelf.Snap();
        } else if (channels == 1) {
            if (m_useLowpass)
                m_lowpass.ProcessLowpass(m_context->Work[0], kMixBlock);
            if (m_useShelf)
                m_shelf.ProcessShelf(m_context->Work[0], kMixBlock);
        }
    }
    MixPlanes(inPlace ? inPlace : &m_context->Work[0][0], inPlace ? 1 : channels);
    if (inPlace) {
        // The ring moves only now because the mix read from it directly.
        m_ring.Consume(kMixBlock);
        AdvanceData(source);
    }

    // The data ran out: a voice with a tail runs that many more blocks, then it is finished.
    if (m_ring.Count == 0 && !(m_playFlags & kEnded)) {
        if (m_tail > 0) {
            // With TailBlocks() at 3, the block that runs dry sets the tail to 3 and the third
            // block after it returns kFinished. m_drained keeps the tail from being granted twice.
            --m_tail;
        } else if (!m_drained) {
            m_tail = TailBlocks();
            m_drained = true;
        }
        if (m_tail == 0) {
            m_playFlags = 0;
            return kFinished;
        }
    }
    if (m_playFlags & kEnded) {
        // Clearing the flag reports the stop once.
        m_playFlags &= ~uint32_t(kEnded);
        return kStopped;
    }
    return (m_mod.GetState() & kModReleasing) ? kReleasing : kPlaying;
}
