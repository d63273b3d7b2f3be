#include "code/brantle/weapons/graphics/SuperBomberCursorGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"

ZEF_IMPLEMENT_CLASS(SuperBomberCursorGraphicEntity, Entity)

ZefResult SuperBomberCursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Mesh = MakeUtilityMesh("SuperBomber.Cursor.Mesh");
        if (const auto* logic = dynamic_cast<SuperBomberLogicEntity*>(FindUtilityTask(m_LogicTask)))
            m_BombsLeft = logic->GetBombsLeft();
        Follow();
        PlayClip("Aimer_Loop", true);
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_Mesh.Reset();
    return Entity::HandleMessage(message);
}

void SuperBomberCursorGraphicEntity::PlayClip(const char* clip, bool looping)
{
    if (!m_Mesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(m_Mesh.Get());
    if (m_Clip >= 0)
        (void)mesh->StopAnim(m_Clip); // a finished clip is gone already
    if (ZefFailed(mesh->PlayAnim(clip, &m_Clip, 1.0f, 0.0f, 0.0f, looping, false)))
        m_Clip = -1; // a model without the clip holds its pose
}

void SuperBomberCursorGraphicEntity::Follow()
{
    const auto* logic = dynamic_cast<SuperBomberLogicEntity*>(FindUtilityTask(m_LogicTask));
    if (logic == nullptr)
        return;
    float drop = 0.0f;
    if (ZefFailed(ZNGetDataFloat("SuperBomber.PayloadYOffset", &drop)))
        drop = 0.0f; // no value: at the helicopter
    m_Position = logic->GetPosition();
    m_Position.y -= drop;
    if (m_Mesh)
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: stays put
    // A bomb has gone since the last frame.
    if (logic->GetBombsLeft() < m_BombsLeft) {
        ++m_Fires;
        PlayClip("Aimer_Fire", false);
        m_bFiring = true;
    } else if (m_bFiring && (m_Clip < 0 || static_cast<XMeshInstance*>(m_Mesh.Get())->IsAnimFinished(m_Clip))) {
        // The fire clip is over: back to the loop.
        m_bFiring = false;
        PlayClip("Aimer_Loop", true);
    }
    m_BombsLeft = logic->GetBombsLeft();
}

int32_t SuperBomberCursorGraphicEntity::Update(uint32_t)
{
    Follow();
    return 0;
}
