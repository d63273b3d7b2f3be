// The animals' plans: a walking animal is followed step by step over the pathing graph until its
// life ends (the sheep walks by jumping, with its own climb and speed); the super sheep is launched
// on a flight that the Grib then steers to the target.
#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIAttackWeaponRecord.h"
#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPlanAttackWeapon.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

#include <algorithm>
#include <cmath>

namespace {

// A living animal walks at most this many 20 ms steps (a minute), whatever its data says.
constexpr int32_t kAnimalWalkStepLimit = 3000;
// A super sheep flies only to a target at least this far away (horizontally).
constexpr float kAnimalSuperSheepNearest = 200.0f;

XVector3 AnimalFlatDirection(const XVector3& from, const XVector3& to)
{
    XVector3 flat = to - from;
    flat.y = 0.0f;
    const float length = std::sqrt(flat.LengthSquared());
    return length > 0.0f && std::isfinite(length) ? flat * (1.0f / length) : XVector3{0, 0, 0};
}

} // namespace

bool CAIPlanAttackWeapon::Walk(float climb, float speed)
{
    const AISceneGraphService* graph = AIGetSceneGraph();
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    if (graph == nullptr || payload == nullptr || !std::isfinite(speed) || !std::isfinite(climb))
        return false;
    const XVector3 dir = AnimalFlatDirection(plannedPosition, targetPoint);
    launchVelocity = dir * speed;
    XVector3 step = dir * (speed * 20.0f);
    XVector3 p = plannedPosition;
    // An animal whose life never ends (-1) walks as long as any other may.
    const int32_t life = payload->m_LifeTime < 0 ? kAnimalWalkStepLimit * 20 : payload->m_LifeTime;
    const int32_t steps = std::clamp(life / 20, 0, kAnimalWalkStepLimit);
    for (int32_t i = 0; i < steps; ++i) {
        p = p + step;
        p.y = graph->NearestNodePosition(p).y;
        if (payload->m_DetonatesOnFirePress &&
            (p - targetPoint).LengthSquared() < (p + step - targetPoint).LengthSquared())
            break;
        const XVector3 ahead = p + step;
        const PathingNode node = graph->WorldToNode(ahead);
        if (graph->GetCellState(node.X, node.Z, node.Layer) == kCellWater)
            break;
        if ((p - targetPoint).LengthSquared() < 25.0f || graph->NearestNodePosition(ahead).y - p.y > climb)
            step = step * -1.0f;
    }
    return (p - targetPoint).LengthSquared() < 400.0f;
}

bool CAIPlanAttackWeapon::WalkingAnimal()
{
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    return payload != nullptr && Walk(m_Row->range, payload->m_BasePower);
}

bool CAIPlanAttackWeapon::JumpingWalk()
{
    ZefPtr<XDataResource> holder;
    const auto* sheep = AIAttackWeaponRecord<JumpingPayloadWeaponPropertiesContainer>(weapon, &holder);
    return sheep != nullptr && Walk(10.0f * sheep->m_BigJumpMinVerticalSpeed, sheep->m_SmallJumpHorizontalSpeed);
}

bool CAIPlanAttackWeapon::SuperSheepLaunch()
{
    XVector3 flat = targetPoint - plannedPosition;
    flat.y = 0.0f;
    if (!(flat.LengthSquared() >= kAnimalSuperSheepNearest * kAnimalSuperSheepNearest))
        return false;
    PrepareSuperSheepLaunch(plannedPosition);
    const bool solved = SolveBySpeedRange(targetPoint, 0.5f, 1.0f);
    if (solved) {
        AIShotContext& shot = GetAIShotContext();
        m_Flight = shot.Flight;
        m_Flight.SetVelocity(shot.ResultVelocity);
        ZefPtr<XDataResource> holder;
        const auto* sheep = AIAttackWeaponRecord<JumpingPayloadWeaponPropertiesContainer>(kWeaponSheep, &holder);
        launchVelocity = AnimalFlatDirection(plannedPosition, targetPoint) *
                         (sheep != nullptr ? sheep->m_SmallJumpHorizontalSpeed : 0.0f);
    }
    return ConsiderBestMiss(solved);
}

void CAIPlanAttackWeapon::QueueSuperSheepRun()
{
    AIPathAction run;
    run.AddControlledMove(targetPoint, kMoveSuperSheep, m_Flight);
    QueuePathWithMoveDelay(new AIPathFollowAction(run), targetPoint, false);
}
