#pragma once
// MineFactoryLogicEntity: a machine standing on the land that, when the match rules ask
// (StartProduction), tops the live payloads up to "NumMineActivation" by throwing out up to five
// landmines that rain down beside randomly chosen Gribs; it asks every "NumTurnsInactive"
// requests. While it produces it is an active object and runs its start, fire and fire-end clips
// (timed by their stored lengths). An explosion that reaches it, a damaging blow or the rising
// water blows it up. The rules create it (SetPosition before the task is added); the mines come
// from the rules' own mine creation. Main thread only; the logic random generator only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class MineFactoryContainer;

class MineFactoryLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(MineFactoryLogicEntity, LogicEntity, "{3C6E8A14-B7D2-4F59-9A0E-5D41C7B93E26}")
public:
    enum State : int32_t
    {
        kIdle = 0,
        kStarting = 1,
        kStartClip = 2,
        kFireClip = 3,
        kFireEndClip = 4,
        kPlacing = 5,
    };
    // The most mines one cycle throws, and the drop-point attempts per mine.
    static constexpr uint32_t kMostMinesPerCycle = 5;
    static constexpr uint32_t kDropAttempts = 5;
    // Draws of a Grib slot before a mine is given up when no Grib is active.
    static constexpr uint32_t kGribDraws = 16;

    // Before the task is added: where it stands (it drops to the land below).
    void SetPosition(const XVector3& position) { m_Position = position; }

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The rules' request: counts one turn step down and starts a cycle when due and there is room.
    void StartProduction();
    // Where the mines leave the model (its spout, 40 above its foot).
    const XVector3& GetSpawnPoint() const { return m_SpawnPoint; }

    // The camera that follows it: what it looks at, and the position it would take (before the
    // camera pulls it inside the world).
    const XVector3& GetCameraTarget() const { return m_CameraTarget; }
    XVector3 GetCameraPosition() const { return m_CameraTarget + XVector3{0.0f, 50.0f, 300.0f}; }

    int32_t GetState() const { return m_State; }
    int32_t GetTurnCountdown() const { return m_TurnCountdown; }
    uint32_t GetMinesToPlace() const { return m_MinesToPlace; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetUpVector() const { return m_Up; }
    bool IsExploding() const { return m_bExploding; }
    bool IsHit() const { return m_bHit; }

private:
    void Initialise();
    void CleanUp();
    void Explode();
    void PlaceMines();
    bool ChooseGrib(XVector3* position) const;
    XVector3 ChooseDropPoint(const XVector3& grib) const;
    void Hit();
    float Water() const;
    static const MineFactoryContainer* Tuning();

    float m_MineClearance = 0.0f;
    float m_DropHeightBase = 0.0f;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Up{0.0f, 1.0f, 0.0f};
    MessageInterestHolder m_ExplosionInterest;
    MessageInterestHolder m_ImpulseInterest;
    bool m_bExploding = false;
    bool m_bHit = false;
    uint32_t m_HitTime = 0;
    uint32_t m_StartDuration = 0;
    uint32_t m_FireDuration = 0;
    uint32_t m_FireEndDuration = 0;
    ActiveObjectHandle m_Activity;
    XVector3 m_CameraTarget{0.0f, 0.0f, 0.0f};
    XVector3 m_SpawnPoint{0.0f, 0.0f, 0.0f};
    uint32_t m_StateTimer = 0;
    uint32_t m_MinesToPlace = 0;
    int32_t m_TurnCountdown = 0;
    int32_t m_State = kIdle;
};
