#pragma once
// The listener environment (the room the listener is in): its record of 27 reverb values and the
// pooled element the core hands out. Its environment unit is the device's reverb (the software
// reverb beside the mixer, made when the first environment is taken): a committed record becomes
// the reverb's settings. On a device without a reverb the record is only kept.
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

struct SoundEnvironmentRecord
{
    float ReflectionsPan[3] = {0, 0, 0};
    float ReverbPan[3] = {0, 0, 0};
    int32_t Room = -10000;
    int32_t RoomHF = 0;
    int32_t RoomLF = 0;
    float DecayTime = 1.0f;
    float DecayHFRatio = 0.5f;
    float DecayLFRatio = 1.0f;
    int32_t Reflections = -10000;
    float ReflectionsDelay = 0.02f;
    int32_t Reverb = -10000;
    float ReverbDelay = 0.04f;
    float EnvironmentSize = 7.5f;
    float EnvironmentDiffusion = 1.0f;
    float LevelFactor = 1.0f;
    float EchoTime = 0.075f;
    float EchoDepth = 0.0f;
    float ModulationTime = 0.04f;
    float ModulationDepth = 0.0f;
    float HFReference = 5000.0f;
    float LFReference = 200.0f;
    float RoomRolloffFactor = 0.0f;
    float AirAbsorptionHF = -5.0f;
};

// The record a listener outside every reverb zone gets.
SoundEnvironmentRecord SoundNoZoneEnvironment();

class SoundDevice;
class SoftwareReverbEffect;

struct SoundEnvironment
{
    static constexpr uint32_t kAllDirty = 0xFFFFF; // one bit per group of values

    SoundListNode Node;
    SoundEnvironmentRecord Record;
    uint32_t Dirty = 0;
    SoundDevice* Device = nullptr;
    SoftwareReverbEffect* Unit = nullptr; // the device's reverb; none on a device without one
    int32_t AppliedCount = 0;             // whole records applied
    int32_t ProcessedBlocks = 0;

    // Takes the device's reverb as the environment unit: 0 or a result code.
    int32_t Initialise(SoundDevice* device = nullptr);
    // Gives the unit back (the device closes its reverb).
    void Release();
    // SetAll and Commit.
    void Apply(const SoundEnvironmentRecord& record);
    void SetAll(const SoundEnvironmentRecord& record);
    // Room clamped to -10000..0; heard at the next Commit.
    void SetRoom(int32_t room);
    // When anything changed: pans longer than 1 are shortened to 1 and the unit takes the record.
    void Commit();
    void Process() { ++ProcessedBlocks; }
};
