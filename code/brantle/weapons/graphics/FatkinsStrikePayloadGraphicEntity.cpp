/*
 * Adds a changing tumble to the base payload picture. Initialise starts the first looping clip,
 * and Update watches the sign of the vertical velocity to move to the next clip once per rise.
 */
#include "code/brantle/weapons/graphics/FatkinsStrikePayloadGraphicEntity.h"

#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"

ZEF_IMPLEMENT_CLASS(FatkinsStrikePayloadGraphicEntity, PayloadGraphicEntity)

const char* FatkinsStrikePayloadGraphicEntity::ClipName(int32_t index)
{
    static const char* const kNames[kClipCount] = {"Fall1", "Fall2", "Fall3", "Fall4"};
    // An index out of range falls back to the first name.
    return kNames[index >= 0 && index < kClipCount ? index : 0];
}

ZefResult FatkinsStrikePayloadGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(PayloadGraphicEntity::HandleMessage(message)))
            return E_FAIL;
        m_ClipIndex = 0;
        PlayFallClip();
        m_bFallArmed = true;
        return S_OK;
    }
    return PayloadGraphicEntity::HandleMessage(message);
}

void FatkinsStrikePayloadGraphicEntity::PlayFallClip()
{
    XGraphicalInstanceCore* model = GetModel();
    // The cast below is valid only for a mesh, so any other model plays nothing.
    if (model == nullptr || model->GetKind() != kResourceKindMesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(model);
    if (m_ClipHandle >= 0)
        (void)mesh->StopAnim(m_ClipHandle); // a finished clip is gone already
    if (ZefFailed(mesh->PlayAnim(ClipName(m_ClipIndex), &m_ClipHandle, 1.0f, 0.0f, 0.0f, true, false)))
        m_ClipHandle = -1; // a model without the clip holds its pose
}

int32_t FatkinsStrikePayloadGraphicEntity::Update(uint32_t timeMs)
{
    const int32_t next = PayloadGraphicEntity::Update(timeMs);
    const float rise = GetVelocity().y;
    // The flag allows one change per rise: it is cleared here and set again only by falling, while
    // a speed of exactly zero leaves it alone. The index wraps, so 3 becomes 0, and it advances
    // even without a mesh.
    if (rise > 0.0f && m_bFallArmed) {
        // Rising after a bounce: the next tumble.
        m_ClipIndex = (m_ClipIndex + 1) % kClipCount;
        PlayFallClip();
        m_bFallArmed = false;
    } else if (rise < 0.0f) {
        m_bFallArmed = true;
    }
    return next;
}
