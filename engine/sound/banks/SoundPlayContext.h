#pragma once
// What playing sound objects need of the system that loaded their bank: samples by bank id and
// index, other objects, the core that hands out sources, the volume groups' levels and the
// source creation flags for this output. The system object answers it.
#include <cstdint>

class SoundCore;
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

protected:
    ~SoundPlayContext() = default;
};
