#pragma once
// SuperBomberLogicEntity: the steered bomb run. After the target is chosen, a helicopter flies in
// from behind the target (4 s), then for "SuperBomber.TotalBombRunTime" the player banks it with
// the yaw keys and drops its "NumStrikeBombs" parachute bombs one fire press at a time, at most
// one per "SuperBomber.DelayBetweenBombs" (a press before that is lost); after the run, or
// "SuperBomber.EndDelay" after the last bomb, it leaves (6.25 s) and removes itself. It holds the
// turn open from set-up until it leaves. The helicopter's model, its cursor and the bomb counter
// are the presentation's; the logic runs without them. Main thread only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class SuperBomberLogicEntity : public LogicEntity, public WeaponNamedEntity
{
    ZEF_DECLARE_CLASS(SuperBomberLogicEntity, LogicEntity, ZN_CLASS_GUID_SUPER_BOMBER)
public:
    enum State : int32_t
    {
        kFlyingIn = 0,
        kBombRun = 1,
        kLeaving = 2,
    };
    static constexpr uint32_t kFlyInMs = 4000;
    static constexpr uint32_t kLeaveMs = 6250;
    // More bombs than this in one run are not carried (a record's count is cut here).
    static constexpr uint32_t kMaxBombs = 100;
    // The rotors' controller rumble: its period, and the fade when the helicopter is gone.
    static constexpr uint32_t kRumblePeriodMs = 250;
    static constexpr uint32_t kRumbleFadeMs = 500;

    ~SuperBomberLogicEntity() override;

    void SetWeaponName(const char* weaponName) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // True while a run is on, its bomber is in the bomb run and may drop now (the computer player
    // times its fire press by it).
    static bool IsReadyToDrop();
    // True from a bomber's set-up to the end of its bomb run (the HUD's panels stand aside).
    static bool IsRunInProgress();
    // The bombs the current bomber still holds (0 without one).
    static uint32_t GetCurrentBombsLeft();

    int32_t GetState() const { return m_eState; }
    uint32_t GetBombsLeft() const { return m_uBombsLeft; }
    uint32_t GetNextDropTime() const { return m_tNextDrop; }
    uint32_t GetEndTime() const { return m_tEnd; }
    const XVector3& GetPosition() const { return m_vPosition; }
    const XVector3& GetBankVelocity() const { return m_vBankVelocity; }
    const XVector3& GetForwardVelocity() const { return m_vForwardVelocity; }

private:
    void SetUp();
    void StartRun();
    void Fly();
    // True when no bombs are left.
    bool DropBomb();
    void Leave();
    void CleanUp();

    ZefPtr<XDataResource> m_pProperties;
    std::string m_WeaponName;
    XVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_vForwardVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_vBaseBankAcceleration{0.0f, 0.0f, 0.0f};
    XVector3 m_vBankAcceleration{0.0f, 0.0f, 0.0f};
    XVector3 m_vBankVelocity{0.0f, 0.0f, 0.0f};
    uint32_t m_tNextDrop = 0;
    uint32_t m_tEnd = 0;
    int32_t m_eState = kFlyingIn;
    MessageInterestHolder m_Interests[6];
    bool m_bYawLeft = false;
    bool m_bYawRight = false;
    bool m_bDropRequested = false;
    bool m_bAllDropped = false;
    uint32_t m_uBombsLeft = 0;
    uint32_t m_uBombs = 0;
    ActiveObjectHandle m_hActiveObject;
    bool m_bRumbling = false;
    XVector3 m_vFirstDrop{0.0f, 0.0f, 0.0f};
};
