/*
 * Shows a payload in steered flight and its change to a falling one. CreateModel picks the flying
 * model and starts its sounds and clip, SetUp finds the yaw and roll clips once the base class has
 * initialised, and PlaceModel then moves the model and poses those clips from the held keys. The
 * fall message swaps the model, ends the flight loop and stops the posing; clean-up stops whatever
 * loop is left and makes PlaceModel do nothing.
 */
#include "code/brantle/weapons/graphics/FlyingPayloadGraphicEntity.h"

#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/math/XMatrix43.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(FlyingPayloadGraphicEntity, PayloadGraphicEntity)

namespace {

MessageNameHandle gFlyingPayloadGraphicEntityFall("Payload.Fall", MessageNameHandle::kStatic);

// Gives null for no model and for a model that is not a mesh, so callers need one test before
// using mesh calls.
XMeshInstance* FlyingPayloadGraphicEntityMesh(XGraphicalInstanceCore* model)
{
    return model != nullptr && model->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(model) : nullptr;
}

} // namespace

float FlyingPayloadGraphicEntity::StepPose(float value, bool left, bool right, float dt, float rate)
{
    // With 16 ms at a rate of 0.002 the step is 0.032: from 0.5 the left key gives 0.468 and the
    // right key 0.532.
    const float step = dt * rate;
    if (left)
        return std::max(value - step, -1.0f);
    if (right)
        return std::min(value + step, 1.0f);
    // With no key held the value returns to the centre, and the limit of 0 stops it from swinging
    // past: 0.02 less 0.032 becomes 0, not -0.012.
    if (value > 0.0f)
        return std::max(value - step, 0.0f);
    if (value < 0.0f)
        return std::min(value + step, 0.0f);
    return value;
}

const FlyingPayloadWeaponPropertiesContainer* FlyingPayloadGraphicEntity::Flying() const
{
    // A record of another type gives null, and every caller handles that.
    return dynamic_cast<const FlyingPayloadWeaponPropertiesContainer*>(Properties());
}

ZefResult FlyingPayloadGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadGraphicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    // Both cases do their own part first and then still pass the message to the base class.
    if (id == kMsgCleanUp)
        CleanUp();
    else if (ZefIsMessage(id, gFlyingPayloadGraphicEntityFall))
        Fall();
    return PayloadGraphicEntity::HandleMessage(message);
}

void FlyingPayloadGraphicEntity::SetUp()
{
    const FlyingPayloadWeaponPropertiesContainer* flying = Flying();
    XMeshInstance* mesh = FlyingPayloadGraphicEntityMesh(GetModel());
    if (mesh != nullptr && flying != nullptr) {
        // The indices mean something only when their flags are set, so a missing clip gets length
        // 0 and is never posed.
        m_bHasYaw = ZefSucceeded(mesh->FindAnim(flying->GetAnimYaw().c_str(), &m_YawIndex));
        m_bHasRoll = ZefSucceeded(mesh->FindAnim(flying->GetAnimRoll().c_str(), &m_RollIndex));
        m_YawLength = m_bHasYaw ? mesh->GetAnimLengthByIndex(m_YawIndex) : 0.0f;
        m_RollLength = m_bHasRoll ? mesh->GetAnimLengthByIndex(m_RollIndex) : 0.0f;
    }
    m_Yaw = m_Roll = 0.0f;
    m_bFalling = false;
    // PlaceModel returns at once until this is set. The frame time below starts at the present, so
    // the first step does not span the time since zero.
    m_bActive = true;
    m_PreviousFrame = WeaponNow();
}

void FlyingPayloadGraphicEntity::CreateModel()
{
    const FlyingPayloadWeaponPropertiesContainer* flying = Flying();
    if (flying == nullptr || !UseModel(flying->GetFlyingGraphicsResourceID().c_str())) {
        PayloadGraphicEntity::CreateModel(); // a record without a flying model keeps its own
        return;
    }
    WeaponWorld& sounds = GetWeaponWorld();
    // An empty sound name in the record means no sound.
    if (flying->GetFlyingLaunchSfx().c_str()[0] != '\0')
        sounds.PlaySoundAt(flying->GetFlyingLaunchSfx().c_str(), GetPosition());
    // The handle test keeps a second call from starting another loop and losing the handle of the
    // first.
    if (m_FlightLoop == 0 && flying->GetFlyingLoopSfx().c_str()[0] != '\0')
        m_FlightLoop = sounds.StartLoopSound(flying->GetFlyingLoopSfx().c_str(), GetPosition());
    StopAnim(&m_Clip);
    m_Clip = PlayLooping(flying->GetAnimFly().c_str());
}

void FlyingPayloadGraphicEntity::Fall()
{
    // A repeated fall message changes nothing, so the falling clip is not restarted.
    if (m_bFalling)
        return;
    m_bFalling = true;
    if (m_FlightLoop != 0)
        GetWeaponWorld().StopLoopSound(m_FlightLoop);
    m_FlightLoop = 0;
    const FlyingPayloadWeaponPropertiesContainer* flying = Flying();
    if (flying != nullptr && UseModel(flying->GetPayloadGraphicsResourceID().c_str())) {
        // The flying model's clips went with it.
        m_Clip = PlayLooping(flying->GetAnimFall().c_str());
    }
    FinishTrail();
}

void FlyingPayloadGraphicEntity::Pose(uint32_t index, float value, float length)
{
    // Maps -1 to 1 onto the whole clip: -1 is its start, 0 its middle and 1 its end, so 0.5 on a
    // clip of length 2 gives 1.5.
    if (XMeshInstance* mesh = FlyingPayloadGraphicEntityMesh(GetModel()))
        (void)mesh->SetAnimTimeAndWeightByIndex(index, (value / 2.0f + 0.5f) * length,
                                                1.0f); // a refused pose keeps the last one
}

void FlyingPayloadGraphicEntity::PlaceModel(uint32_t time)
{
    if (!m_bActive)
        return;
    const auto* logic = dynamic_cast<const FlyingPayloadLogicEntity*>(Logic());
    const XVector3& position = GetPosition();
    if (XMeshInstance* mesh = FlyingPayloadGraphicEntityMesh(GetModel())) {
        // The flight's own frame, scaled as the record says; the light hangs on the model.
        XMatrix43 place = XMatrix43::Identity;
        if (logic != nullptr)
            place.R = logic->GetOrientation();
        // The matrix carries turn, scale and place together, so the scale has to be multiplied in
        // here; row 0 takes scale[0] and so on, or 1 when there is none.
        const float* scale = mesh->GetScale();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                place.R.m[row][column] *= scale != nullptr ? scale[row] : 1.0f;
        place.T = position;
        (void)mesh->SetMatrix(place); // a refused matrix leaves the model where it was
    }
    // Posing stops with the flight because the clip indices were looked up in SetUp and are not
    // looked up again for the falling model. Placing the model goes on.
    if (!m_bFalling) {
        const FlyingPayloadWeaponPropertiesContainer* flying = Flying();
        const float dt = static_cast<float>(time - m_PreviousFrame);
        // Without a logic task no key counts as held, and the pose drifts back to the centre.
        const auto held = [logic](FlyingPayloadLogicEntity::Input input) {
            return logic != nullptr && logic->IsHeld(input);
        };
        const float yawRate = flying != nullptr ? flying->GetYawAnimSpeed() : 0.0f;
        const float rollRate = flying != nullptr ? flying->GetRollAnimSpeed() : 0.0f;
        // The values are stepped even when the model lacks the clips, so the getters still report
        // the pose.
        m_Yaw = StepPose(m_Yaw, held(FlyingPayloadLogicEntity::kYawLeft), held(FlyingPayloadLogicEntity::kYawRight), dt,
                         yawRate);
        m_Roll = StepPose(m_Roll, held(FlyingPayloadLogicEntity::kRollLeft), held(FlyingPayloadLogicEntity::kRollRight),
                          dt, rollRate);
        if (m_bHasYaw)
            Pose(m_YawIndex, m_Yaw, m_YawLength);
        if (m_bHasRoll)
            Pose(m_RollIndex, m_Roll, m_RollLength);
    }
    m_PreviousFrame = time;
    if (m_FlightLoop != 0)
        GetWeaponWorld().MoveLoopSound(m_FlightLoop, position);
}

void FlyingPayloadGraphicEntity::CleanUp()
{
    m_bActive = false;
    if (m_FlightLoop != 0)
        GetWeaponWorld().StopLoopSound(m_FlightLoop);
    // Zero means no loop is running; Fall leaves the same value, so a loop it has stopped is not
    // stopped again.
    m_FlightLoop = 0;
}
