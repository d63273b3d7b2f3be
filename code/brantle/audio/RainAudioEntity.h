#pragma once
// RainAudioEntity: the rain's sound. The match rules service makes it on "RainAudio.Create" (the
// rain emitter's request); the loop fades in over about 3.3 s, and after "RainAudio.Kill" fades
// out as long and the entity removes itself. Without an audio manager it removes itself at once;
// with sound off it stays silent. Presentation only.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/sound/XSoundInstance.h"

class RainAudioEntity : public Entity
{
    ZEF_DECLARE_CLASS(RainAudioEntity, Entity, "{134d548f-7ab5-4b15-94b2-24e157400bf9}")
public:
    // The loop's volume changes by this much per ms.
    static constexpr float kFadeRate = 0.0003f;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    float GetVolume() const { return m_Volume; }
    bool IsDying() const { return m_Dying; }

private:
    void Initialise();

    ZefPtr<XSoundInstance> m_Sound;
    float m_Volume = 0.0f;
    bool m_Dying = false;
    uint32_t m_LastTime = 0;
    MessageInterestHolder m_Kill;
};
