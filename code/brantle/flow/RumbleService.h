#pragma once
// The controller's vibration: two envelopes of a light and a heavy motor strength (0 to 255), a
// short one-shot channel (shots, impacts, explosions) and a longer looping channel (effects that
// last, such as an air strike run), each with a duration, a ramp-up and a ramp-down. Weapons and
// effects start and stop them through the static operations, which do nothing while no service
// exists; every explosion starts a one-shot of the heavy motor by itself. Vibration is silenced
// while the player has switched it off ("SAVE.Rumble" 0), during attract mode, while a pop-up
// menu is open and while a loading screen shows. The strengths drive the first game controller
// when one is present; without one the envelopes only run out. Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>

class RumbleService : public Service, public ZNSingleInstance<RumbleService>
{
    ZEF_DECLARE_CLASS(RumbleService, Service, "{c3ea438b-3af1-4fd2-8da1-657f402b9617}")
public:
    static constexpr uint32_t kNoEnd = 0xFFFFFFFFu;
    static constexpr uint32_t kLoopDurationMs = 4000;
    static constexpr uint32_t kExplosionMs = 500;

    struct Channel
    {
        uint32_t Elapsed = 0;
        uint32_t Duration = 0;
        uint32_t RampUp = 0;
        uint32_t RampDownStart = 0;
        float Light = 0.0f;
        float Heavy = 0.0f;
        // The strengths of the last advance.
        float CurrentLight = 0.0f;
        float CurrentHeavy = 0.0f;
    };

    RumbleService();
    ~RumbleService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static ZefResult StartRumble(uint8_t light, uint8_t heavy, const void* target, int32_t durationMs, int32_t rampUpMs,
                                 int32_t rampDownMs);
    static ZefResult StartLoopingRumble(uint8_t light, uint8_t heavy, const void* target, int32_t rampUpMs,
                                        int32_t unused);
    static void StopLoopingRumble(int32_t rampDownMs);
    static void StopAllRumbles();
    // The heavy strength of an explosion of that impulse magnitude.
    static uint8_t ExplosionStrength(float impulseMagnitude);

    const Channel& GetChannel(uint32_t index) const { return m_Channels[index & 1]; }
    uint8_t GetActiveFlags() const { return m_Active; }

private:
    void AdvanceChannel(uint32_t index, uint32_t dt);
    bool IsSilenced() const;
    void Drive();

    MessageInterestHolder m_ExplosionInterest;
    uint32_t m_LastTime = 0;
    Channel m_Channels[2];
    uint8_t m_Active = 0;
    uint16_t m_DrivenLight = 0;
    uint16_t m_DrivenHeavy = 0;
};
