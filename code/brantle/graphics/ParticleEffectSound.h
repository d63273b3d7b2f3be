#pragma once
// ParticleEffectSound: the sound of a particle effect ("EmitterSoundFX"), made when the effect
// starts, started once when its emitter first emits, placed at the emitter when it is heard at a
// place, and stopped when the effect ends (a loop is cut, a one-shot may be waited for). It goes
// through the game's sounds (ZNGameSounds): with sound off there are none and the effect is silent.
// Presentation only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ParticleEmitterContainer;

class ParticleEffectSound
{
public:
    ParticleEffectSound() = default;
    ~ParticleEffectSound() { Release(); }
    ParticleEffectSound(const ParticleEffectSound&) = delete;
    ParticleEffectSound& operator=(const ParticleEffectSound&) = delete;

    // Makes the record's sound at the place with its volume. An effect emitter passes
    // skipGasLoop: "GasLoop" is played by the pictures of the emitters that act on Gribs. With
    // no sound to make (no name, a failed creation) the sound counts as started already.
    void Make(const ParticleEmitterContainer& data, const XVector3& position, bool skipGasLoop);
    // Starts it once; later calls do nothing.
    void Start();
    // Moves a sound heard at a place; others stay.
    void MoveTo(const XVector3& position);
    // Stops it and lets it go.
    void Release();

    bool Exists() const { return m_Sound != 0; }
    bool IsStarted() const { return m_Started; }
    bool IsPlaying() const;
    bool IsLooping() const;

private:
    uint32_t m_Sound = 0;
    bool m_Started = false;
};
