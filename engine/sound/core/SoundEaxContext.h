#pragma once
// The effect-slot context in software: four effect slots, each with its effect (the reverb or
// none), volume, lock and environment flag, and each slot's own reverb properties. The reverb
// heard is the primary slot's, when it holds the reverb and is marked as the environment; what a
// request changes of it comes out as listener property changes in the published listener
// numbering, which the environment property store replays onto the software reverb. Every value
// is checked first: a refused one changes nothing and leaves its reason as the last error.
#include "engine/sound/core/SoundEnvironmentStore.h"

#include <cstdint>

class SoundCore;
class SoundEaxSource;

struct SoundGuid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    bool operator==(const SoundGuid& other) const;
};

extern const SoundGuid kSoundEffectSlotIds[4];
extern const SoundGuid kSoundReverbEffectId;
extern const SoundGuid kSoundNullEffectId;

struct SoundEffectSlot
{
    SoundGuid Effect;
    int32_t Volume; // millibels
    int32_t Lock;
    uint32_t Flags; // bit 0: the slot is the environment
};

// Slot properties (reverb properties of a slot use the listener numbering).
enum SoundEffectSlotProperty : uint32_t
{
    kSoundSlotNone = 0x10000,
    kSoundSlotAll = 0x10001,
    kSoundSlotLoadEffect = 0x10002,
    kSoundSlotVolume = 0x10003,
    kSoundSlotLock = 0x10004,
    kSoundSlotFlags = 0x10005,
};

// One listener property change: its number and the active record it comes from (the whole
// record for property 1, else only the property's field counts).
struct SoundListenerChange
{
    uint32_t Property;
    SoundListenerBlock Block;
};

class SoundEaxContext
{
public:
    enum LastError : int32_t
    {
        kNoError = 0,
        kBadSlot = -1,
        kBadValue = -2,
        kNoReverb = -3,
        kUnknownEffect = -4,
    };
    static constexpr int32_t kSlotWithoutReverb = -9;
    static constexpr uint32_t kMaxChanges = 26;

    SoundEaxContext();

    // A request on slot 0..3 (bit 31 of property: deferred, stored without any change coming
    // out). 0, -3 for a refused slot, property, size or value, -9 for a reverb property of a
    // slot without the reverb. After a committed request Changes() holds what changed.
    int32_t SetSlotProperty(uint32_t slot, uint32_t property, const void* value, uint32_t size);

    uint32_t ChangeCount() const { return m_changeCount; }
    const SoundListenerChange& Change(uint32_t index) const { return m_changes[index]; }
    // Replays the changes of the last committed request onto the store (the first refusal's code).
    int32_t Replay(SoundEnvironmentStore& store, SoundCore& core) const;

    int32_t GetLastError() const { return m_lastError; }
    void SetLastError(int32_t error) { m_lastError = error; }
    // The primary slot is heard as the environment.
    bool PrimaryIsEnvironment() const { return m_primary < 4 && (m_slots[m_primary].Flags & 1) != 0; }
    uint32_t PrimarySlot() const { return m_primary; }
    const SoundEffectSlot& Slot(uint32_t slot) const { return m_slots[slot & 3]; }
    const SoundListenerBlock& SlotReverb(uint32_t slot) const { return m_reverb[slot & 3]; }
    const SoundListenerBlock& Active() const { return m_active; }
    uint32_t PendingMask() const { return m_mask; }
    // The sources heard through the context, newest first.
    SoundEaxSource* FirstSource() const { return m_sources; }
    void Join(SoundEaxSource* source);
    void Leave(SoundEaxSource* source);

private:
    // Reverb values, through their checks; clamp: bring a tolerant value into range instead of
    // refusing it; record: remember the value with the slot's size for later rescaling.
    int32_t SetReverbValue(uint32_t slot, uint32_t property, const void* value, bool clamp, bool record);
    int32_t SetEnvironment(uint32_t slot, uint32_t index);
    int32_t SetEnvironmentSize(uint32_t slot, float size);
    int32_t SetReverbAll(uint32_t slot, const SoundListenerBlock& block);
    int32_t LoadEffect(uint32_t slot, const SoundGuid& id);
    int32_t SetVolume(uint32_t slot, int32_t volume);
    int32_t SetFlags(uint32_t slot, uint32_t flags);
    bool HeardFrom(uint32_t slot) const;
    // The active record takes the slot's reverb whole, its room raised by the slot's volume.
    void TakeWholeReverb(uint32_t slot, uint32_t bits);
    // No reverb is heard: the room is off and the context's absorption and reference stand.
    void SilenceActive(uint32_t bits);
    void Commit();

    uint32_t m_primary = 0;
    SoundEffectSlot m_slots[4];
    SoundListenerBlock m_reverb[4];
    SoundListenerBlock m_active;
    float m_airAbsorptionHF = -5.0f;
    float m_hfReference = 5000.0f;
    // Per slot, the seven size-scaled values as (value, size when set).
    float m_scaleValue[4][7];
    float m_scaleSize[4][7];
    uint32_t m_mask = 0;
    int32_t m_lastError = kNoError;
    SoundListenerChange m_changes[kMaxChanges];
    uint32_t m_changeCount = 0;
    SoundEaxSource* m_sources = nullptr;
};
