#pragma once
// The kinds of AIAction that the planner queues (the path action is its own family). Each
// answers to the Grib command protocol: it sends "AI.IssueGribCommand", input messages or data
// values, and finishes on its own test or on the Grib's completion report.
#include "code/brantle/ai/AIAction.h"

#include <string>

// Whether the held melee weapon reaches a target: its own strike sweep, run each tick while it
// is ready, leaves the answer in match data (the HUD's in-range mark draws from the same value,
// never the other way round), so the approach stays deterministic on every machine.
bool AIMeleeTargetInReach();

class AIActionSetWeapon : public AIAction
{
public:
    explicit AIActionSetWeapon(int32_t weapon) : AIAction(kAIActionSetWeapon), m_Weapon(weapon) {}
    int32_t Start() override;
    int32_t m_Weapon;
};

class AIActionSetAimAngle : public AIAction
{
public:
    explicit AIActionSetAimAngle(float target) : AIAction(kAIActionSetAimAngle), m_Target(target) {}
    void Update(uint32_t timeMs) override;
    float m_Target;
};

class AIActionSetFireWeapon : public AIAction
{
public:
    AIActionSetFireWeapon(int32_t holdMs, const XVector3& position, int32_t check)
        : AIAction(kAIActionSetFireWeapon), m_EndTime(holdMs), m_Position(position), m_Check(check)
    {
    }
    int32_t Start() override;
    void Update(uint32_t timeMs) override;
    int64_t m_EndTime;
    XVector3 m_Position;
    int32_t m_Check;
};

class AIActionSetWeaponFuse : public AIAction
{
public:
    explicit AIActionSetWeaponFuse(float fuse) : AIAction(kAIActionSetWeaponFuse), m_Fuse(fuse) {}
    int32_t Start() override;
    float m_Fuse;
};

class AIActionDelay : public AIAction
{
public:
    explicit AIActionDelay(int32_t delayMs) : AIAction(kAIActionDelay), m_Delay(delayMs < 0 ? 0 : delayMs) {}
    int32_t Start() override;
    void Update(uint32_t timeMs) override;
    uint32_t m_StartTime = 0;
    int32_t m_Delay;
};

class AIActionRethink : public AIAction
{
public:
    AIActionRethink() : AIAction(kAIActionRethink) {}
    int32_t Start() override;
};

class AIActionSetLaunchVelocity : public AIAction
{
public:
    explicit AIActionSetLaunchVelocity(const XVector3& v) : AIAction(kAIActionSetLaunchVelocity), m_Velocity(v) {}
    int32_t Start() override;
    XVector3 m_Velocity;
};

class AIActionSetStrikeDirection : public AIAction
{
public:
    explicit AIActionSetStrikeDirection(const XVector3& d) : AIAction(kAIActionSetStrikeDirection), m_Direction(d) {}
    int32_t Start() override;
    XVector3 m_Direction;
};

class AIActionSetGribOrientation : public AIAction
{
public:
    explicit AIActionSetGribOrientation(const XVector3& p) : AIAction(kAIActionSetGribOrientation), m_Point(p) {}
    int32_t Start() override;
    XVector3 m_Point;
};

class AIActionSetStrikeTarget : public AIAction
{
public:
    explicit AIActionSetStrikeTarget(const XVector3& p) : AIAction(kAIActionSetStrikeTarget), m_Point(p) {}
    int32_t Start() override;
    XVector3 m_Point;
};

class AIActionStrikeOnTargetDelay : public AIAction
{
public:
    AIActionStrikeOnTargetDelay() : AIAction(kAIActionStrikeOnTargetDelay) {}
    void Update(uint32_t timeMs) override;
    // Without cameras the action hands the aim over itself, once.
    bool m_AimHanded = false;
};

class AIActionSetCamera : public AIAction
{
public:
    explicit AIActionSetCamera(const char* name) : AIAction(kAIActionSetCamera), m_Name(name != nullptr ? name : "") {}
    int32_t Start() override;
    std::string m_Name;
};

class AIActionStrafeTowards : public AIAction
{
public:
    AIActionStrafeTowards(int32_t grib, float speed) : AIAction(kAIActionStrafeTowards), m_Grib(grib), m_Speed(speed) {}
    int32_t Start() override;
    int32_t m_Grib;
    float m_Speed;
};

class AIActionDetonateWhenGoingAwayFrom : public AIAction
{
public:
    explicit AIActionDetonateWhenGoingAwayFrom(const XVector3& p)
        : AIAction(kAIActionDetonateWhenGoingAwayFrom), m_Point(p)
    {
    }
    int32_t Start() override;
    bool OutlivesTurn() const override { return true; }
    XVector3 m_Point;
};

class AIActionGribSelect : public AIAction
{
public:
    AIActionGribSelect(int32_t wanted, int32_t starting)
        : AIAction(kAIActionGribSelect), m_Wanted(wanted), m_Starting(starting)
    {
    }
    int32_t Start() override;
    void Update(uint32_t timeMs) override;
    int32_t m_Wanted;
    int32_t m_Starting;
    uint32_t m_LastPress = 0;
};

class AIActionSendSomeInput : public AIAction
{
public:
    AIActionSendSomeInput() : AIAction(kAIActionSendSomeInput) {}
    int32_t Start() override;
};

class AIActionSendFireWeaponDirect : public AIAction
{
public:
    AIActionSendFireWeaponDirect() : AIAction(kAIActionSendFireWeaponDirect) {}
    int32_t Start() override;
};

class AIActionMoveForwardTillInMeleeRange : public AIAction
{
public:
    explicit AIActionMoveForwardTillInMeleeRange(const XVector3& p)
        : AIAction(kAIActionMoveForwardTillInMeleeRange), m_Point(p)
    {
    }
    int32_t Start() override;
    void Update(uint32_t timeMs) override;
    uint32_t m_StartTime = 0;
    XVector3 m_Point;
};

class AIActionWaitForSuperAirstrikeReady : public AIAction
{
public:
    AIActionWaitForSuperAirstrikeReady() : AIAction(kAIActionWaitForSuperAirstrikeReady) {}
    void Update(uint32_t timeMs) override;
    bool OutlivesTurn() const override { return true; }
};
