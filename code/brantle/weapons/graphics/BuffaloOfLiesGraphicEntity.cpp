/*
 * Plays a short show that needs no logic task. Initialise places the model from the position and
 * direction set beforehand, finds its two clips and starts the light, effects and looping sound.
 * Update sets the clip times by hand and asks for the task's removal when the spiral has run
 * through or the clips are missing; clean-up then fades the sound and releases the light and
 * model.
 */
#include "code/brantle/weapons/graphics/BuffaloOfLiesGraphicEntity.h"

#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(BuffaloOfLiesGraphicEntity, Entity)

float BuffaloOfLiesGraphicEntity::YawOf(const XVector3& direction)
{
    XVector3 flat{direction.x, 0.0f, direction.z};
    // A zero or straight vertical direction has no heading and gives 0; written this way round,
    // the test also catches a NaN length.
    if (!(flat.LengthSquared() > 0.0f))
        return 0.0f;
    flat.Normalise();
    // Rounding can leave a normalised component just outside -1 to 1, where the arcsine has no
    // value.
    const float x = flat.x < -1.0f ? -1.0f : (flat.x > 1.0f ? 1.0f : flat.x);
    const float yaw = ZefDetAsin(x);
    // The arcsine covers only the front half turn, so directions with negative z are mirrored: (0,
    // 0, -1) gives 0 and then 3.14, and (-1, 0, -1) gives -0.785 and then 3.93.
    return flat.z < 0.0f ? 3.1415927f - yaw : yaw;
}

ZefResult BuffaloOfLiesGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise(WeaponNow());
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (m_Sound != 0)
            GetWeaponWorld().StopLoopSound(m_Sound, kSoundFadeMs);
        m_Sound = 0;
        if (m_Light != 0)
            GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Model.Reset();
    }
    return Entity::HandleMessage(message);
}

void BuffaloOfLiesGraphicEntity::Initialise(uint32_t now)
{
    m_LastUpdate = now;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr ||
        ZefFailed(resources->CreateInstance("BuffaloOfLies", m_Model.Put(), kDefaultSceneBin, false)))
        m_Model.Reset(); // a missing model: the show ends at once
    if (m_Model) {
        (void)m_Model->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // a live instance takes it
        (void)m_Model->SetRotation(0.0f, YawOf(m_Direction), 0.0f, false);
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
        // Only a mesh can set m_bHasClips, and Update relies on that flag for its unchecked cast.
        // Both clips must be found, or the first update ends the show.
        if (m_Model->GetKind() == kResourceKindMesh) {
            auto* mesh = static_cast<XMeshInstance*>(m_Model.Get());
            m_bHasClips =
                ZefSucceeded(mesh->FindAnim("Fly", &m_Fly)) && ZefSucceeded(mesh->FindAnim("Spiral", &m_Spiral));
        }
        (void)GetPayloadGraphicWorld().CreateEffectAtLocator(m_Model.Get(), "effect", "ZNP_Wep_Buffalo_OL", GetTaskId(),
                                                             0);
    }
    m_FlyTime = m_SpiralTime = 0.0f;
    m_Sound = GetWeaponWorld().StartLoopSound("BuffaloOfLies", m_Position);
    GetWeaponWorld().CreateEffect("ZNP_Wep_Buffalo_OL", m_Position, 0.0f);
}

int32_t BuffaloOfLiesGraphicEntity::Update(uint32_t timeMs)
{
    if (m_Sound != 0)
        GetWeaponWorld().MoveLoopSound(m_Sound, m_Position);
    if (!m_bHasClips) {
        (void)RemoveTask(); // nothing to show
        return 0;
    }
    auto* mesh = static_cast<XMeshInstance*>(m_Model.Get());
    (void)mesh->SetAnimTimeAndWeightByIndex(m_Fly, m_FlyTime, 1.0f);
    (void)mesh->SetAnimTimeAndWeightByIndex(m_Spiral, m_SpiralTime, 1.0f);
    // Milliseconds become seconds, so 16 gives 0.016. The poses above use the times before this
    // step, so the first frame shows both clips at 0.
    const float dt = float(timeMs - m_LastUpdate) / 1000.0f;
    m_FlyTime += dt;
    m_SpiralTime += dt;
    // The loop restarts at 0 and drops any overshoot.
    if (mesh->GetAnimLengthByIndex(m_Fly) <= m_FlyTime)
        m_FlyTime = 0.0f;
    if (mesh->GetAnimLengthByIndex(m_Spiral) <= m_SpiralTime)
        (void)RemoveTask(); // the show ends after one spiral
    m_LastUpdate = timeMs;
    return 0;
}
