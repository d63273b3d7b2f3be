#pragma once
// ClusterGeneratorLogicEntity: the bomblets of a cluster weapon. The detonating payload makes one
// at the point of detonation; it throws one bomblet per logic tick, each a parabolic payload of
// the record's "BombletWeaponName", in a random direction inside an upward cone of half-angle
// "BombletMaxConeAngle" at a random speed between "BombletMinSpeed" and "BombletMaxSpeed", until
// "NumBomblets" have flown, and then removes itself. It counts as a moving object while it
// lives, so the turn does not end before the last bomblet is out.
//
// Three logic random draws per bomblet, in this order: the cone's heading, its tilt, the speed.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class PayloadWeaponPropertiesContainer;

class ClusterGeneratorLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ClusterGeneratorLogicEntity, LogicEntity, "{baf227d1-d905-4946-b993-aa1a0d7c2cde}")
public:
    // More bomblets than this from one detonation are not thrown (a record's count is cut here).
    static constexpr uint32_t kMaxBomblets = 100;

    // Before the generator is added as a task. The velocity and the contact normal are kept for
    // no purpose yet: the cone always opens around world up.
    void Setup(const ZefPtr<XDataResource>& properties, const XVector3& position, const XVector3& velocity,
               const XVector3& normal);

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The bomblet velocity for three draws in [0, 1): heading r1, tilt r2, speed r3.
    static XVector3 BombletVelocity(const PayloadWeaponPropertiesContainer& properties, const XMatrix3& orientation,
                                    float r1, float r2, float r3);

    uint32_t GetBombletCount() const { return m_uBombletCount; }
    bool HasActiveRegistration() const { return m_hActiveObject.Get() != nullptr; }

private:
    const PayloadWeaponPropertiesContainer* Properties() const;
    // The number to throw: the record's, cut to kMaxBomblets.
    uint32_t BombletsToThrow() const;
    void LaunchBomblet();

    ZefPtr<XDataResource> m_pProperties;
    ActiveObjectHandle m_hActiveObject;
    uint32_t m_uBombletCount = 0;
    XMatrix3 m_mOrientation = XMatrix3::Identity;
    XVector3 m_vTranslation{0.0f, 0.0f, 0.0f};
};
