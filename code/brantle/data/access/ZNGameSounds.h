#pragma once
// The game's sounds as the presentation plays them through the audio service: the level music
// stopped, a named sound created and played, its envelope values and volume set and read, and let
// go. Sounds are known by a handle (0: none). The audio service installs it while it runs; without
// it, or with sound off ("/NOSOUND"), there is none and callers skip their sounds. Game logic never
// uses it: a match runs the same with or without sound. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ZNGameSounds
{
public:
    virtual void StopMusic() = 0;
    // Creates and plays the sound of that name; its handle, 0 when there is none of that name.
    virtual uint32_t PlaySound(const char* name) = 0;
    virtual void SetEnvelope(uint32_t sound, uint32_t index, float value) = 0;
    virtual float GetVolume(uint32_t sound) = 0;
    virtual void SetVolume(uint32_t sound, float volume) = 0;
    // Stops the sound and lets it go; the handle names nothing afterwards.
    virtual void ReleaseSound(uint32_t sound) = 0;
    // A sound made now and started later (an effect's sound waits for its start delay): its
    // handle, 0 when there is none of that name. StartSound plays it; ReleaseSound lets it go.
    virtual uint32_t CreateStoppedSound(const char* name)
    {
        (void)name;
        return 0;
    }
    virtual void StartSound(uint32_t sound) { (void)sound; }
    // Whether the sound is heard at a place of the world (a 3-D sound); only those are moved.
    virtual bool IsSoundPositional(uint32_t sound)
    {
        (void)sound;
        return false;
    }
    virtual void SetSoundPosition(uint32_t sound, const XVector3& position)
    {
        (void)sound;
        (void)position;
    }
    // The sound's user value (0 until something sets it) and its pitch as a whole-number rate.
    virtual int32_t GetUserValue(uint32_t sound)
    {
        (void)sound;
        return 0;
    }
    virtual void SetPitchRate(uint32_t sound, int32_t rate)
    {
        (void)sound;
        (void)rate;
    }
    // Whether the sound still plays, and whether it plays until stopped (a loop).
    virtual bool IsSoundPlaying(uint32_t sound)
    {
        (void)sound;
        return false;
    }
    virtual bool IsSoundLooping(uint32_t sound)
    {
        (void)sound;
        return false;
    }
    // The volume of one of the audio manager's channels (0 to 4); sounds without channels
    // ignore it.
    virtual void SetChannelVolume(uint32_t channel, float volume)
    {
        (void)channel;
        (void)volume;
    }
    // One update of the audio manager outside the frame loop: sounds just stopped fade and end.
    virtual void Update() {}
    // Where the 3-D sounds are heard from: the view's eye, its front and top directions and its
    // velocity, all in world space.
    virtual void PlaceListener(const XVector3& position, const XVector3& front, const XVector3& top,
                               const XVector3& velocity)
    {
        (void)position;
        (void)front;
        (void)top;
        (void)velocity;
    }
    // Where the 3-D sounds are heard from; false, leaving the position alone, without a listener.
    virtual bool GetListenerPosition(XVector3* position)
    {
        (void)position;
        return false;
    }

protected:
    ~ZNGameSounds() = default;
};

// Installs (null: withdraws) the audio service's sounds.
void ZNSetGameSounds(ZNGameSounds* sounds);
// The installed sounds while sound is on; null otherwise.
ZNGameSounds* ZNGetGameSounds();
// The HUD's own sounds (the charge, the clock's ticking, a refusal) are heard where the player is:
// moves the sound to the listener raised by the height given (nothing without a listener or for a
// sound that is not positional).
void ZNMoveSoundToListener(ZNGameSounds* sounds, uint32_t sound, float raise = 0.0f);
// Makes the named sound, puts it at the listener as above and plays it: its handle, 0 when there
// is none of that name.
uint32_t ZNPlaySoundAtListener(ZNGameSounds* sounds, const char* name, float raise = 0.0f);
