/*
 * Throws a cluster weapon's bomblets one per update and then removes its own task. Setup supplies
 * the record and the position before the task is added; Update compares m_uBombletCount with the
 * record's number and lets LaunchBomblet create, aim and add each payload. The active-object
 * registration is taken at initialisation and given back at clean-up, so it spans the whole run.
 */
#include "code/brantle/weapons/ClusterGeneratorLogicEntity.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

ZEF_IMPLEMENT_CLASS(ClusterGeneratorLogicEntity, LogicEntity)

namespace {

// The row vector times the matrix (rows are the images of the axes).
XVector3 TimesMatrix(const XVector3& v, const XMatrix3& m)
{
    // For (0, 1, 0) this yields the matrix's second row, the image of the up axis.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

} // namespace

void ClusterGeneratorLogicEntity::Setup(const ZefPtr<XDataResource>& properties, const XVector3& position,
                                        const XVector3& velocity, const XVector3& normal)
{
    (void)velocity;
    (void)normal;
    m_pProperties = properties;
    m_vTranslation = position;
    // The identity leaves the cone's direction unchanged in BombletVelocity, which is why it opens
    // around world up.
    m_mOrientation = XMatrix3::Identity;
}

const PayloadWeaponPropertiesContainer* ClusterGeneratorLogicEntity::Properties() const
{
    // The result can be null, and each caller here checks for that before using it.
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_pProperties);
}

uint32_t ClusterGeneratorLogicEntity::BombletsToThrow() const
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // Without a record the count is 0, so Update removes the generator on its first call. A record
    // asking for 250 is cut to 100.
    const uint32_t count = properties != nullptr ? properties->GetNumBomblets() : 0;
    return count < kMaxBomblets ? count : kMaxBomblets;
}

ZefResult ClusterGeneratorLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        if (ZefFailed(ZNRegisterActiveObject("Cluster Generator spawned", "ClusterGeneratorLogicEntity", 80,
                                             &m_hActiveObject)))
            m_hActiveObject.Reset(); // no registry: nothing to hold the turn open with
        // The cut is reported once here, since BombletsToThrow applies it silently at each update.
        const PayloadWeaponPropertiesContainer* properties = Properties();
        if (properties != nullptr && properties->GetNumBomblets() > kMaxBomblets)
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "ClusterGeneratorLogicEntity: " << properties->GetNumBomblets() << " bomblets cut to "
                << kMaxBomblets << "\n";
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_hActiveObject.Reset();
    return LogicEntity::HandleMessage(message);
}

XVector3 ClusterGeneratorLogicEntity::BombletVelocity(const PayloadWeaponPropertiesContainer& properties,
                                                      const XMatrix3& orientation, float r1, float r2, float r3)
{
    XMatrix3 cone;
    // The tilt is even in angle, not in area, so bomblets gather towards the middle of the cone.
    // With r2 at 0 the bomblet goes straight up whatever the heading.
    ZefEulerToMatrix(XVector3{properties.GetBombletMaxConeAngle() * r2, kTwoPi * r1, 0.0f}, kRotateOrderXYZ, cone);
    // World up as a row vector turned by the cone is the cone matrix's second row.
    const XVector3 direction = TimesMatrix(XVector3{cone.m[1][0], cone.m[1][1], cone.m[1][2]}, orientation);
    const float minimum = properties.GetBombletMinSpeed();
    // With speeds from 0.1 to 0.3, a draw of 0.5 gives 0.2.
    const float speed = minimum + (properties.GetBombletMaxSpeed() - minimum) * r3;
    return direction * speed;
}

void ClusterGeneratorLogicEntity::LaunchBomblet()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    ZefPtr<ParabolicPayloadLogicEntity> bomblet(
        static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance()));
    const bool bound = bomblet && bomblet->SetWeaponProperties(properties->GetBombletWeaponName().c_str());
    // The draws are made for a bomblet that cannot fly too, so the sequence does not depend on it.
    const float r1 = RandomFloat();
    // Each draw is its own statement because C++ does not fix the order in which function
    // arguments are evaluated, and a different order would change the flight for the same random
    // sequence.
    const float r2 = RandomFloat();
    const float r3 = RandomFloat();
    if (!bound) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "ClusterGeneratorLogicEntity: no bomblet of \"" << properties->GetBombletWeaponName().c_str()
            << "\", skipped\n";
        return;
    }
    // Position and velocity are set before the payload is added, so its task starts with both in
    // place.
    bomblet->SetPosition(m_vTranslation);
    bomblet->SetVelocity(BombletVelocity(*properties, m_mOrientation, r1, r2, r3));
    if (ZNAddWorldObject(bomblet.Get()) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "ClusterGeneratorLogicEntity: a bomblet of \"" << properties->GetBombletWeaponName().c_str()
            << "\" got no task, skipped\n";
}

int32_t ClusterGeneratorLogicEntity::Update(uint32_t timeMs)
{
    (void)timeMs;
    const uint32_t total = BombletsToThrow();
    if (m_uBombletCount < total) {
        LaunchBomblet();
        // Counts skipped bomblets as well, so a record with an unusable bomblet name still ends
        // after its number of updates. With a total of 3 the generator is removed in the same
        // update as the third throw.
        ++m_uBombletCount;
    }
    // Also a generator with nothing to throw goes at once.
    if (m_uBombletCount >= total)
        (void)RemoveTask(); // without a task manager there is nothing left to remove
    return 20;
}
