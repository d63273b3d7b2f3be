/*
 * A chute model and its clips are added on top of the ordinary payload picture. Each frame the
 * base class moves the bomb, then the bomb's turn is overwritten and the chute is set on the
 * bomb's locator, so the chute follows this frame's place. The kill message only starts the
 * closing and notes the time; the bomb's own change of clip waits for a later Update.
 */
#include "code/brantle/weapons/graphics/ParachutePayloadGraphicEntity.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/XMatrix43.h"

ZEF_IMPLEMENT_CLASS(ParachutePayloadGraphicEntity, PayloadGraphicEntity)

namespace {

XMeshInstance* ParachutePayloadGraphicEntityAsMesh(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                           : nullptr;
}

// Gives the handle of the looping clip, or -1 when there is no mesh or the clip fails, so callers
// need only test for a handle of 0 or more.
int32_t PlayLoop(XGraphicalInstanceCore* instance, const char* clip)
{
    int32_t handle = -1;
    if (XMeshInstance* mesh = ParachutePayloadGraphicEntityAsMesh(instance))
        if (ZefFailed(mesh->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, true, false)))
            handle = -1; // a model without the clip stands still
    return handle;
}

} // namespace

ZefResult ParachutePayloadGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadGraphicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Parachute.Kill", &m_KillInterest); // unknown name: the chute stays open
        CreateChute();
        // The base class has already made the model by now; without one this stays -1 and the kill
        // message has no clip to stop.
        m_HangAnim = PlayLoop(GetModel(), "Hang");
        return S_OK;
    }
    // Does not return: after letting the chute go, clean-up continues to the base handler at the
    // end, which releases the rest.
    if (id == kMsgCleanUp) {
        m_KillInterest.Reset();
        m_Chute.Reset();
    } else if (ZNIsInterestMessage(message, m_KillInterest)) {
        if (XMeshInstance* mesh = ParachutePayloadGraphicEntityAsMesh(GetModel()); mesh != nullptr && m_HangAnim >= 0)
            (void)mesh->StopAnim(m_HangAnim); // a finished clip is gone already
        if (XMeshInstance* chute = ParachutePayloadGraphicEntityAsMesh(m_Chute.Get())) {
            int32_t handle = -1;
            (void)chute->PlayAnim("Close", &handle, 1.0f, 0.0f, 0.0f, false, false); // no clip: it just vanishes
        }
        // Update compares its own time with this moment, so both must come from the same clock.
        m_tCloseTime = WeaponNow();
        m_bClosing = true;
        return S_OK;
    }
    return PayloadGraphicEntity::HandleMessage(message);
}

// The kind is checked on the descriptor before an instance is made and again on the instance. If
// either check fails there is no chute, and PlaceChute and Update skip it.
void ParachutePayloadGraphicEntity::CreateChute()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager == nullptr || GetModel() == nullptr)
        return;
    XResourceDescriptor* descriptor = manager->FindResource("Crate.Chute");
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh)
        return;
    if (ZefFailed(manager->CreateInstance("Crate.Chute", m_Chute.Put(), kDefaultSceneBin, false)) || !m_Chute ||
        m_Chute->GetKind() != kResourceKindMesh) {
        m_Chute.Reset();
        return;
    }
    m_FallAnim = PlayLoop(m_Chute.Get(), "Fall");
    PlaceChute();
}

void ParachutePayloadGraphicEntity::PlaceChute()
{
    if (!m_Chute)
        return;
    XMeshInstance* mesh = ParachutePayloadGraphicEntityAsMesh(GetModel());
    XMatrix43 locator;
    // A model without the locator carries the chute at the payload's own position.
    if (mesh != nullptr && ZefSucceeded(mesh->GetNodeMatrix("Parachute", &locator)))
        (void)m_Chute->SetPosition(locator.T.x, locator.T.y, locator.T.z, false);
    else
        (void)m_Chute->SetPosition(GetPosition().x, GetPosition().y, GetPosition().z, false);
}

// The order matters: the base Update writes the position and a turn along the flight, the turn is
// then reset, and only then is the locator read for the chute.
int32_t ParachutePayloadGraphicEntity::Update(uint32_t timeMs)
{
    const int32_t next = PayloadGraphicEntity::Update(timeMs);
    // It hangs upright whatever way it drifts.
    if (XGraphicalInstanceCore* mesh = GetModel())
        (void)mesh->SetRotation(0.0f, 0.0f, 0.0f, false);
    PlaceChute();
    // The comparison is strict: closed at 5000, an update at 5000 changes nothing and one at 5016
    // starts the skydive clip. Without a chute the flag simply stays set.
    if (m_bClosing && m_Chute && static_cast<int64_t>(timeMs) > static_cast<int64_t>(m_tCloseTime)) {
        if (XMeshInstance* mesh = ParachutePayloadGraphicEntityAsMesh(GetModel())) {
            int32_t handle = -1;
            if (ZefSucceeded(mesh->PlayAnim("Skydive", &handle, 1.0f, 0.0f, 2.0f, true, false)))
                m_HangAnim = handle;
        }
        // Cleared even if the clip could not be played, so the change is tried once.
        m_bClosing = false;
    }
    return next;
}
