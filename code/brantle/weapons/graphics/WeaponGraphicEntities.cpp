/*
 * Draws two weapon graphics: an aiming cursor made of a mesh with two rings attached, and a laser
 * beam stretched from a gun to where it hits. In both entities HandleMessage lets Entity process
 * the initialise message first, then builds the instances and registers for one broadcast;
 * clean-up releases these before Entity sees that message. Between the two, Update brings the
 * drawing into line with the current camera, gun and Grib. Instances that could not be made stay
 * null and are skipped, so a missing resource does not fail initialisation.
 */
#include "code/brantle/weapons/graphics/WeaponGraphicEntities.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(AimedWeaponGraphicEntity, Entity)
ZEF_IMPLEMENT_CLASS(GunWeaponGraphicEntity, Entity)

namespace {

// Compared both with the director's current camera kind and with the value a mode message carries.
constexpr int32_t kHeadCamera = 1;

MessageNameHandle sAimedLogicStart("Weapon.AimedLogicStart", MessageNameHandle::kStatic);
MessageNameHandle sAimedLogicEnd("Weapon.AimedLogicEnd", MessageNameHandle::kStatic);
MessageNameHandle sGetLaunchPosition("Weapon.GetLaunchPosition", MessageNameHandle::kStatic);

// Without a camera director the answer is false, so the cursor stays hidden.
bool HeadCameraActive()
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    return cameras != nullptr && cameras->GetCurrentCameraKind() == kHeadCamera;
}

// The result may be null, either without a resource manager or after a failed creation, so callers
// test it before use.
ZefPtr<XGraphicalInstanceCore> MakeInstance(const char* name)
{
    ZefPtr<XGraphicalInstanceCore> instance;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || ZefFailed(resources->CreateInstance(name, instance.Put(), kDefaultSceneBin, false)))
        instance.Reset(); // a missing resource draws nothing
    return instance;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The aiming cursor

ZefResult AimedWeaponGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        (void)ZNBroadcastMessage<TaskMessage>(sAimedLogicEnd); // the HUD's angle meter goes
        m_ModeChanged.Reset();
        m_Inner.Reset();
        m_Outer.Reset();
        m_Cursor.Reset();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_ModeChanged)) {
        const auto* mode = ZefMessageAs<IntMessage>(message);
        // The message alone is not enough: the director must also report the head camera now, or
        // the intro would play for a view that is not active.
        if (mode != nullptr && mode->GetValue() == kHeadCamera && HeadCameraActive())
            RestartAnimation();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void AimedWeaponGraphicEntity::Initialise()
{
    if (ZefFailed(ZNRegisterInterest(this, "Camera.LogicalModeChanged", &m_ModeChanged)))
        m_ModeChanged.Reset(); // without it the cursor's animation is not restarted on a camera change
    m_Cursor = MakeInstance("Weapon.FPSCursor.Mesh");
    m_Inner = MakeInstance("Weapon.FPSCursor.InnerBitmap");
    m_Outer = MakeInstance("Weapon.FPSCursor.OuterBitmap");
    if (m_Cursor) {
        if (m_Inner && ZefFailed(m_Cursor->AttachChild(m_Inner.Get(), "Aimer_Inner")))
            m_Inner.Reset(); // a cursor without the node shows without that ring
        if (m_Outer && ZefFailed(m_Cursor->AttachChild(m_Outer.Get(), "Aimer_Outer")))
            m_Outer.Reset();
    }
    if (HeadCameraActive())
        RestartAnimation();
    ShowCursor();
    (void)ZNBroadcastMessage<TaskMessage>(sAimedLogicStart); // the HUD's angle meter shows
}

void AimedWeaponGraphicEntity::RestartAnimation()
{
    // Counted before the mesh check, so the count rises even when there is no cursor mesh to
    // animate.
    ++m_Restarts;
    auto* cursor =
        m_Cursor && m_Cursor->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(m_Cursor.Get()) : nullptr;
    if (cursor == nullptr)
        return;
    // Both handles start at -1, so the first call has nothing to stop; later calls stop the old
    // clips before starting them again.
    for (int32_t* handle : {&m_Intro, &m_Loop})
        if (*handle >= 0)
            (void)cursor->StopAnim(*handle); // stopping never fails
    // Forgets the stopped handles so that they are not taken for running clips.
    m_Intro = m_Loop = -1;
    (void)cursor->PlayAnim("Aimer_Intro", &m_Intro, 1.0f, 0.0f, 0.0f, false, false); // a missing clip: no intro
    if (ZefSucceeded(cursor->PlayAnim("Aimer_Loop", &m_Loop, 1.0f, 0.0f, 0.0f, true, false)))
        (void)cursor->SetAnimLooping(m_Loop, true); // it was started looping already
}

void AimedWeaponGraphicEntity::ShowCursor()
{
    // Both conditions must hold: with m_Suppress at 1 the cursor stays hidden even in the head
    // camera. The rings are set along with the mesh, so all parts agree.
    m_Shown = HeadCameraActive() && m_Suppress == 0;
    for (XGraphicalInstanceCore* part : {m_Cursor.Get(), m_Inner.Get(), m_Outer.Get()})
        if (part != nullptr)
            (void)part->SetVisible(m_Shown); // a live instance takes it
}

int32_t AimedWeaponGraphicEntity::Update(uint32_t)
{
    // Visibility is worked out again on each update because a mode message only restarts the
    // animation and does not show or hide anything.
    ShowCursor();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The laser beam

ZefResult GunWeaponGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_FiredEnd.Reset();
        m_Beam.Reset();
        return Entity::HandleMessage(message);
    }
    // The end of firing removes this entity, and the beam is released when the clean-up message
    // comes.
    if (ZNIsInterestMessage(message, m_FiredEnd)) {
        (void)RemoveTask(); // a task already on its way out needs no second removal
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

namespace {

// The gun is looked up by id at each use instead of being held by pointer. The class check comes
// before the cast because an id by itself does not prove what kind of task it names.
const GunWeaponLogicEntity* FindGun(TaskId task)
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* gun = tasks != nullptr && task != kNoTask ? tasks->GetTask(task) : nullptr;
    return gun != nullptr && gun->GetClass()->IsDerivedFrom(&GunWeaponLogicEntity::sClass)
               ? static_cast<const GunWeaponLogicEntity*>(gun)
               : nullptr;
}

} // namespace

void GunWeaponGraphicEntity::Initialise()
{
    const GunWeaponLogicEntity* gun = FindGun(m_GunTask);
    const GunWeaponPropertiesContainer* properties = gun != nullptr ? gun->Properties() : nullptr;
    // A sniper gun gets no beam even when its laser effect is set. Without a beam, Update returns
    // at once.
    if (properties != nullptr && !properties->GetSniper() && properties->GetLaserEffect())
        m_Beam = MakeInstance("Laser.Beam");
    if (ZefFailed(ZNRegisterInterest(this, "Weapon.Fired.End", &m_FiredEnd)))
        m_FiredEnd.Reset(); // it then goes with its gun
}

int32_t GunWeaponGraphicEntity::Update(uint32_t)
{
    const GunWeaponLogicEntity* gun = FindGun(m_GunTask);
    const GribDataContainer* grib = ReadActiveGribRecord();
    // On this early return the beam and the stored end points keep their last values.
    if (!m_Beam || gun == nullptr || grib == nullptr)
        return 0;
    (void)ZNBroadcastMessage<TaskMessage>(sGetLaunchPosition); // the held weapon answers it
    // Read after the broadcast, so that an answer to it can be picked up here. If the value cannot
    // be read, the beam starts at the Grib's position.
    XVector3 start{0.0f, 0.0f, 0.0f};
    if (ZefFailed(ZNGetDataVector("Weapon.GraphicalLaunchLocation", &start)))
        start = grib->GetPosition();
    XVector3 end = gun->GetLastHitPoint();
    // A last hit of exactly (0, 0, 0) counts as no hit; the beam then runs from its start along
    // the aim direction, scaled by 1000.
    if (end.x == 0.0f && end.y == 0.0f && end.z == 0.0f)
        end = start + WeaponAimDirection(-grib->GetWeaponAngle(), grib->GetOrientation().y, 0.0f) * 1000.0f;
    const XVector3 span = end - start;
    // The length sets only the z scale, at one hundredth: a span of (300, 0, 400) has length 500
    // and gives a z scale of 5.
    const float length = std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z);
    (void)m_Beam->SetPosition(start.x, start.y, start.z, false); // a live instance takes all three
    (void)m_Beam->SetScale(1.0f, 1.0f, length * 0.01f, false);
    // Pitch is measured against the horizontal length and yaw from the z axis. A span of (0, 100,
    // 100) gives a pitch of minus 45 degrees and no yaw; (100, 0, 0) gives a yaw of 90 degrees.
    const float flat = std::sqrt(span.x * span.x + span.z * span.z);
    (void)m_Beam->SetRotation(-ZefDetAtan2(span.y, flat), ZefDetAtan2(span.x, span.z), 0.0f, false);
    m_Start = start;
    m_End = end;
    return 0;
}
