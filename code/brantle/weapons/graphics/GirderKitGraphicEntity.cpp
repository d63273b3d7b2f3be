/*
 * Draws the ghost of a girder being placed. A spawn rule makes the picture as a child of the kit's
 * task, and each update reads the kit to work out the ghost's position and tint and applies them
 * to the mesh and its light. When the kit is gone or done, the mesh is hidden and updates end,
 * with the resources kept until clean-up.
 */
#include "code/brantle/weapons/graphics/GirderKitGraphicEntity.h"

#include "code/brantle/weapons/GirderKitLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"

ZEF_IMPLEMENT_CLASS(GirderKitGraphicEntity, Entity)

namespace {

bool SpawnGirderGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<GirderKitLogicEntity, GirderKitGraphicEntity>(logic);
}
const GraphicSpawnRule sGirderRule(&SpawnGirderGraphic);

float GirderClampAxis(float value, float centre, float reach)
{
    // Around a centre of 100 with a reach of 40, a value of 150 becomes 140 and one of 50 becomes
    // 60.
    return value < centre - reach ? centre - reach : (value > centre + reach ? centre + reach : value);
}

} // namespace

GirderGhostTint GirderKitGraphicEntity::TintOf(bool red)
{
    return red ? GirderGhostTint{1.0f, 0.0f, 0.0f, 1.0f} : GirderGhostTint{1.0f, 1.0f, 1.0f, 1.0f};
}

XVector3 GirderKitGraphicEntity::GhostPositionAt(const GirderKitLogicEntity& kit, uint32_t timeMs)
{
    // The subtraction is unsigned, so a move time later than timeMs wraps to a huge value and the
    // ghost goes straight to its final position.
    const uint32_t elapsed = timeMs - kit.GetMoveTime();
    if (elapsed >= 20)
        return kit.GetGhostPosition();
    // For the first 20 ms after a move the ghost glides from its previous position: from x 100 at
    // 0.5 per ms, it is at 105 after 10 ms.
    const XVector3 glide = kit.GetPreviousPosition() + kit.GetMotionVelocity() * float(elapsed);
    const XVector3& start = kit.GetStartPosition();
    const float reach = kit.GetMaxDistance();
    // Each axis is limited on its own, so the glide stays within a box around the start and not a
    // sphere.
    return XVector3{GirderClampAxis(glide.x, start.x, reach), GirderClampAxis(glide.y, start.y, reach),
                    GirderClampAxis(glide.z, start.z, reach)};
}

ZefResult GirderKitGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Ghost = MakeUtilityMesh("Girder");
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Ghost.Get());
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Ghost.Reset();
    }
    return Entity::HandleMessage(message);
}

int32_t GirderKitGraphicEntity::Update(uint32_t timeMs)
{
    // The kit is looked up again each time, so no pointer to it outlives the frame.
    const auto* kit = dynamic_cast<const GirderKitLogicEntity*>(FindUtilityTask(m_KitTask));
    // A kit that has placed its girder, or gone, leaves nothing to show.
    if (kit == nullptr || kit->GetState() == GirderKitLogicEntity::kFinished || kit->GetPlaced() >= kit->GetAllowed()) {
        m_bShown = false;
        if (m_Ghost)
            (void)m_Ghost->SetVisible(false);
        return kTaskNoMoreUpdates;
    }
    // Position and tint are kept in members whether or not a mesh exists to show them.
    m_Position = GhostPositionAt(*kit, timeMs);
    m_Tint = TintOf(kit->IsRed());
    PlaceUtilityMesh(m_Ghost.Get(), m_Position, XVector3{0.0f, 0.0f, 0.0f}, XVector3{3.0f, 3.5f, 3.0f});
    if (m_Ghost)
        (void)static_cast<XMeshInstance*>(m_Ghost.Get())
            ->SetConstantColor(m_Tint.Red, m_Tint.Green, m_Tint.Blue, m_Tint.Alpha); // a mesh without colour stays
    // The light takes the same colour as the ghost, so both turn red together.
    GetPayloadGraphicWorld().SetPointLightColour(m_Light, m_Tint.Red, m_Tint.Green, m_Tint.Blue);
    return 0;
}
