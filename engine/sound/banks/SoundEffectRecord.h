#pragma once
// The effect record a sound may carry: its room-effect properties for its source, as the runtime
// was asked to set them. The record stores writes, remembers what changed in a mask, answers reads,
// and hands its properties to the sound's source through an effect-property writer. Two kinds: the
// small record holds the 18 buffer properties; the large one adds four effect-slot sends and the
// two active slot ids. Property numbers are the published ones of the two sets.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// The 18 buffer properties in their published order (72 bytes).
struct SoundEaxBufferValues
{
    int32_t Direct = 0;
    int32_t DirectHF = 0;
    int32_t Room = 0;
    int32_t RoomHF = 0;
    int32_t Obstruction = 0;
    float ObstructionLFRatio = 0.0f;
    int32_t Occlusion = 0;
    float OcclusionLFRatio = 0.25f;
    float OcclusionRoomRatio = 1.5f;
    float OcclusionDirectRatio = 1.0f;
    int32_t Exclusion = 0;
    float ExclusionLFRatio = 1.0f;
    int32_t OutsideVolumeHF = 0;
    float DopplerFactor = 1.0f;
    float RolloffFactor = 0.0f;
    float RoomRolloffFactor = 0.0f;
    float AirAbsorptionFactor = 0.0f;
    uint32_t Flags = 7;
};
static_assert(sizeof(SoundEaxBufferValues) == 72);

// One effect slot's send (48 bytes).
struct SoundEaxSlotSend
{
    ZefGuid Slot{};
    int32_t Send = 0;
    int32_t SendHF = 0;
    int32_t Occlusion = 0;
    float OcclusionLFRatio = 0.25f;
    float OcclusionRoomRatio = 1.5f;
    float OcclusionDirectRatio = 1.0f;
    int32_t Exclusion = 0;
    float ExclusionLFRatio = 1.0f;
};
static_assert(sizeof(SoundEaxSlotSend) == 48);

enum SoundEffectProperty : uint32_t
{
    kSoundEffectAll = 1,
    kSoundEffectObstructionPair = 2,
    kSoundEffectOcclusionGroup = 3,
    kSoundEffectExclusionPair = 4,
    kSoundEffectFirstSingle = 5, // 5 to 22: one value each, in the published order
    kSoundEffectLastSingle = 22,
    kSoundEffectSends = 23,          // entries of slot id, send, send HF
    kSoundEffectAllSends = 24,       // whole send entries
    kSoundEffectOcclusionSends = 25, // entries of slot id, occlusion and its three ratios
    kSoundEffectExclusionSends = 26, // entries of slot id, exclusion, its ratio
    kSoundEffectActiveSlots = 27,
    kSoundEffectDeferred = 0x80000000u,
};

// The property sets the writes go to, and the four effect slots' ids.
extern const ZefGuid kSoundEaxBufferSet;
extern const ZefGuid kSoundEaxSourceSet;
extern const ZefGuid kSoundEaxSlotIds[4];
extern const ZefGuid kSoundEaxPrimarySlot;

// Carries one property write to the sound's source; answers whether it was taken.
using SoundEffectWriter = bool (*)(const ZefGuid& set, uint32_t property, void* source, const void* value,
                                   uint32_t size, void* user);

class SoundEffectRecord
{
public:
    explicit SoundEffectRecord(bool large);

    bool IsLarge() const { return m_large; }
    // Stores a write (the deferred bit is ignored); a value shorter than the property, an unknown
    // property or an entry of an unknown slot changes nothing. Always true.
    bool SetProperty(uint32_t property, const void* value, uint32_t size);
    // Reads a property into out (at most size bytes of it); reading changes no mask bit. Always true.
    bool GetProperty(uint32_t property, void* out, uint32_t size) const;
    // Writes every changed property (every property with all) to the source, deferred, in mask
    // order; answers the last write's answer (true when nothing is written). The mask stays.
    bool Apply(void* source, bool all, SoundEffectWriter writer, void* user) const;

    uint32_t ChangeMask() const { return m_mask; }
    // Once its changes have reached every source of the sound.
    void ClearChanges() { m_mask = 0; }
    const SoundEaxBufferValues& Values() const { return m_values; }
    const SoundEaxSlotSend& SlotSend(int32_t slot) const { return m_sends[slot]; }
    const ZefGuid& ActiveSlot(int32_t index) const { return m_active[index]; }

private:
    int32_t SlotOf(const ZefGuid& id) const;

    bool m_large;
    uint32_t m_mask = 0;
    SoundEaxBufferValues m_values;
    SoundEaxSlotSend m_sends[4];
    ZefGuid m_active[2]{};
};
