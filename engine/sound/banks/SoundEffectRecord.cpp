/*
 * Stores a sound's EAX properties and replays them through a writer callback. SetProperty copies
 * raw bytes into the record and marks what changed in a bit mask, GetProperty copies them out, and
 * Apply walks the mask and sends one write per bit. Bits 0 to 17 are the single buffer properties,
 * and three groups of four bits follow, one bit per effect slot. A small record uses only the
 * first 18 bits; a large one also keeps the sends per slot.
 */
#include "engine/sound/banks/SoundEffectRecord.h"

#include <cstring>

const ZefGuid kSoundEaxBufferSet = ZefMakeGuid("{A8FA6881-B476-11D3-BDB9-00C0F02DDF87}");
const ZefGuid kSoundEaxSourceSet = ZefMakeGuid("{1B86B823-22DF-4EAE-8B3C-1278CE544227}");
const ZefGuid kSoundEaxSlotIds[4] = {
    ZefMakeGuid("{C4D79F1E-F1AC-436B-A81D-A738E7045469}"),
    ZefMakeGuid("{08C00E96-74BE-4491-93AA-E8AD35A49117}"),
    ZefMakeGuid("{1D433B88-F0F6-4637-919F-60E7E06B5EDD}"),
    ZefMakeGuid("{EFFF08EA-C7D8-44AB-93AD-6DBD5F910064}"),
};
const ZefGuid kSoundEaxPrimarySlot = ZefMakeGuid("{F317866D-924C-450C-861B-E6DAA25E7C20}");

namespace {
// Each send bit belongs to slot 0 and is shifted left by the slot number: sends use bits 18 to 21,
// occlusion 22 to 25 and exclusion 26 to 29. Apply depends on the same layout.
constexpr uint32_t kEffectSendBit = 0x40000;
constexpr uint32_t kEffectOcclusionSendBit = 0x400000;
constexpr uint32_t kEffectExclusionSendBit = 0x4000000;
constexpr uint32_t kEffectActiveSlotsBit = 0x40000000;
constexpr uint32_t kEffectSingleBits = 0x3FFFF; // the 18 buffer properties

// The send groups as they travel: a slot id and the group's values.
struct EffectSendEntry
{
    ZefGuid Slot;
    int32_t Send;
    int32_t SendHF;
};
struct EffectOcclusionEntry
{
    ZefGuid Slot;
    int32_t Occlusion;
    float LFRatio;
    float RoomRatio;
    float DirectRatio;
};
struct EffectExclusionEntry
{
    ZefGuid Slot;
    int32_t Exclusion;
    float LFRatio;
};
// The entries are copied as raw bytes, so padding would shift their fields. A 16-byte id with two
// 4-byte values makes 24, with four it makes 32.
static_assert(sizeof(EffectSendEntry) == 24 && sizeof(EffectOcclusionEntry) == 32 &&
              sizeof(EffectExclusionEntry) == 24);

uint8_t* EffectWords(SoundEaxBufferValues& values)
{
    // Properties are addressed by word number, so the values must be 18 consecutive 4-byte fields
    // in property order.
    return reinterpret_cast<uint8_t*>(&values);
}

const uint8_t* EffectWords(const SoundEaxBufferValues& values)
{
    return reinterpret_cast<const uint8_t*>(&values);
}

// The first word and word count of a buffer property (none for the send properties).
bool EffectPlace(uint32_t p, uint32_t* word, uint32_t* words, uint32_t* mask)
{
    switch (p) {
    case kSoundEffectAll:
        *word = 0, *words = 18, *mask = 0xFFFFFFFFu;
        return true;
    case kSoundEffectObstructionPair:
        *word = 4, *words = 2, *mask = 0x30;
        return true;
    // Word and count must agree with the mask: words 6 to 9 are bits 6 to 9, which is 0x3C0.
    case kSoundEffectOcclusionGroup:
        *word = 6, *words = 4, *mask = 0x3C0;
        return true;
    case kSoundEffectExclusionPair:
        *word = 10, *words = 2, *mask = 0xC00;
        return true;
    default:
        // The range test comes before the subtraction, which would wrap for a smaller number. A
        // false answer sends the caller on to the per-slot properties.
        if (p < kSoundEffectFirstSingle || p > kSoundEffectLastSingle)
            return false;
        *word = p - kSoundEffectFirstSingle, *words = 1, *mask = 1u << (p - kSoundEffectFirstSingle);
        return true;
    }
}
} // namespace

SoundEffectRecord::SoundEffectRecord(bool large) : m_large(large)
{
    // Each send entry carries its slot's id from the start, so Apply can write a slot that was
    // never set.
    for (int32_t k = 0; k < 4; ++k)
        m_sends[k].Slot = kSoundEaxSlotIds[k];
    m_active[1] = kSoundEaxPrimarySlot;
}

int32_t SoundEffectRecord::SlotOf(const ZefGuid& id) const
{
    for (int32_t k = 0; k < 4; ++k)
        if (id == kSoundEaxSlotIds[k])
            return k;
    // -1 tells the entry loops to skip an id that is none of the four slots.
    return -1;
}

bool SoundEffectRecord::SetProperty(uint32_t property, const void* value, uint32_t size)
{
    // The deferred flag is removed, so both forms of a property reach the same stored value.
    const uint32_t p = property & ~uint32_t(kSoundEffectDeferred);
    if (!value)
        return true;
    const auto* in = static_cast<const uint8_t*>(value);
    uint32_t word = 0, words = 0, mask = 0;
    if (EffectPlace(p, &word, &words, &mask)) {
        // A value that is too short changes neither the record nor the mask, yet the answer is
        // still true. For the obstruction pair at least 8 bytes are needed, and they land at byte
        // 16.
        if (size >= words * 4) {
            std::memcpy(EffectWords(m_values) + word * 4, in, words * 4);
            // Setting everything replaces the mask with all bits, including those of the sends; a
            // single property only adds its own.
            m_mask = p == kSoundEffectAll ? mask : m_mask | mask;
        }
        return true;
    }
    // A small record has no per-slot properties, so they are accepted and ignored.
    if (!m_large)
        return true;
    // Each entry names its slot; entries of other slots are passed over.
    auto eachEntry = [&](uint32_t entrySize, auto apply) {
        // Only whole entries are read. With 24-byte entries and a size of 60, those at 0 and 24
        // are used and the last 12 bytes are ignored.
        for (uint32_t at = 0; at + entrySize <= size; at += entrySize) {
            ZefGuid id;
            // Copied rather than cast, because the caller's bytes need not be aligned for the
            // type.
            std::memcpy(&id, in + at, sizeof(id));
            const int32_t k = SlotOf(id);
            if (k >= 0)
                apply(k, in + at);
        }
    };
    switch (p) {
    case kSoundEffectSends:
        eachEntry(sizeof(EffectSendEntry), [&](int32_t k, const uint8_t* at) {
            EffectSendEntry e;
            std::memcpy(&e, at, sizeof(e));
            m_sends[k].Send = e.Send;
            m_sends[k].SendHF = e.SendHF;
            // Slot 2 gives 0x40000 << 2, which is 0x100000 or bit 20.
            m_mask |= kEffectSendBit << k;
        });
        break;
    case kSoundEffectAllSends:
        eachEntry(sizeof(SoundEaxSlotSend), [&](int32_t k, const uint8_t* at) {
            std::memcpy(&m_sends[k], at, sizeof(SoundEaxSlotSend));
            // One full entry covers all three groups of the slot, so three bits are marked.
            m_mask |= (kEffectSendBit | kEffectOcclusionSendBit | kEffectExclusionSendBit) << k;
        });
        break;
    case kSoundEffectOcclusionSends:
        eachEntry(sizeof(EffectOcclusionEntry), [&](int32_t k, const uint8_t* at) {
            EffectOcclusionEntry e;
            std::memcpy(&e, at, sizeof(e));
            m_sends[k].Occlusion = e.Occlusion;
            m_sends[k].OcclusionLFRatio = e.LFRatio;
            m_sends[k].OcclusionRoomRatio = e.RoomRatio;
            m_sends[k].OcclusionDirectRatio = e.DirectRatio;
            m_mask |= kEffectOcclusionSendBit << k;
        });
        break;
    case kSoundEffectExclusionSends:
        eachEntry(sizeof(EffectExclusionEntry), [&](int32_t k, const uint8_t* at) {
            EffectExclusionEntry e;
            std::memcpy(&e, at, sizeof(e));
            m_sends[k].Exclusion = e.Exclusion;
            m_sends[k].ExclusionLFRatio = e.LFRatio;
            m_mask |= kEffectExclusionSendBit << k;
        });
        break;
    case kSoundEffectActiveSlots:
        // The second id only when the value holds all of it.
        if (size >= sizeof(ZefGuid))
            std::memcpy(&m_active[0], in, sizeof(ZefGuid));
        if (size >= 2 * sizeof(ZefGuid))
            std::memcpy(&m_active[1], in + sizeof(ZefGuid), sizeof(ZefGuid));
        break;
    default:
        break;
    }
    return true;
}

bool SoundEffectRecord::GetProperty(uint32_t property, void* out, uint32_t size) const
{
    const uint32_t p = property & ~uint32_t(kSoundEffectDeferred);
    if (!out)
        return true;
    auto* to = static_cast<uint8_t*>(out);
    uint32_t word = 0, words = 0, mask = 0;
    if (EffectPlace(p, &word, &words, &mask)) {
        // The output is written only if the whole property fits; otherwise it stays as it was and
        // the answer is still true.
        if (size >= words * 4)
            std::memcpy(to, EffectWords(m_values) + word * 4, words * 4);
        return true;
    }
    if (!m_large)
        return true;
    auto eachEntry = [&](uint32_t entrySize, auto fill) {
        // The output buffer is also input here: the caller puts a slot id at the head of each
        // entry, and the entry is filled for that slot. Entries with an unknown id stay as they
        // are.
        for (uint32_t at = 0; at + entrySize <= size; at += entrySize) {
            ZefGuid id;
            std::memcpy(&id, to + at, sizeof(id));
            const int32_t k = SlotOf(id);
            if (k >= 0)
                fill(m_sends[k], to + at);
        }
    };
    switch (p) {
    case kSoundEffectSends:
        eachEntry(sizeof(EffectSendEntry), [](const SoundEaxSlotSend& s, uint8_t* at) {
            const EffectSendEntry e{s.Slot, s.Send, s.SendHF};
            std::memcpy(at, &e, sizeof(e));
        });
        break;
    case kSoundEffectAllSends:
        eachEntry(sizeof(SoundEaxSlotSend),
                  [](const SoundEaxSlotSend& s, uint8_t* at) { std::memcpy(at, &s, sizeof(s)); });
        break;
    case kSoundEffectOcclusionSends:
        eachEntry(sizeof(EffectOcclusionEntry), [](const SoundEaxSlotSend& s, uint8_t* at) {
            const EffectOcclusionEntry e{s.Slot, s.Occlusion, s.OcclusionLFRatio, s.OcclusionRoomRatio,
                                         s.OcclusionDirectRatio};
            std::memcpy(at, &e, sizeof(e));
        });
        break;
    case kSoundEffectExclusionSends:
        eachEntry(sizeof(EffectExclusionEntry), [](const SoundEaxSlotSend& s, uint8_t* at) {
            const EffectExclusionEntry e{s.Slot, s.Exclusion, s.ExclusionLFRatio};
            std::memcpy(at, &e, sizeof(e));
        });
        break;
    case kSoundEffectActiveSlots:
        // A buffer of 16 to 31 bytes gets the first id only; from 32 bytes on it gets both.
        if (size >= sizeof(ZefGuid))
            std::memcpy(to, &m_active[0], sizeof(ZefGuid));
        if (size >= 2 * sizeof(ZefGuid))
            std::memcpy(to + sizeof(ZefGuid), &m_active[1], sizeof(ZefGuid));
        break;
    default:
        break;
    }
    return true;
}

bool SoundEffectRecord::Apply(void* source, bool all, SoundEffectWriter writer, void* user) const
{
    if (!writer)
        return false;
    // With all set, the whole record is sent whatever has changed. The mask is not cleared here,
    // so a second call sends the same properties again.
    uint32_t bits = all ? 0xFFFFFFFFu : m_mask;
    // Cuts the mask to the 18 buffer properties, which also drops the send bits that setting
    // everything has marked.
    if (!m_large)
        bits &= kEffectSingleBits;
    const ZefGuid& set = m_large ? kSoundEaxSourceSet : kSoundEaxBufferSet;
    bool answer = true;
    // Goes up to bit 30, the active slots. Bit 31 is set in a full mask but stands for no
    // property.
    for (uint32_t bit = 0; bit < 31; ++bit) {
        if (!(bits & (1u << bit)))
            continue;
        // Every write carries the deferred flag, which in EAX holds settings back until a commit;
        // none is issued here.
        const uint32_t deferred = kSoundEffectDeferred;
        if (bit < 18) {
            // The bit number is both the property's offset and its word: bit 7 sends the eighth
            // single property from byte 28.
            answer = writer(set, (bit + kSoundEffectFirstSingle) | deferred, source, EffectWords(m_values) + bit * 4, 4,
                            user);
        } else if (bit < 22) {
            // Undoes the shift made in SetProperty, so bit 20 reads slot 2. One entry goes out per
            // write, though SetProperty accepts several at once.
            const SoundEaxSlotSend& s = m_sends[bit - 18];
            const EffectSendEntry e{s.Slot, s.Send, s.SendHF};
            answer = writer(set, kSoundEffectSends | deferred, source, &e, sizeof(e), user);
        } else if (bit < 26) {
            const SoundEaxSlotSend& s = m_sends[bit - 22];
            const EffectOcclusionEntry e{s.Slot, s.Occlusion, s.OcclusionLFRatio, s.OcclusionRoomRatio,
                                         s.OcclusionDirectRatio};
            answer = writer(set, kSoundEffectOcclusionSends | deferred, source, &e, sizeof(e), user);
        } else if (bit < 30) {
            const SoundEaxSlotSend& s = m_sends[bit - 26];
            const EffectExclusionEntry e{s.Slot, s.Exclusion, s.ExclusionLFRatio};
            answer = writer(set, kSoundEffectExclusionSends | deferred, source, &e, sizeof(e), user);
        } else {
            answer = writer(set, kSoundEffectActiveSlots | deferred, source, m_active, sizeof(m_active), user);
        }
    }
    return answer;
}
