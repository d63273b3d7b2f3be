#pragma once
// The game's sounds as the particle tests see them: every sound made is kept with what was done
// to it (started, moved, its volume, let go); a test says which names loop, which are missing and
// when a one-shot has ended. Installed while it lives.
#include "code/brantle/data/access/ZNGameSounds.h"

#include <string>
#include <vector>

class ParticleTestSounds : public ZNGameSounds
{
public:
    struct Sound
    {
        std::string Name;
        bool Started = false;
        bool Playing = false;
        bool Released = false;
        float Volume = -1.0f;
        XVector3 At{};
        int Moves = 0;
    };

    ParticleTestSounds() { ZNSetGameSounds(this); }
    ~ParticleTestSounds() { ZNSetGameSounds(nullptr); }
    ParticleTestSounds(const ParticleTestSounds&) = delete;
    ParticleTestSounds& operator=(const ParticleTestSounds&) = delete;

    void StopMusic() override {}
    uint32_t PlaySound(const char*) override { return 0; }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t sound) override { return Find(sound) != nullptr ? Find(sound)->Volume : 0.0f; }
    void SetVolume(uint32_t sound, float volume) override
    {
        if (Sound* s = Find(sound))
            s->Volume = volume;
    }
    void ReleaseSound(uint32_t sound) override
    {
        if (Sound* s = Find(sound)) {
            s->Released = true;
            s->Playing = false;
        }
    }
    uint32_t CreateStoppedSound(const char* name) override
    {
        if (Missing == name)
            return 0;
        Sounds.push_back(Sound{name});
        return uint32_t(Sounds.size());
    }
    void StartSound(uint32_t sound) override
    {
        if (Sound* s = Find(sound))
            s->Started = s->Playing = true;
    }
    bool IsSoundPositional(uint32_t sound) override { return Find(sound) != nullptr; }
    void SetSoundPosition(uint32_t sound, const XVector3& position) override
    {
        if (Sound* s = Find(sound)) {
            s->At = position;
            ++s->Moves;
        }
    }
    bool IsSoundPlaying(uint32_t sound) override { return Find(sound) != nullptr && Find(sound)->Playing; }
    bool IsSoundLooping(uint32_t sound) override
    {
        return Find(sound) != nullptr && Find(sound)->Name.find("Loop") != std::string::npos;
    }

    // A one-shot that has played to its end.
    void End(uint32_t index) { Sounds.at(index).Playing = false; }

    std::vector<Sound> Sounds;
    std::string Missing = "Missing";

private:
    Sound* Find(uint32_t sound) { return sound != 0 && sound <= Sounds.size() ? &Sounds[sound - 1] : nullptr; }
};
