#pragma once
// PayloadLogicEntity: every launched projectile. It holds the weapon property record that drives
// it, arms and runs its fuse, flies in 20 ms steps (position, then velocity), tests the land and
// the water planes on each step, sinks, bounces, and ends in an explosion (Detonate) or a quiet
// removal (Expire). The classes that predict their path override the flight. Logic only: the
// logic random generator, the fixed tick; the graphic reads the public state by task id.
//
// Random draws at set-up, in this order: the terminal speed, the spin (orientation option 3
// only), the camera (only when the record names cameras); a detonation with a power-up draws
// once more. The order is part of the network-deterministic state.
#include "code/brantle/weapons/PayloadExplosion.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class PayloadWeaponPropertiesContainer;

class PayloadLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(PayloadLogicEntity, LogicEntity, "{70802eb7-5f4b-4777-923e-05600a20822f}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    virtual XVector3 GetPosition(uint32_t time) const;
    virtual XVector3 GetVelocity(uint32_t time) const;
    virtual void ComputeAcceleration();
    virtual void Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal);
    virtual void Expire();
    virtual void OnFirePressed();
    virtual void StepPosition();
    virtual void StepVelocity();
    virtual bool OnImpact(uint32_t colliderFlags, const XVector3& point, const XVector3& velocity,
                          const XVector3& normal);
    virtual bool CheckCollisions();

    // Creation, before the payload is added as a task. The record is the data value named by the
    // weapon's inventory id; false when there is none of the payload class.
    bool SetWeaponProperties(const char* weaponName);
    void SetPosition(const XVector3& position) { m_vInitialPosition = position; }
    void SetVelocity(const XVector3& velocity) { m_vInitialVelocity = velocity; }
    // -2: the record's LifeTime at arming; -1: no fuse.
    void SetLifeTime(int32_t lifeTime) { m_tLifeTime = lifeTime; }

    void Arm(uint32_t time);
    void DisarmInPlace();
    // The explosion at the position, broadcast as "Explosion".
    void BuildExplosion(const XVector3& position, const XVector3& direction);
    // True when a plane was crossed in the next 20 ms.
    bool CheckWaterPlanes();

    bool IsArmed() const { return m_bArmed; }
    bool IsSunk() const { return m_bSunk; }
    int32_t GetTimeOfExpiration() const { return m_tTimeOfExpiration; }
    float GetSpinSpeed() const { return m_fSpinSpeed; }
    float GetTerminalVelocity() const { return m_fTerminalVelocity; }
    const XVector3& GetAcceleration() const { return m_vAcceleration; }
    const std::string& GetWeaponName() const { return m_WeaponName; }

protected:
    const PayloadWeaponPropertiesContainer* Properties() const;
    void Initialise();
    void OnDelete();
    static float DataFloat(const char* name, float fallback);

    uint32_t m_tLaunchTime = 0;
    int32_t m_tLifeTime = -2;
    XVector3 m_vInitialPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_vInitialVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_vAcceleration{0.0f, 0.0f, 0.0f};
    int32_t m_tTimeOfExpiration = -1;
    bool m_bArmed = false;
    bool m_bDud = false;
    bool m_bSunk = false;
    bool m_bReactsToWater = true;
    bool m_bDeleted = false;
    float m_fSpinSpeed = 0.0f;
    float m_fTerminalVelocity = 0.0f;
    int32_t m_eDetonationKind = kPayloadDetonateNormal;
    std::string m_WeaponName;
    std::string m_sCameraName;
    ZefPtr<XDataResource> m_pProperties;
    MessageInterestHolder m_FirePressedInterest;
};
