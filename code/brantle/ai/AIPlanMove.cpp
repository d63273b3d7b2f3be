/*
 * Turns the chance to walk into scored candidate plans and, for the chosen one, into queued
 * actions. CAIPlanMove spawns the collection and small-move spawners, whose Refine passes create
 * actionable plans with a destination. Evaluate scales their scores by distance and time left,
 * IsPossible searches a path from the planned position and stores it, and QueueActions walks that
 * stored path, so IsPossible has to succeed first.
 */
#include "code/brantle/ai/AIPlanMove.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPlanAttack.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIRandom.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathingColumnProbe.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kMoveRandomMoves = 5;
// Compared with a squared length, so the radius is about 6.3 units, not 40.
constexpr float kMoveImaginaryCrateNear = 40.0f;

bool MoveGribCanMove()
{
    return AIGetThinkingGrib().canWalk && !AIGetThinkState().cannotMove;
}

std::string MoveFormat(const char* format, const XVector3& v)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, double(v.x), double(v.y), double(v.z));
    return text;
}

} // namespace

bool CAIPlanMove::Refine()
{
    if (!MoveGribCanMove()) {
        AIPlanLog("Thinking grib cannot move so not adding any movement plans");
        AIGetThinkState().refineDisposition = kAIRefineDestroy;
        return false;
    }
    RefineSpawnNewPlan(new CAIPlanCollectSomething());
    // Once hasMoved is set, only collecting is offered again, so small moves and approaches do not
    // chain one after another.
    if (AIGetThinkState().hasMoved)
        return true;
    RefineSpawnNewPlan(new CAIPlanDoRandomSmallMove());
    RefineSpawnNewPlan(new CAIPlanMoveCloserToSomething());
    return true;
}

bool CAIPlanCollectSomething::Refine()
{
    AIGetThinkState().refineDisposition = kAIRefineDestroy;
    if (!MoveGribCanMove()) {
        AIPlanLog("Grib can't move so not adding any collection plans");
        return false;
    }
    const AIParametersContainer& p = AIThinkingParams();
    const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    bool result = false;
    const GameLogicService* rules = GameLogicService::Get();
    if (rules != nullptr && rules->GetCrateCount() > 0 && p.m_AllowCollectNormalCrate) {
        result = true;
        for (uint32_t i = 0; i < rules->GetCrateCount(); ++i) {
            const auto* crate = dynamic_cast<const CrateLogicEntity*>(rules->GetCrate(i));
            if (crate == nullptr)
                continue;
            const int32_t team = crate->GetTeamCollectable();
            if (team == -1 || team == thinking.thinkingTeam)
                RefineSpawnNewPlan(new CAIPlanCollectCrate(crate->GetPosition(), crate->GetType(), 1.0f));
            else
                AIPlanLog(MoveFormat("Cannot pickup crate at (%f.2,%f.2,%f.2) so not adding collection plan.",
                                     crate->GetPosition()));
        }
    }
    const std::string name = p.m_ImaginaryCrateDetailObject.GetText();
    if (!name.empty()) {
        const std::vector<XVector3> found = FindDetailObjects(name);
        if (found.empty()) {
            AIPlanLog("WARNING: Script requesting imaginary crate detail object '" + name + "' but couldn't find it");
        } else {
            AIPlanLog("Script requesting imaginary crate detail object(s) '" + name + "' found");
            for (auto it = found.rbegin(); it != found.rend(); ++it) {
                // Nothing here uses the object up, so without this test a Grib standing on it
                // would be sent to the same spot again.
                if ((*it - thinking.plannedPosition).LengthSquared() > kMoveImaginaryCrateNear) {
                    // Detail objects carry no weight value yet: each weighs 1.
                    RefineSpawnNewPlan(new CAIPlanCollectCrate(*it, -1, 1.0f * 7.5f));
                    result = true;
                } else {
                    AIPlanLog("Ignoring an imaginary crate as its too close to thinking grib.");
                }
            }
        }
    }
    return result;
}

void CAIPlanCollectSomething::Evaluate()
{
    score += AIThinkingParams().m_AddScoreCollectSomething;
}

bool CAIPlanDoRandomSmallMove::Refine()
{
    AIGetThinkState().refineDisposition = kAIRefineDestroy;
    if (!MoveGribCanMove()) {
        AIPlanLog("Grib can't move so not adding any random small move plans");
        return false;
    }
    const float range = AIThinkingParams().m_RandomSmallMoveRange;
    const AISceneGraphService* graph = AIGetSceneGraph();
    for (int32_t i = 0; i < kMoveRandomMoves; ++i) {
        // Maps a draw from [0, 1] to [-range, range]: with range 50, 0.25 gives -25. Separate
        // statements fix the order of the two logic random draws.
        const float dx = 2.0f * range * AIRandom() - range;
        const float dz = 2.0f * range * AIRandom() - range;
        // Snapping to the grid also replaces the height with that of the nearest floor layer, but
        // does not check that the cell is walkable; IsPossible settles that.
        XVector3 point = AIGetThinkingGrib().plannedPosition + XVector3{dx, 0.0f, dz};
        if (graph != nullptr)
            point = graph->NearestNodePosition(point);
        RefineSpawnNewPlan(new CAIPlanDoRandomSmallMoveActionable(point));
    }
    return true;
}

bool CAIPlanMoveCloserToSomething::Refine()
{
    AIGetThinkState().refineDisposition = kAIRefineDestroy;
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    bool spawned = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        // The negated test also drops NaN. The plan keeps the index to look the target up later,
        // so the list must hold its order meanwhile.
        if (!(targets[i].value > 0.0f))
            continue;
        RefineSpawnNewPlan(new CAIPlanMoveCloserToTarget(targets[i].position, int32_t(i)));
        spawned = true;
    }
    return spawned;
}

void CAIPlanMoveActionable::Evaluate()
{
    const AIParametersContainer& p = AIThinkingParams();
    if (limitDistance) {
        // Past the limit the score falls in proportion: far 100 and distance 200 halve it. The d >
        // 0 test guards the division when the limit is zero or negative.
        const float d = std::sqrt((destination - AIGetThinkingGrib().plannedPosition).LengthSquared());
        const float far = p.m_ReduceMoveScoreFurtherThan;
        if (d >= far && d > 0.0f)
            score = far / d * score;
    }
    const float t = TurnTimeLeft();
    const float limit = p.m_ReduceMoveScoreIfTimeLeftLessThan;
    // With 3 seconds left and a limit of 10, a score of 20 becomes 6. A limit of zero or less
    // switches the reduction off.
    if (t < limit && limit > 0.0f) {
        score = t / limit * score;
        AIPlanLog(CAIPlan::Describe() + " score reduced as only " + std::to_string(t) + " seconds left");
    }
}

bool CAIPlanMoveActionable::IsPossible()
{
    // A complex move would need a search across gaps that no path search offers: never possible.
    if (complex)
        return false;
    // A new object for each attempt, because copies of a plan share the pointer and refilling it
    // would change the path they hold as well.
    path = std::make_shared<AIPathAction>();
    if (AIFindPath(path.get(), AIGetThinkingGrib().plannedPosition, destination,
                   AIThinkingParams().m_ForbidMoveIfWouldLeaveTimeLessThan, maxIterations))
        return true;
    path.reset();
    return false;
}

void CAIPlanMoveActionable::QueueActions()
{
    // Without moves the walk is left out but the rethink is still queued, so the Grib goes on to
    // plan its next step.
    if (path && path->GetMoveCount() > 0)
        QueuePathWithMoveDelay(new AIPathFollowAction(*path), path->GetLastPoint(), true);
    QueueRethink();
}

void CAIPlanMoveActionable::Describe(std::string* text) const
{
    *text = GetClassName() + MoveFormat(" -> (%.1f,%.1f,%.1f)", destination);
}

void CAIPlanCollectCrate::Evaluate()
{
    const AIParametersContainer& p = AIThinkingParams();
    // Added before the reductions and weights so that they cover it: a bonus of 10 at twice the
    // distance limit gives 5, and a weapon weight of 2 makes that 10.
    score += p.m_AddScoreCollectSomething;
    CAIPlanMoveActionable::Evaluate();
    switch (crateType) {
    case -1:
        score *= weight;
        break;
    case kAICrateWeapon:
        score *= p.m_WeightCollectWeapon;
        break;
    case kAICrateHealth: {
        score *= p.m_WeightCollectHealth;
        const int32_t grib = AIGetThinkingGrib().thinkingGrib;
        const GribDataContainer* data = AIIsGribSlot(grib) ? ZNGetGribData(grib) : nullptr;
        if (data != nullptr && data->m_PendingPoison > 0) {
            score *= p.m_WeightCollectHealthWhenPoisoned;
            AIPlanLog("Score increased due to grib being posioned");
        }
        const float energy = float(AIGribEnergy(grib));
        const float low = p.m_LikeToCollectHealthWhenHealthBelow;
        // Continuous at the threshold: with low 50, energy 50 gives a factor of 1 and energy 25
        // gives 2. The lower bound of 1 keeps the divisor away from zero.
        if (energy >= 1.0f && energy <= low) {
            score *= low / energy;
            AIPlanLog("Score increased due to grib having low health");
        }
        break;
    }
    case kAICrateUtility:
    case kAICrateMystery:
        score *= p.m_WeightCollectUtility;
        break;
    default:
        break;
    }
    if (complex)
        score *= 0.1f;
}

bool CAIPlanCollectCrate::IsPossible()
{
    // The 1000 steps of 0.03 span 30 units, from 15 above the crate's position to 15 below it.
    const PathingSweepHit hit =
        GetLandColumnProbe().SweepDown(destination + XVector3{0.0f, 15.0f, 0.0f}, {0.0f, -0.03f, 0.0f}, 1000);
    if (!hit.Hit) {
        AIPlanLog("Didn't attempt to collect crate is its stuck in the land.");
        return false;
    }
    destination = {destination.x, hit.Height + 1.0f, destination.z};
    const bool result = CAIPlanMoveActionable::IsPossible();
    if (result || complex)
        return result;
    AIPlanLog("Spawning complex move plan");
    auto* copy = new CAIPlanCollectCrate(*this);
    // The flag makes the base class refuse the copy and stops it from spawning yet another one,
    // which would otherwise go on without end.
    copy->complex = true;
    copy->path.reset();
    BestMissSpawnNewPlan(copy);
    return false;
}

void CAIPlanCollectCrate::Describe(std::string* text) const
{
    CAIPlanMoveActionable::Describe(text);
    static const char* const kCrateNames[] = {" [Weapon crate]", " [Health crate]",  " [Utility crate]",
                                              " [Target crate]", " [Mystery crate]", " [Custom crate]"};
    // The names are indexed by AICrateType, so a new type needs its name here before
    // kAICrateCustom's value grows.
    if (crateType >= 0 && crateType <= kAICrateCustom)
        *text += kCrateNames[crateType];
    else if (crateType == -1)
        *text += " [Imaginary crate, weight " + std::to_string(weight) + " ]";
    if (complex)
        *text += " allowing complex moves";
}

void CAIPlanMoveCloserToTarget::Evaluate()
{
    // Added first so that the time reduction covers it: a value of 1.5 adds 15, cut to 7.5 at half
    // the time limit.
    score += AITargetValue(target) * 10.0f;
    CAIPlanMoveActionable::Evaluate();
}

bool CAIPlanMoveCloserToTarget::IsPossible()
{
    // The route may end short of the target. The base version is not called, so its complex check
    // and time limit parameter play no part here.
    path = std::make_shared<AIPathAction>();
    if (AIFindPartialPath(path.get(), AIGetThinkingGrib().plannedPosition, destination, maxIterations, 0.0f))
        return true;
    path.reset();
    return false;
}

void CAIPlanMoveCloserToTarget::Describe(std::string* text) const
{
    *text = std::string(GetClassName()) + "-> ";
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    if (target >= 0 && size_t(target) < targets.size())
        *text += targets[size_t(target)].name;
}

CAIPlan* AIMakeMovePlan()
{
    return new CAIPlanMove();
}

CAIPlan* AIMakeDefensePlan()
{
    return new CAIPlanDefense();
}

void AIInstallPlanFactories()
{
    // Any one maker already present keeps the whole set as it is, so generations are never mixed
    // and a second call changes nothing.
    AIPlanFactories& make = AIGetPlanFactories();
    // A first generation installed already (a test's own plans) stays.
    if (make.makeMove != nullptr || make.makeDefense != nullptr || make.makeAttack != nullptr ||
        make.makeAttackWithMoveAndRetreat != nullptr)
        return;
    make.makeMove = AIMakeMovePlan;
    make.makeDefense = AIMakeDefensePlan;
    make.makeAttack = AIMakeAttackPlan;
    make.makeAttackWithMoveAndRetreat = AIMakeAttackWithMoveAndRetreat;
}
