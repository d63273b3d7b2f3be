#pragma once
// The game-over scene: after the end of a game the camera follows the last active Grib for 4
// seconds, then orbits the landscape for 20 (any input cuts it short; fireworks, victory music
// and cheering after a victory), the cheer fades for one and the game goes back to the front end;
// then the scene removes itself. Its fireworks draw only from the graphics random generator, so
// peers stay in step after a victory; the cameras are reached through the camera director, the
// sound and the fireworks' effects through its presentation, and none of them is needed to run.
// Main thread, 20 ms ticks.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GameOverPresentation;

class GameOverLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(GameOverLogicEntity, LogicEntity, "{54959550-ac33-47ac-b986-6c4310ac8d75}")
public:
    enum Outcome : int32_t
    {
        kOutcomeNeutral = 0,
        kOutcomeFailure = 1,
        kOutcomeVictory = 2,
    };
    enum State : int32_t
    {
        kWaiting = 0,
        kOrbiting = 1,
        kFading = 2,
    };
    static constexpr uint32_t kWaitMs = 4000;
    static constexpr uint32_t kOrbitMs = 20000;
    static constexpr uint32_t kFadeMs = 1000;
    static constexpr uint32_t kFireworkGapMs = 100;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the scene is added; an unknown outcome counts as neutral.
    void SetOutcome(int32_t outcome) { m_Outcome = outcome; }
    int32_t GetOutcome() const { return m_Outcome; }
    int32_t GetState() const { return m_State; }
    uint32_t GetFireworkCount() const { return m_Fireworks; }
    // Where the last firework went off.
    const XVector3& GetLastFirework() const { return m_LastFireworkPosition; }

private:
    void StartUp();
    void LaunchFirework(uint32_t now);

    MessageInterestHolder m_InputInterest;
    uint32_t m_Elapsed = 0;
    int32_t m_Outcome = kOutcomeNeutral;
    float m_LandHeight = 0.0f;
    float m_LandRadius = 0.0f;
    float m_WaterLevel = 0.0f;
    XVector3 m_LandCentre{0.0f, 0.0f, 0.0f};
    int32_t m_State = kWaiting;
    uint32_t m_LastFirework = 0;
    uint32_t m_Fireworks = 0;
    XVector3 m_LastFireworkPosition{0.0f, 0.0f, 0.0f};
    // The presentation, while its task lives (held here).
    GameOverPresentation* m_Presentation = nullptr;
    ZefPtr<BaseTask> m_PresentationTask;
};
