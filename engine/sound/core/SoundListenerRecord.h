#pragma once
// A listener as the core keeps it: position, velocity and an orthonormal orientation, with dirty
// bits for what changed since the last mixing pass.
#include "engine/sound/support/SoundPoolList.h"

#include <cstdint>

struct SoundVector
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    friend bool operator==(const SoundVector& a, const SoundVector& b)
    {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    }
};

enum SoundListenerDirty : uint32_t
{
    kSoundListenerPositionDirty = 0x8000,
    kSoundListenerVelocityDirty = 0x10000,
    kSoundListenerOrientationDirty = 0x20000,
    kSoundListenerInPool = 0x80000000u,
};

struct SoundListenerRecord
{
    SoundListNode Node;
    SoundVector Position;
    SoundVector Velocity;
    SoundVector Forward{0.0f, 0.0f, 1.0f};
    SoundVector Up{0.0f, 1.0f, 0.0f};
    SoundVector Right{1.0f, 0.0f, 0.0f};
    uint32_t Dirty = kSoundListenerInPool;

    // What taking the record from its pool does.
    void Reset();
    void SetPosition(const SoundVector& position);
    void SetVelocity(const SoundVector& velocity);
    void SetOrientation(const SoundVector& forward, const SoundVector& up);
    // Normalises forward and up and rebuilds right; when the two are nearly parallel, keeps right
    // and makes up := forward x right instead.
    void Orthonormalise();
};
