#pragma once
// The environment property store: the runtime's own answer to the listener property set of EAX 3.0
// when no device keeps reverb properties itself. It holds the published listener block (28 words),
// loads the 26 environment presets, and applies what is set, clamped, to the listener environment,
// whose unit is the software reverb. Requests with the deferred bit are stored and applied by the
// next request without it.
#include "engine/sound/core/SoundEnvironment.h"

#include <cstdint>
#include <memory>

class SoundCore;
class SoundEaxContext;
struct SoundSource;

// The listener properties, numbered as published.
enum SoundListenerPropertyId : uint32_t
{
    kSoundListenerNone = 0,
    kSoundListenerAll = 1,
    kSoundListenerEnvironment = 2,
    kSoundListenerEnvironmentSize = 3,
    kSoundListenerDiffusion = 4,
    kSoundListenerRoom = 5,
    kSoundListenerRoomHF = 6,
    kSoundListenerRoomLF = 7,
    kSoundListenerDecayTime = 8,
    kSoundListenerDecayHFRatio = 9,
    kSoundListenerDecayLFRatio = 10,
    kSoundListenerReflections = 11,
    kSoundListenerReflectionsDelay = 12,
    kSoundListenerReflectionsPan = 13,
    kSoundListenerReverb = 14,
    kSoundListenerReverbDelay = 15,
    kSoundListenerReverbPan = 16,
    kSoundListenerEchoTime = 17,
    kSoundListenerEchoDepth = 18,
    kSoundListenerModulationTime = 19,
    kSoundListenerModulationDepth = 20,
    kSoundListenerAirAbsorptionHF = 21,
    kSoundListenerHFReference = 22,
    kSoundListenerLFReference = 23,
    kSoundListenerRoomRolloffFactor = 24,
    kSoundListenerFlags = 25,
    kSoundPropertyDeferred = 0x80000000u,
};

// The published listener block, in its order (112 bytes).
struct SoundListenerBlock
{
    uint32_t Environment;
    float EnvironmentSize;
    float EnvironmentDiffusion;
    int32_t Room;
    int32_t RoomHF;
    int32_t RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int32_t Reflections;
    float ReflectionsDelay;
    float ReflectionsPan[3];
    int32_t Reverb;
    float ReverbDelay;
    float ReverbPan[3];
    float EchoTime;
    float EchoDepth;
    float ModulationTime;
    float ModulationDepth;
    float AirAbsorptionHF;
    float HFReference;
    float LFReference;
    float RoomRolloffFactor;
    uint32_t Flags;
};
static_assert(sizeof(SoundListenerBlock) == 112);

constexpr uint32_t kSoundEnvironmentPresetCount = 26;

// Preset row index (0 generic .. 25 psychotic) as a whole block (zero pans, flags 0); false above
// the last row.
bool SoundEnvironmentPreset(uint32_t index, SoundListenerBlock* out);

class SoundEnvironmentStore
{
public:
    SoundEnvironmentStore();
    ~SoundEnvironmentStore();
    SoundEnvironmentStore(const SoundEnvironmentStore&) = delete;
    SoundEnvironmentStore& operator=(const SoundEnvironmentStore&) = delete;

    // The generic preset with the room off.
    void Initialise();
    // A listener request: 0, or -8 for an unknown environment index or a value shorter than the
    // property. The first request takes the listener environment from the core.
    int32_t SetListenerProperty(SoundCore& core, uint32_t property, const void* value, uint32_t size);
    // The stored value of a property: 0, or -8 as above.
    int32_t GetListenerProperty(uint32_t property, void* value, uint32_t size) const;
    // The listener environment, taken from the core on first need and loaded with the current
    // record; none when the core has none to give (its code is pending).
    SoundEnvironment* TakeEnvironment(SoundCore& core);
    // Gives the listener environment back to the core.
    void Release(SoundCore& core);

    // The effect-slot context in front of the store; none without memory.
    SoundEaxContext* EaxContext() const { return m_context.get(); }
    // A slot request through the context: what it changes of the reverb heard is applied here, and
    // every source it makes recompute hands its new levels to its voice. The context's code (-1
    // without a context), else the first refusal while applying.
    int32_t SetSlotProperty(SoundCore& core, uint32_t slot, uint32_t property, const void* value, uint32_t size);
    // A source's room-effect request: its changes reach the source's voice. -4 for a source
    // without a room-effect record, else the request's code.
    int32_t SourceSet(SoundSource& source, uint32_t property, const void* value, uint32_t size);
    // A source's stored room-effect value and its length: -4 without a record, else as asked.
    int32_t SourceGet(const SoundSource& source, uint32_t property, void* value, uint32_t size, uint32_t* length) const;

    SoundEnvironment* Environment() const { return m_environment; }
    const SoundListenerBlock& Block() const { return m_block; }
    const SoundEnvironmentRecord& Current() const { return m_current; }

private:
    // The block, clamped, becomes the current record and the environment's.
    void ApplyListenerBlock();

    SoundListenerBlock m_block{};
    SoundEnvironmentRecord m_current;
    SoundEnvironment* m_environment = nullptr;
    std::unique_ptr<SoundEaxContext> m_context;
};
