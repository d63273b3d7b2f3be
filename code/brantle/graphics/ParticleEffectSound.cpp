/*
 * Holds one game sound by its handle, where 0 means none. Make creates it stopped, places it and
 * sets its volume; Start plays it once, and MoveTo and Release act on the same handle. The sound
 * service is asked for anew in each call that needs it and may be gone by then, so the calls test
 * for it.
 */
#include "code/brantle/graphics/ParticleEffectSound.h"

#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"

#include <cmath>
#include <cstring>

void ParticleEffectSound::Make(const ParticleEmitterContainer& data, const XVector3& position, bool skipGasLoop)
{
    // A second Make must let the old sound go before its handle is overwritten.
    Release();
    m_Started = false;
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr)
        return; // sound is off: nothing is made, nothing is waited for
    const char* name = data.m_EmitterSoundFX.c_str();
    if (data.m_EmitterSoundFX.IsEmpty() || (skipGasLoop && std::strcmp(name, "GasLoop") == 0)) {
        m_Started = true;
        return;
    }
    m_Sound = sounds->CreateStoppedSound(name);
    if (m_Sound == 0) {
        m_Started = true; // no such sound: the effect runs silently
        return;
    }
    if (sounds->IsSoundPositional(m_Sound))
        sounds->SetSoundPosition(m_Sound, position);
    // A volume that is not finite counts as 1.
    const float volume = data.m_EmitterSoundFXVolume;
    sounds->SetVolume(m_Sound, std::isfinite(volume) ? volume : 1.0f);
}

void ParticleEffectSound::Start()
{
    if (m_Started)
        return;
    // Set even when nothing can be played, so a sound service that appears later does not start
    // the sound late.
    m_Started = true;
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Sound != 0)
        sounds->StartSound(m_Sound);
}

void ParticleEffectSound::MoveTo(const XVector3& position)
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds != nullptr && m_Sound != 0 && sounds->IsSoundPositional(m_Sound))
        sounds->SetSoundPosition(m_Sound, position);
}

void ParticleEffectSound::Release()
{
    if (m_Sound == 0)
        return;
    // The sounds may have gone first (sound switched off): then there is nothing left to stop.
    if (ZNGameSounds* sounds = ZNGetGameSounds())
        sounds->ReleaseSound(m_Sound);
    // m_Started is left alone, so a sound that was started and released stays silent until Make
    // runs again.
    m_Sound = 0;
}

bool ParticleEffectSound::IsPlaying() const
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    return sounds != nullptr && m_Sound != 0 && sounds->IsSoundPlaying(m_Sound);
}

bool ParticleEffectSound::IsLooping() const
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    return sounds != nullptr && m_Sound != 0 && sounds->IsSoundLooping(m_Sound);
}
