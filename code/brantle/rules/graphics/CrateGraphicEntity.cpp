#include "code/brantle/rules/graphics/CrateGraphicEntity.h"

#include "code/brantle/rules/CrateLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <string>

ZEF_IMPLEMENT_CLASS(CrateGraphicEntity, Entity)

namespace {

MessageNameHandle sNowUpdateGraphic("NowUpdateGraphic", MessageNameHandle::kStatic);

// A mesh instance of the resource, or null (no manager, no such mesh).
ZefPtr<XGraphicalInstanceCore> CreateMesh(const std::string& name)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor =
        manager != nullptr && !name.empty() ? manager->FindResource(name.c_str()) : nullptr;
    ZefPtr<XGraphicalInstanceCore> model;
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh ||
        ZefFailed(manager->CreateInstance(name.c_str(), model.Put(), kDefaultSceneBin, false)) || !model ||
        model->GetKind() != kResourceKindMesh)
        return ZefPtr<XGraphicalInstanceCore>();
    return model;
}

} // namespace

const char* CrateGraphicEntity::ModelName(int32_t type)
{
    switch (type) {
    case kCrateWeapon:
        return "Crate.Weapon";
    case kCrateHealth:
        return "Crate.Health";
    case kCrateUtility:
        return "Crate.Utility";
    case kCrateTarget:
        return "Crate.Target";
    case kCrateMystery:
        return "Crate.Mystery";
    default:
        return nullptr;
    }
}

const CrateLogicEntity* CrateGraphicEntity::FindCrate() const
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr ? tasks->GetTask(m_CrateTask) : nullptr;
    if (task == nullptr || !task->GetClass()->IsDerivedFrom(&CrateLogicEntity::sClass))
        return nullptr;
    return static_cast<const CrateLogicEntity*>(task);
}

ZefResult CrateGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Chute.Reset();
        m_Model.Reset();
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sNowUpdateGraphic)) {
        Follow();
    }
    return Entity::HandleMessage(message);
}

int32_t CrateGraphicEntity::Play(XGraphicalInstanceCore* model, const char* clip, bool looping)
{
    int32_t handle = -1;
    if (model != nullptr)
        (void)static_cast<XMeshInstance*>(model)->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, looping, false);
    return handle; // a model without the clip stays still
}

void CrateGraphicEntity::StartUp()
{
    const CrateLogicEntity* crate = FindCrate();
    if (crate == nullptr)
        return;
    const char* name = ModelName(crate->GetType());
    m_Model = CreateMesh(name != nullptr ? std::string(name) : crate->GetCustomGraphic());
    if (m_Model) {
        const float scale = crate->GetScale();
        (void)m_Model->SetScale(scale, scale, scale, false);
        const XVector3& at = crate->GetPosition();
        (void)m_Model->SetPosition(at.x, at.y, at.z, false);
    }
    if (crate->IsParachuteOpen())
        m_Chute = CreateMesh("Crate.Chute");
    if (crate->IsDelayed()) {
        m_bWaiting = true;
        if (m_Model)
            (void)m_Model->SetVisible(false);
        if (m_Chute)
            (void)m_Chute->SetVisible(false);
        return;
    }
    Arrive();
}

void CrateGraphicEntity::Arrive()
{
    if (m_Model)
        (void)m_Model->SetVisible(true);
    (void)Play(m_Model.Get(), "Create", false);
    if (m_Chute) {
        (void)m_Chute->SetVisible(true);
        m_ChuteClip = Play(m_Chute.Get(), "Open", false);
        (void)Play(m_Chute.Get(), "Fall", true);
    }
}

void CrateGraphicEntity::Follow()
{
    const CrateLogicEntity* crate = FindCrate();
    if (crate == nullptr)
        return;
    const XVector3& at = crate->GetPosition();
    if (m_Model)
        (void)m_Model->SetPosition(at.x, at.y, at.z, false);
    if (m_bWaiting) {
        if (crate->IsDelayed())
            return;
        m_bWaiting = false;
        Arrive();
    }
    if (m_Chute) {
        (void)m_Chute->SetPosition(at.x, at.y, at.z, false);
        if (!crate->IsParachuteOpen()) {
            auto* chute = static_cast<XMeshInstance*>(m_Chute.Get());
            if (!m_bChuteClosing) {
                m_bChuteClosing = true;
                (void)chute->StopAnim(-1); // a chute without clips has none to stop
                m_ChuteClip = Play(chute, "Close", false);
            } else if (m_ChuteClip == -1 || chute->IsAnimFinished(m_ChuteClip)) {
                m_Chute.Reset();
            }
        }
    }
    if (!crate->HoldsRegistration() && !m_bBouncePlayed) {
        m_bBouncePlayed = true;
        (void)Play(m_Model.Get(), "Bounce", true);
    }
}
