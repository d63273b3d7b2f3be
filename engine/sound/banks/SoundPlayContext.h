#pragma once
// What playing sound objects need of the system that loaded their bank: samples by bank id and
// index, other objects, the core that hands out sources, the volume groups' levels, the
// source creation flags for this output and the room-effect side its sources are heard through.
// The system object answers it.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class SoundCore;
class SoundEaxContext;
struct SoundSource;
class SoundObject;
class SoundSample;

class SoundPlayContext
{
public:
    virtual SoundSample* GetSampleHandle(int32_t bankId, int32_t index) = 0;
    virtual bool HasSample(int32_t bankId, int32_t index) const = 0;
    virtual SoundObject* GetObject(int32_t bankId, int32_t index) const = 0;
    virtual SoundCore& Core() = 0;
    // Millibels of the volume group (0 for an unknown group).
    virtual int32_t GroupVolume(int32_t group) const = 0;
    virtual uint32_t Default2DFlags() const = 0;
    virtual uint32_t Default3DFlags() const = 0;
    // The effect-slot context a source made with the room-effect flag is heard through; none
    // when there is none to give (no memory).
    virtual SoundEaxContext* EffectContext() = 0;
    // The runtime's effect-property entry: a write of a property set (bit 31 of the property:
    // deferred) for a source, or for the listener without one. 0 or the refusal's code.
    virtual int32_t SetEffectProperty(const ZefGuid& set, uint32_t property, SoundSource* source, const void* value,
                                      uint32_t size) = 0;

protected:
    ~SoundPlayContext() = default;
};
