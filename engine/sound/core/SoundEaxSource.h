#pragma once
// A source's room-effect properties in software: its direct path, room send, obstruction,
// occlusion and exclusion, and per effect slot its send, occlusion send and exclusion send, plus
// the slots it is heard through. Each value is checked first; what is heard combines the source's
// values with the send of the context's primary slot, and the changes come out as buffer property
// changes in the published buffer numbering.
#include "engine/sound/core/SoundEaxContext.h"

#include <cstdint>

// The published buffer property record, in its order (72 bytes).
struct SoundBufferProperties
{
    int32_t Direct;
    int32_t DirectHF;
    int32_t Room;
    int32_t RoomHF;
    int32_t Obstruction;
    float ObstructionLFRatio;
    int32_t Occlusion;
    float OcclusionLFRatio;
    float OcclusionRoomRatio;
    float OcclusionDirectRatio;
    int32_t Exclusion;
    float ExclusionLFRatio;
    int32_t OutsideVolumeHF;
    float DopplerFactor;
    float RolloffFactor;
    float RoomRolloffFactor;
    float AirAbsorptionFactor;
    uint32_t Flags;
};
static_assert(sizeof(SoundBufferProperties) == 72);

// A slot's send from one source (properties 23 to 26 carry arrays of them).
struct SoundSlotSend
{
    SoundGuid Slot;
    int32_t Send;
    int32_t SendHF;
};
struct SoundSlotOcclusionSend
{
    SoundGuid Slot;
    int32_t Occlusion;
    float LFRatio;
    float RoomRatio;
    float DirectRatio;
};
struct SoundSlotExclusionSend
{
    SoundGuid Slot;
    int32_t Exclusion;
    float LFRatio;
};
// Property 24: a slot's send, occlusion send and exclusion send in one entry (48 bytes).
struct SoundSlotAllSends
{
    SoundGuid Slot;
    int32_t Send;
    int32_t SendHF;
    int32_t Occlusion;
    float OcclusionLFRatio;
    float OcclusionRoomRatio;
    float OcclusionDirectRatio;
    int32_t Exclusion;
    float ExclusionLFRatio;
};
static_assert(sizeof(SoundSlotAllSends) == 48);

enum SoundEaxSourceProperty : uint32_t
{
    kSoundSourceAll = 1,
    kSoundSourceObstructionParameters = 2,
    kSoundSourceOcclusionParameters = 3,
    kSoundSourceExclusionParameters = 4,
    kSoundSourceDirect = 5,
    kSoundSourceRoom = 7,
    kSoundSourceOcclusion = 11,
    kSoundSourceExclusion = 15,
    kSoundSourceFlags = 22,
    kSoundSourceSends = 23,
    kSoundSourceAllSends = 24,
    kSoundSourceOcclusionSends = 25,
    kSoundSourceExclusionSends = 26,
    kSoundSourceActiveSlots = 27,
};

// The placeholder that names whichever slot is primary.
extern const SoundGuid kSoundPrimarySlotId;

struct SoundBufferChange
{
    uint32_t Property;
    SoundBufferProperties Block;
};

class SoundEaxSource
{
public:
    static constexpr uint32_t kMaxChanges = 22;

    // Joins the context's sources (newest first); leaves them when destroyed.
    explicit SoundEaxSource(SoundEaxContext& context);
    ~SoundEaxSource();
    SoundEaxSource(const SoundEaxSource&) = delete;
    SoundEaxSource& operator=(const SoundEaxSource&) = delete;

    // A request (bit 31: deferred). 0, or -3 for an unknown property, a short value or a value
    // out of range (the context's last error -2); a refused request stores nothing.
    int32_t SetProperty(uint32_t property, const void* value, uint32_t size);
    // The stored value: 0 with its length, or -3 for an unknown property (and, with the context's
    // last error -2, for no buffer or one smaller than the property). Send lists give as many
    // entries as fit.
    int32_t GetProperty(uint32_t property, void* value, uint32_t size, uint32_t* length) const;

    uint32_t ChangeCount() const { return m_changeCount; }
    const SoundBufferChange& Change(uint32_t index) const { return m_changes[index]; }
    const SoundBufferProperties& Own() const { return m_own; }
    const SoundBufferProperties& Heard() const { return m_heard; }
    bool UsesPrimarySlot() const { return m_usesPrimary; }
    // Whoever applies the changes (handed back with them).
    void SetOwner(void* owner) { m_owner = owner; }
    void* Owner() const { return m_owner; }
    SoundEaxSource* Next() const { return m_next; }
    // The context committed: the changes of the last request are gone, and when the context's
    // primary slot changed what is heard the source recomputes and commits its sends.
    void CommitFromContext(bool recompute);

private:
    friend class SoundEaxContext;
    int32_t SetSingle(uint32_t property, const void* value);
    int32_t SetSends(uint32_t property, const uint8_t* value, uint32_t size);
    void Recompute();
    void Commit();

    SoundEaxContext& m_context;
    SoundBufferProperties m_own;
    SoundBufferProperties m_heard;
    SoundSlotSend m_sends[4];
    SoundSlotOcclusionSend m_occlusionSends[4];
    SoundSlotExclusionSend m_exclusionSends[4];
    SoundGuid m_active[2];
    bool m_usesPrimary = true;
    uint32_t m_mask = 0;
    SoundBufferChange m_changes[kMaxChanges];
    uint32_t m_changeCount = 0;
    void* m_owner = nullptr;
    SoundEaxSource* m_next = nullptr;
};
