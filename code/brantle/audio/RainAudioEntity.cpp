/*
 * Plays one looping sound whose volume climbs from silence and, once the kill message has set
 * m_Dying, falls again until the entity removes itself. Initialise runs only after the base class
 * has accepted its message; it creates the sound and registers the interest. Update then moves the
 * volume by elapsed time.
 */
#include "code/brantle/audio/RainAudioEntity.h"

#include "code/brantle/audio/AudioService.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(RainAudioEntity, Entity)

ZefResult RainAudioEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (m_Sound)
            (void)m_Sound->Stop();
        m_Sound.Reset();
        m_Kill.Reset();
    } else if (ZNIsInterestMessage(message, m_Kill))
        m_Dying = true;
    return Entity::HandleMessage(message);
}

void RainAudioEntity::Initialise()
{
    if (AudioService::GetAudioManager() == nullptr) {
        (void)RemoveTask(); // nothing to play on
        return;
    }
    if (!AudioService::IsSoundOff() && AudioService::CreateSound("RainLoop", m_Sound) == S_OK && m_Sound) {
        // Silence is set before Play so that the loop does not start at a louder volume.
        m_Volume = 0.0f;
        (void)m_Sound->SetFloatParam(kXSoundVolume, 0.0f);
        (void)m_Sound->Play();
    } else
        m_Sound.Reset(); // no such sound: the rain falls silently
    if (ZefFailed(ZNRegisterInterest(this, "RainAudio.Kill", &m_Kill)))
        m_Kill = MessageInterestHolder(); // it then plays until the match ends
    const TaskManager* tasks = ZefGetTaskManager();
    // Without this start time the first Update would count from zero and could jump straight to
    // full volume.
    m_LastTime = tasks != nullptr ? tasks->GetCurrentTime() : 0u;
}

int32_t RainAudioEntity::Update(uint32_t timeMs)
{
    // The unsigned difference stays right when the clock wraps.
    const uint32_t elapsed = timeMs - m_LastTime;
    m_LastTime = timeMs;
    const float step = float(elapsed) * kFadeRate;
    // 100 ms change the volume by 0.03; a kill during the fade in turns back from the volume
    // reached.
    m_Volume = std::fmax(0.0f, std::fmin(1.0f, m_Dying ? m_Volume - step : m_Volume + step));
    if (m_Sound)
        (void)m_Sound->SetFloatParam(kXSoundVolume, m_Volume);
    if (m_Dying && m_Volume <= 0.0f) {
        if (m_Sound)
            (void)m_Sound->Stop();
        m_Sound.Reset();
        (void)RemoveTask();
    }
    return 0;
}
