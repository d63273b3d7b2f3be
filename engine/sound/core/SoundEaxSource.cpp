/*
 * Keeps one source's effect properties in two records: m_own as requested, and m_heard as they
 * result once the primary slot's sends are combined with them. SetProperty checks a request and
 * stores it through SetSingle, SetSends or directly, marking in m_mask what has to come out.
 * Commit runs Recompute if it is marked, then turns the mask into a list of changes that carry the
 * heard record. A deferred request stops before Commit, so its marks wait for a later one. The
 * context supplies the primary slot and receives the last error; it must outlive the source, which
 * holds a reference to it.
 */
#include "engine/sound/core/SoundEaxSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Stands for whichever slot is primary at the moment, so Recompute accepts it next to the primary
// slot's own id.
const SoundGuid kSoundPrimarySlotId = {0xF317866D, 0x924C, 0x450C, {0x86, 0x1B, 0xE6, 0xDA, 0xA2, 0x5E, 0x7C, 0x20}};

namespace {
// One single value (properties 5 to 22, in record order): its range and whether it is heard as
// set (its change bit) or only through the combination with the primary slot's send.
struct EaxSourceField
{
    bool Level; // a signed millibel value, else a float (flags: unsigned)
    float Minimum;
    float Maximum;
    // Such a value reaches m_heard only through Recompute. The fields marked here must match the
    // property list compared at the end of Recompute, or a change would be heard without coming
    // out.
    bool Combined;
};

// Indexed by property - 5, so the rows must keep the order of the words in SoundBufferProperties.
// Both limits are inclusive.
constexpr EaxSourceField kEaxSourceFields[18] = {
    {true, -10000, 1000, false}, // direct
    {true, -10000, 0, false},    // direct HF
    {true, -10000, 1000, true},  // room
    {true, -10000, 0, true},     // room HF
    {true, -10000, 0, false},    // obstruction
    {false, 0, 1, false},        // obstruction LF ratio
    {true, -10000, 0, true},     // occlusion
    {false, 0, 1, true},         // occlusion LF ratio
    {false, 0, 10, true},        // occlusion room ratio
    {false, 0, 10, true},        // occlusion direct ratio
    {true, -10000, 0, true},     // exclusion
    {false, 0, 1, true},         // exclusion LF ratio
    {true, -10000, 0, false},    // outside volume HF
    {false, 0, 10, false},       // Doppler factor
    {false, 0, 10, false},       // rolloff factor
    {false, 0, 10, false},       // room rolloff factor
    {false, 0, 10, false},       // air absorption factor
    {false, 0, 7, false},        // flags
};

// Layout of m_mask: bits 0 to 2 are the groups (properties 2 to 4), bits 3 to 20 the single values
// (property p at bit p - 2), then the whole record at bit 21 and this request to recompute at bit
// 22.
constexpr uint32_t kEaxSourceRecompute = 0x400000;
constexpr uint32_t kEaxSourceWhole = 0x200000;

// Treats the record as 18 consecutive 32-bit words starting at property 5, so property 11 is word
// 6, the occlusion. It depends on a record without padding and on a property from 5 to 22; nothing
// is checked here.
uint32_t* EaxSourceWord(SoundBufferProperties& record, uint32_t property)
{
    return reinterpret_cast<uint32_t*>(&record) + (property - 5);
}

bool EaxSourceFits(uint32_t property, const void* value)
{
    const EaxSourceField& f = kEaxSourceFields[property - 5];
    // Flags need their own integer test: the bits of 8 read as a float are a tiny positive number,
    // which would pass the table's range of 0 to 7.
    if (property == kSoundSourceFlags) {
        uint32_t v;
        std::memcpy(&v, value, 4);
        return v <= 7;
    }
    if (f.Level) {
        int32_t v;
        std::memcpy(&v, value, 4);
        return float(v) >= f.Minimum && float(v) <= f.Maximum;
    }
    float v;
    std::memcpy(&v, value, 4);
    return !std::isnan(v) && v >= f.Minimum && v <= f.Maximum;
}

// Brings a sum of two levels back to the lowest level: -6000 and -5000 give -11000, which becomes
// -10000. There is no upper limit here, and callers add in 64 bits so the sum itself cannot
// overflow.
int32_t EaxSourceFloor(int64_t level)
{
    return level < -9999 ? -10000 : int32_t(level);
}

// Gives -1 for an id that is none of the four slots. SetSends refuses such an entry, while the
// active slot list tests for the primary and null ids as well.
int32_t EaxSourceSlotIndex(const SoundGuid& id)
{
    for (int32_t s = 0; s < 4; ++s)
        if (kSoundEffectSlotIds[s] == id)
            return s;
    return -1;
}

// The product wins when both ratios lie on the same side of 1, the sum less one when they lie on
// opposite sides. For 0.25 and 1.5 the candidates are 0.375 and 0.75, so the result is 0.75.
float EaxSourceMerge(float a, float b)
{
    return std::max(a * b, a + b - 1.0f);
}
// The bytes a value of the property takes: a whole record, a group or a list of sends; one
// number otherwise.
uint32_t SoundEaxSourceValueSize(uint32_t property)
{
    // For the lists this is the size of one entry, and a caller may pass several. An unknown
    // property also gets 4, so callers must check the property's range themselves.
    if (property == kSoundSourceAll)
        return 72;
    if (property == kSoundSourceObstructionParameters || property == kSoundSourceExclusionParameters)
        return 8;
    if (property == kSoundSourceOcclusionParameters || property == kSoundSourceActiveSlots)
        return 16;
    if (property == kSoundSourceSends || property == kSoundSourceExclusionSends)
        return 24;
    if (property == kSoundSourceOcclusionSends)
        return 32;
    if (property == kSoundSourceAllSends)
        return 48;
    return 4;
}

} // namespace

SoundEaxSource::SoundEaxSource(SoundEaxContext& context) : m_context(context)
{
    m_own = SoundBufferProperties{0, 0, 0, 0, 0, 0.0f, 0, 0.25f, 1.5f, 1.0f, 0, 1.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f, 7};
    m_heard = SoundBufferProperties{0, 0, 0, 0, 0, 0.0f, 0, 0.25f, 1.5f, 1.0f, 0, 1.0f, 0, 0.0f, 0.0f, 0.0f, 1.0f, 7};
    for (int32_t s = 0; s < 4; ++s) {
        m_sends[s] = SoundSlotSend{kSoundEffectSlotIds[s], 0, 0};
        m_occlusionSends[s] = SoundSlotOcclusionSend{kSoundEffectSlotIds[s], 0, 0.25f, 1.5f, 1.0f};
        m_exclusionSends[s] = SoundSlotExclusionSend{kSoundEffectSlotIds[s], 0, 1.0f};
    }
    // By default the source follows the primary slot through its second entry, so it is heard
    // there without any request for active slots.
    m_active[0] = kSoundNullEffectId;
    m_active[1] = kSoundPrimarySlotId;
    m_context.Join(this);
}

SoundEaxSource::~SoundEaxSource()
{
    m_context.Leave(this);
}

// Lets the context bring the source up to date when something on its side has changed. The old
// change list is dropped in either case, so changes of an earlier request cannot be replayed
// twice. With recompute set, marks left by deferred requests come out too; without it they stay
// pending.
void SoundEaxSource::CommitFromContext(bool recompute)
{
    m_changeCount = 0;
    if (!recompute)
        return;
    m_mask |= kEaxSourceRecompute;
    Commit();
}

// Stores one value of properties 5 to 22 in m_own and marks what follows from it, leaving the
// commit to SetProperty. The value must hold four readable bytes but needs no alignment, since it
// is copied out.
int32_t SoundEaxSource::SetSingle(uint32_t property, const void* value)
{
    if (!EaxSourceFits(property, value)) {
        m_context.SetLastError(SoundEaxContext::kBadValue);
        return -3;
    }
    uint32_t word;
    std::memcpy(&word, value, 4);
    uint32_t* own = EaxSourceWord(m_own, property);
    // Compared as bits, so the same value set again marks nothing, while 0.0 and -0.0 count as
    // different.
    if (*own == word)
        return 0;
    *own = word;
    // A combined value depends on the primary slot's send as well, so it only asks for a
    // recompute. The others are heard as set and go straight into m_heard with their own bit,
    // property 5 at bit 3 for example.
    if (kEaxSourceFields[property - 5].Combined) {
        m_mask |= kEaxSourceRecompute;
    } else {
        *EaxSourceWord(m_heard, property) = word;
        m_mask |= 1u << (property - 2);
    }
    return 0;
}

// Stores a list of per-slot sends, each entry beginning with the id of its slot, so the entries
// may come in any order. If a slot appears twice, the later entry stands.
int32_t SoundEaxSource::SetSends(uint32_t property, const uint8_t* value, uint32_t size)
{
    const uint32_t entry = property == kSoundSourceOcclusionSends ? sizeof(SoundSlotOcclusionSend)
                           : property == kSoundSourceSends        ? sizeof(SoundSlotSend)
                           : property == kSoundSourceAllSends     ? sizeof(SoundSlotAllSends)
                                                                  : sizeof(SoundSlotExclusionSend);
    // Whole entries only: 60 bytes of 24-byte sends make two entries, and the last 12 bytes are
    // ignored.
    const uint32_t count = size / entry;
    // Every entry is checked before any is stored.
    for (uint32_t i = 0; i < count; ++i) {
        SoundGuid id;
        std::memcpy(&id, value + i * entry, sizeof id);
        bool fits = EaxSourceSlotIndex(id) >= 0;
        if (fits && property == kSoundSourceSends) {
            SoundSlotSend s;
            std::memcpy(&s, value + i * entry, sizeof s);
            fits = s.Send >= -10000 && s.Send <= 0 && s.SendHF >= -10000 && s.SendHF <= 0;
        } else if (fits && property == kSoundSourceAllSends) {
            SoundSlotAllSends s;
            std::memcpy(&s, value + i * entry, sizeof s);
            fits = s.Send >= -10000 && s.Send <= 0 && s.SendHF >= -10000 && s.SendHF <= 0 && s.Occlusion >= -10000 &&
                   s.Occlusion <= 0 && s.OcclusionLFRatio >= 0.0f && s.OcclusionLFRatio <= 1.0f &&
                   s.OcclusionRoomRatio >= 0.0f && s.OcclusionRoomRatio <= 10.0f && s.OcclusionDirectRatio >= 0.0f &&
                   s.OcclusionDirectRatio <= 10.0f && s.Exclusion >= -10000 && s.Exclusion <= 0 &&
                   s.ExclusionLFRatio >= 0.0f && s.ExclusionLFRatio <= 1.0f;
        } else if (fits && property == kSoundSourceOcclusionSends) {
            SoundSlotOcclusionSend s;
            std::memcpy(&s, value + i * entry, sizeof s);
            // A NaN ratio fails these comparisons too, so it is refused like a value out of range.
            fits = s.Occlusion >= -10000 && s.Occlusion <= 0 && s.LFRatio >= 0.0f && s.LFRatio <= 1.0f &&
                   s.RoomRatio >= 0.0f && s.RoomRatio <= 10.0f && s.DirectRatio >= 0.0f && s.DirectRatio <= 10.0f;
        } else if (fits) {
            SoundSlotExclusionSend s;
            std::memcpy(&s, value + i * entry, sizeof s);
            fits = s.Exclusion >= -10000 && s.Exclusion <= 0 && s.LFRatio >= 0.0f && s.LFRatio <= 1.0f;
        }
        if (!fits) {
            m_context.SetLastError(SoundEaxContext::kBadValue);
            return -3;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        SoundGuid id;
        std::memcpy(&id, value + i * entry, sizeof id);
        const int32_t slot = EaxSourceSlotIndex(id);
        // One combined entry is split over the three arrays; GetProperty joins them again in the
        // same field order.
        if (property == kSoundSourceAllSends) {
            SoundSlotAllSends s;
            std::memcpy(&s, value + i * entry, sizeof s);
            m_sends[slot] = SoundSlotSend{s.Slot, s.Send, s.SendHF};
            m_occlusionSends[slot] = SoundSlotOcclusionSend{s.Slot, s.Occlusion, s.OcclusionLFRatio,
                                                            s.OcclusionRoomRatio, s.OcclusionDirectRatio};
            m_exclusionSends[slot] = SoundSlotExclusionSend{s.Slot, s.Exclusion, s.ExclusionLFRatio};
        } else if (property == kSoundSourceSends)
            std::memcpy(&m_sends[slot], value + i * entry, entry);
        else if (property == kSoundSourceOcclusionSends)
            std::memcpy(&m_occlusionSends[slot], value + i * entry, entry);
        else
            std::memcpy(&m_exclusionSends[slot], value + i * entry, entry);
        // Only the primary slot's sends enter the heard record. Those of another slot are stored
        // silently and count once a recompute finds that slot primary.
        if (uint32_t(slot) == m_context.PrimarySlot())
            m_mask |= kEaxSourceRecompute;
    }
    return 0;
}

int32_t SoundEaxSource::SetProperty(uint32_t property, const void* value, uint32_t size)
{
    // Cleared before any check, so the list is also empty after a refused or deferred request.
    m_changeCount = 0;
    const bool deferred = (property & kSoundPropertyDeferred) != 0;
    property &= ~uint32_t(kSoundPropertyDeferred);
    if (property == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(value);
    const uint32_t need = SoundEaxSourceValueSize(property);
    if (property > kSoundSourceActiveSlots || !value || size < need)
        return -3;
    int32_t result = 0;
    if (property >= kSoundSourceDirect && property <= kSoundSourceFlags) {
        result = SetSingle(property, value);
    } else if (property >= kSoundSourceObstructionParameters && property <= kSoundSourceExclusionParameters) {
        // A group: each member checked before any is stored.
        const uint32_t first = property == kSoundSourceObstructionParameters ? 9u
                               : property == kSoundSourceOcclusionParameters ? 11u
                                                                             : 15u;
        // The group covers consecutive properties: 9 and 10 for obstruction, 11 to 14 for
        // occlusion, 15 and 16 for exclusion.
        const uint32_t members = need / 4;
        for (uint32_t i = 0; i < members; ++i)
            if (!EaxSourceFits(first + i, bytes + 4 * i)) {
                m_context.SetLastError(SoundEaxContext::kBadValue);
                return -3;
            }
        for (uint32_t i = 0; i < members; ++i)
            (void)SetSingle(first + i, bytes + 4 * i);
        // Obstruction is heard as set, so its group change is marked here and comes out even if
        // both values stayed the same. Occlusion and exclusion are left to Recompute, which marks
        // their single values.
        if (property == kSoundSourceObstructionParameters)
            m_mask |= 0x1;
    } else if (property == kSoundSourceAll) {
        for (uint32_t p = kSoundSourceDirect; p <= kSoundSourceFlags; ++p)
            if (p != 16 && !EaxSourceFits(p, bytes + 4 * (p - 5))) {
                m_context.SetLastError(SoundEaxContext::kBadValue);
                return -3;
            }
        for (uint32_t p = kSoundSourceDirect; p <= kSoundSourceFlags && result == 0; ++p)
            result = SetSingle(p, bytes + 4 * (p - 5));
        m_mask |= kEaxSourceWhole;
    } else if (property == kSoundSourceActiveSlots) {
        const uint32_t count = size / 16;
        SoundGuid ids[2];
        for (uint32_t i = 0; i < count && i < 2; ++i) {
            // The ids are collected locally first, so a bad second id leaves the first active slot
            // untouched.
            std::memcpy(&ids[i], bytes + 16 * i, sizeof ids[i]);
            if (EaxSourceSlotIndex(ids[i]) < 0 && !(ids[i] == kSoundPrimarySlotId) && !(ids[i] == kSoundNullEffectId)) {
                m_context.SetLastError(SoundEaxContext::kBadValue);
                return -3;
            }
        }
        // A single id replaces the first entry only. The second keeps its value, so a source may
        // still reach the primary slot through it.
        if (count == 1)
            m_active[0] = ids[0];
        else if (count == 2) {
            m_active[0] = ids[0];
            m_active[1] = ids[1];
        }
        m_mask |= kEaxSourceRecompute;
    } else {
        result = SetSends(property, bytes, size);
    }
    // A deferred request has already updated the records and the mask; what it marked comes out
    // with the next commit, together with that request's own changes.
    if (result < 0 || deferred)
        return result;
    Commit();
    return 0;
}

// Rebuilds the combined fields of m_heard from m_own and the primary slot's sends, and marks those
// that differ. It emits nothing itself; Commit does that from the mask.
void SoundEaxSource::Recompute()
{
    const uint32_t k = m_context.PrimarySlot();
    // The mask keeps this lookup in range. The sends below are indexed with k unmasked, which
    // holds because PrimaryIsEnvironment requires a primary slot below 4.
    const SoundGuid& primaryId = kSoundEffectSlotIds[k & 3];
    m_usesPrimary = m_active[0] == primaryId || m_active[1] == primaryId || m_active[0] == kSoundPrimarySlotId ||
                    m_active[1] == kSoundPrimarySlotId;
    // Starting from m_heard carries over the fields that are not combined, such as direct and
    // obstruction.
    SoundBufferProperties next = m_heard;
    if (m_usesPrimary && m_context.PrimaryIsEnvironment()) {
        next.Room = EaxSourceFloor(int64_t(m_sends[k].Send) + m_own.Room);
        next.RoomHF = EaxSourceFloor(int64_t(m_sends[k].SendHF) + m_own.RoomHF);
        const SoundSlotOcclusionSend& s = m_occlusionSends[k];
        const float o = float(m_own.Occlusion);
        const float so = float(s.Occlusion);
        // With both levels nonzero, and both negative, total cannot be zero and the weights o /
        // total and so / total are positive and add up to 1.
        if (m_own.Occlusion != 0 && s.Occlusion != 0) {
            const float total = o + so;
            // Only the level is floored; total stays as it is so the weights remain right. Two
            // levels of -8000 give -10000 here but -16000 in total.
            next.Occlusion = EaxSourceFloor(int64_t(m_own.Occlusion) + s.Occlusion);
            // Mean of the two ratios weighted by level: -1000 at 1.0 and -3000 at 2.0 give -7000 /
            // -4000 = 1.75.
            const float direct = std::min(10.0f, (o * m_own.OcclusionDirectRatio + so * s.DirectRatio) / total);
            const float room = std::min(10.0f, (o * m_own.OcclusionRoomRatio + so * s.RoomRatio) / total);
            float lf = 0.0f;
            // Both ratios are divisors below, so if either is zero the LF ratio stays 0.
            if (direct != 0.0f && room != 0.0f) {
                const float y = (o * EaxSourceMerge(m_own.OcclusionLFRatio, m_own.OcclusionDirectRatio) +
                                 so * EaxSourceMerge(s.LFRatio, s.DirectRatio)) /
                                total;
                const float z = (so * EaxSourceMerge(s.RoomRatio, s.LFRatio) +
                                 o * EaxSourceMerge(m_own.OcclusionLFRatio, m_own.OcclusionRoomRatio)) /
                                total;
                // Undoes EaxSourceMerge: takes the largest ratio up to 1 whose merge with direct
                // stays within y and whose merge with room stays within z. With equal levels and
                // 0.25, 1.5 and 1.0 (LF, room, direct) on both sides, y is 0.25 and z 0.75; the
                // candidates are 0.25, 1, 0.25, 0.5 and 0.25, giving back 0.25.
                lf = std::max(0.0f, std::min({y / direct, 1.0f, y + 1.0f - direct, z / room, z + 1.0f - room}));
            }
            next.OcclusionDirectRatio = direct;
            next.OcclusionRoomRatio = room;
            next.OcclusionLFRatio = lf;
        } else if (s.Occlusion != 0) {
            next.Occlusion = s.Occlusion;
            next.OcclusionLFRatio = s.LFRatio;
            next.OcclusionRoomRatio = s.RoomRatio;
            next.OcclusionDirectRatio = s.DirectRatio;
        } else {
            // Also taken when neither side occludes, so the source's own ratios show even at level
            // 0.
            next.Occlusion = m_own.Occlusion;
            next.OcclusionLFRatio = m_own.OcclusionLFRatio;
            next.OcclusionRoomRatio = m_own.OcclusionRoomRatio;
            next.OcclusionDirectRatio = m_own.OcclusionDirectRatio;
        }
        const SoundSlotExclusionSend& x = m_exclusionSends[k];
        if (m_own.Exclusion != 0 && x.Exclusion != 0) {
            const float sum = float(m_own.Exclusion) + float(x.Exclusion);
            next.Exclusion = EaxSourceFloor(int64_t(m_own.Exclusion) + x.Exclusion);
            // Weighted by level like the occlusion ratios: -1000 at 1.0 and -3000 at 0.2 give
            // -1600 / -4000 = 0.4.
            next.ExclusionLFRatio = std::min(
                1.0f, (float(m_own.Exclusion) * m_own.ExclusionLFRatio + float(x.Exclusion) * x.LFRatio) / sum);
        } else if (x.Exclusion != 0) {
            next.Exclusion = x.Exclusion;
            next.ExclusionLFRatio = x.LFRatio;
        } else {
            next.Exclusion = m_own.Exclusion;
            next.ExclusionLFRatio = m_own.ExclusionLFRatio;
        }
    } else {
        // Without the primary slot as environment the source's room level goes to the minimum, and
        // the other fields fall back to the source's own values with no send added.
        next.Room = -10000;
        next.RoomHF = m_own.RoomHF;
        next.Occlusion = m_own.Occlusion;
        next.OcclusionLFRatio = m_own.OcclusionLFRatio;
        next.OcclusionRoomRatio = m_own.OcclusionRoomRatio;
        next.OcclusionDirectRatio = m_own.OcclusionDirectRatio;
        next.Exclusion = m_own.Exclusion;
        next.ExclusionLFRatio = m_own.ExclusionLFRatio;
    }
    // Only what differs from what was heard comes out.
    for (uint32_t p : {7u, 8u, 11u, 12u, 13u, 14u, 15u, 16u})
        if (*EaxSourceWord(next, p) != *EaxSourceWord(m_heard, p))
            m_mask |= 1u << (p - 2);
    // Must follow the comparison, which needs the old record, and precede the list in Commit,
    // which copies this one.
    m_heard = next;
}

// Appends to the change list without resetting it, so callers clear m_changeCount first. One
// commit adds at most 21 changes, 18 single values and 3 groups, and m_changes must have room for
// them.
void SoundEaxSource::Commit()
{
    // Has to run before the mask is read, since it adds the bits of the combined values.
    if (m_mask & kEaxSourceRecompute)
        Recompute();
    // One change with the whole record replaces all single and group changes, as it carries their
    // values already.
    if (m_mask & kEaxSourceWhole) {
        m_changes[m_changeCount++] = SoundBufferChange{kSoundSourceAll, m_heard};
    } else {
        for (uint32_t p = kSoundSourceDirect; p <= kSoundSourceFlags; ++p)
            if (m_mask & (1u << (p - 2)))
                m_changes[m_changeCount++] = SoundBufferChange{p, m_heard};
        // Bit 0 comes out as property 2, bit 1 as 3 and bit 2 as 4, after the single values.
        for (uint32_t group = 0; group < 3; ++group)
            if (m_mask & (1u << group))
                m_changes[m_changeCount++] = SoundBufferChange{group + 2, m_heard};
    }
    m_mask = 0;
}

// Reads back what was requested, not what is heard, so deferred values show at once and the
// primary slot's sends are not mixed in. The deferred bit is ignored, and length stays 0 when the
// request is refused.
int32_t SoundEaxSource::GetProperty(uint32_t property, void* value, uint32_t size, uint32_t* length) const
{
    property &= ~uint32_t(kSoundPropertyDeferred);
    if (length)
        *length = 0;
    if (property > kSoundSourceActiveSlots)
        return -3;
    if (property == 0)
        return 0;
    const uint32_t need = SoundEaxSourceValueSize(property);
    if (!value || size < need) {
        m_context.SetLastError(SoundEaxContext::kBadValue);
        return -3;
    }
    auto* out = static_cast<uint8_t*>(value);
    uint32_t written = need;
    if (property <= kSoundSourceFlags) {
        // Records and groups are runs of the source record: all from direct, obstruction pair from
        // obstruction, occlusion quadruple from occlusion, exclusion pair from exclusion.
        const uint32_t first = property == kSoundSourceAll                     ? 5u
                               : property == kSoundSourceObstructionParameters ? 9u
                               : property == kSoundSourceOcclusionParameters   ? 11u
                               : property == kSoundSourceExclusionParameters   ? 15u
                                                                               : property;
        // The offset counts words from property 5: the occlusion group starts at 4 * (11 - 5) = 24
        // bytes and takes 16.
        std::memcpy(out, reinterpret_cast<const uint8_t*>(&m_own) + 4 * (first - 5), need);
    } else if (property == kSoundSourceActiveSlots) {
        // A buffer of 16 to 31 bytes gets the first id only, a larger one both.
        const uint32_t count = std::min(2u, size / need);
        std::memcpy(out, m_active, count * need);
        written = count * need;
    } else {
        // Entries come in slot order, as many as fit whole. At least one does, because size was
        // checked against need; 60 bytes of 24-byte sends receive two, and length reports 48.
        const uint32_t count = std::min(4u, size / need);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* at = out + i * need;
            if (property == kSoundSourceSends)
                std::memcpy(at, &m_sends[i], need);
            else if (property == kSoundSourceOcclusionSends)
                std::memcpy(at, &m_occlusionSends[i], need);
            else if (property == kSoundSourceExclusionSends)
                std::memcpy(at, &m_exclusionSends[i], need);
            else {
                const SoundSlotAllSends all{m_sends[i].Slot,
                                            m_sends[i].Send,
                                            m_sends[i].SendHF,
                                            m_occlusionSends[i].Occlusion,
                                            m_occlusionSends[i].LFRatio,
                                            m_occlusionSends[i].RoomRatio,
                                            m_occlusionSends[i].DirectRatio,
                                            m_exclusionSends[i].Exclusion,
                                            m_exclusionSends[i].LFRatio};
                std::memcpy(at, &all, need);
            }
        }
        written = count * need;
    }
    if (length)
        *length = written;
    return 0;
}
