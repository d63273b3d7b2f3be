/*
 * Shows the bubble machine by polling its logic task, found by id, on each update. Initialise
 * builds the two meshes, the light and the effect and starts the creation clip; Update then moves
 * on to the bobbing loop, follows a machine that has moved, and turns a changed bounce count into
 * a wobble. EndBubble is reached from Update when the lifetime runs out and again from clean-up,
 * so it resets each clip handle to -1 after use and a second run finds no clip to stop.
 */
#include "code/brantle/weapons/graphics/BubbleTroubleGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/BubbleTroubleLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"

ZEF_IMPLEMENT_CLASS(BubbleTroubleGraphicEntity, Entity)

namespace {

bool SpawnBubbleGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<BubbleTroubleLogicEntity, BubbleTroubleGraphicEntity>(logic);
}
const GraphicSpawnRule sBubbleRule(&SpawnBubbleGraphic);

float BubbleRadius()
{
    float radius = 30.0f;
    (void)ZNGetDataFloat("Bubble.Radius", &radius); // no value: the machine's own default
    return radius;
}

} // namespace

const BubbleTroubleLogicEntity* BubbleTroubleGraphicEntity::Logic() const
{
    // The cast gives null for a task of another type as well as for no task, so callers test the
    // result before each use.
    return dynamic_cast<const BubbleTroubleLogicEntity*>(FindUtilityTask(m_BubbleTask));
}

ZefResult BubbleTroubleGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        EndBubble();
        // The last copied position is used here, so the effect needs no live logic task. It is
        // left out when the whole game is ending.
        if (!IsWeaponGameOver())
            GetWeaponWorld().CreateEffect("ZNP_BubbleMachineExpire", m_Position, 0.0f);
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Machine.Reset();
    }
    return Entity::HandleMessage(message);
}

void BubbleTroubleGraphicEntity::Initialise()
{
    const BubbleTroubleLogicEntity* bubble = Logic();
    m_Machine = MakeUtilityMesh("BubbleTrouble");
    m_Bubble = MakeUtilityMesh("BubbleTrouble.Bubble");
    m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Machine.Get());
    // Busy marks the creation clip as running; until Update clears it, knocks cause no wobble.
    m_bBusy = true;
    if (bubble != nullptr) {
        // Starting from the current count keeps knocks from before the picture existed from
        // showing as a wobble.
        m_Bounces = bubble->GetBounces();
        // Needed even though Update follows too: m_Position starts at zero, so a machine standing
        // exactly at the origin would look unmoved there and never be placed.
        Follow(*bubble);
        GetWeaponWorld().PlaySoundAt("bubblemachineinflate", bubble->GetHoldPoint());
    }
    PlayBubble("ZNM_Create", false);
    if (m_Machine && ZefFailed(static_cast<XMeshInstance*>(m_Machine.Get())
                                   ->PlayAnim("Idle", &m_MachineClip, 1.0f, 0.0f, 0.0f, true, false)))
        m_MachineClip = -1; // a model without the clip stands still
    m_Effect =
        GetPayloadGraphicWorld().CreateEffectAtLocator(m_Machine.Get(), "bubble", "ZNP_Bubbles_Small", GetTaskId(), 0);
}

void BubbleTroubleGraphicEntity::PlayBubble(const char* clip, bool looping)
{
    // Only the pointer is kept, so the name must outlive the entity, as the literals passed here
    // do. It is set before the mesh test and so is known even when nothing is drawn.
    m_BubbleClipName = clip;
    auto* mesh = static_cast<XMeshInstance*>(m_Bubble.Get());
    if (mesh == nullptr)
        return;
    if (m_BubbleClip >= 0)
        (void)mesh->StopAnim(m_BubbleClip); // a finished clip is gone already
    if (ZefFailed(mesh->PlayAnim(clip, &m_BubbleClip, 1.0f, 0.0f, 0.0f, looping, false)))
        m_BubbleClip = -1; // a model without the clip holds its pose
}

void BubbleTroubleGraphicEntity::Follow(const BubbleTroubleLogicEntity& bubble)
{
    m_Position = bubble.GetPosition();
    PlaceUtilityMesh(m_Machine.Get(), m_Position, bubble.GetOrientation(), XVector3{1.0f, 1.0f, 1.0f});
    // The radius is read afresh on each call and becomes the scale on all three axes, 30 when the
    // data has no value.
    const float radius = BubbleRadius();
    PlaceUtilityMesh(m_Bubble.Get(), bubble.GetHoldPoint(), XVector3{0.0f, 0.0f, 0.0f},
                     XVector3{radius, radius, radius});
}

void BubbleTroubleGraphicEntity::EndBubble()
{
    if (auto* machine = static_cast<XMeshInstance*>(m_Machine.Get()); machine != nullptr && m_MachineClip >= 0)
        (void)machine->StopAnim(m_MachineClip); // as above
    m_MachineClip = -1;
    if (auto* mesh = static_cast<XMeshInstance*>(m_Bubble.Get()); mesh != nullptr && m_BubbleClip >= 0)
        (void)mesh->StopAnim(m_BubbleClip); // as above
    m_BubbleClip = -1;
    GetPayloadGraphicWorld().DeleteEffect(m_Effect);
    m_Effect = 0;
    m_Bubble.Reset();
    // From here Update returns early, while the machine's mesh and light stay until clean-up.
    m_bOver = true;
}

int32_t BubbleTroubleGraphicEntity::Update(uint32_t)
{
    const BubbleTroubleLogicEntity* bubble = Logic();
    if (bubble == nullptr || m_bOver)
        return 0;
    if (bubble->GetLifetime() <= 0) {
        EndBubble();
        return 0;
    }
    auto* mesh = static_cast<XMeshInstance*>(m_Bubble.Get());
    // A missing mesh or a clip that failed to start counts as finished, so the states still
    // advance with nothing to draw.
    const bool finished = mesh == nullptr || m_BubbleClip < 0 || mesh->IsAnimFinished(m_BubbleClip);
    // This holds after the creation clip (busy) and after a wobble (not bobbing). Once bobbing it
    // stays false, so the loop is not restarted each frame.
    if ((!m_bBobbing || m_bBusy) && finished) {
        PlayBubble("ZNM_Bobbing", true);
        m_bBobbing = true;
        m_bBusy = false;
    }
    if (!(bubble->GetPosition() == m_Position))
        Follow(*bubble);
    // Only a difference matters: a count going from 2 to 5 between frames gives one wobble. The
    // new count is stored even while busy, so a knock during inflation is dropped and not played
    // late.
    if (bubble->GetBounces() != m_Bounces) {
        m_Bounces = bubble->GetBounces();
        if (!m_bBusy) {
            PlayBubble("ZNM_HitBounce", false);
            GetWeaponWorld().PlaySoundAt("bubblemachinewobble", m_Position);
            m_bBobbing = false;
            ++m_Wobbles;
        }
    }
    return 0;
}
