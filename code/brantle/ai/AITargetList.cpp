/*
 * Builds the list of targets a think plans against and scores each Grib in it, above zero when it
 * is worth attacking and below zero when it should be spared. PopulateTargetList drives the work
 * on one shared state: it empties the lists, gathers the payloads and oil drums, counts both sides
 * for the exchange ratio, then asks TargetValue for a score per candidate slot.
 * ProximityAdjustment and TargetExposure run after that, since both compare entries with each
 * other and need the full list. The accessors at the end read the same state by list index, which
 * is not a slot number and holds only until the next clear.
 */
#include "code/brantle/ai/AITargetList.h"

#include "code/brantle/ai/AIAction.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/rules/TriggerLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstdio>

namespace {

AITargetState gAITargets;

float TargetDistance(const XVector3& a, const XVector3& b)
{
    return std::sqrt((a - b).LengthSquared());
}

std::string TargetVector(const XVector3& v)
{
    return AIFormatVector(v);
}

// The weighted sum over points within 100 of p of (100 - distance) x 0.01.
float NearbyWeight(const std::vector<XVector3>& points, const XVector3& p)
{
    // A point at distance 25 adds 0.75 and one at 60 adds 0.4, so the two together give 1.15. The
    // sum has no upper limit, and an empty list gives 0.
    float sum = 0.0f;
    for (const XVector3& q : points) {
        const float d = TargetDistance(p, q);
        if (d < 100.0f)
            sum += (100.0f - d) * 0.01f;
    }
    return sum;
}

std::string TargetGribName(int32_t slot)
{
    return std::string(IsEnemy(slot) ? "Enemy " : "Friendly ") + "grib \"" + AIGribName(slot) + "\"";
}

// The value of a Grib target, or false when it must not be a target.
bool TargetValue(int32_t slot, const std::string& name, float* value)
{
    // Energy, the vital flag and poison build a base, the Grib's side gives it a sign, and the
    // remaining weights scale it. On false the output is left untouched, so the caller has to drop
    // the entry.
    const AIParametersContainer& params = AIThinkingParams();
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return false;
    float v = 1.0f;
    if ((grib->m_Flags & 0x100u) != 0)
        v = params.m_WeightingGribVital;
    // With energy 50, a health weight of 0.02 and no vital flag this is (1 + 1) x 1 = 2. The added
    // 1 keeps a Grib without energy from losing its whole base.
    v = (float(grib->m_Energy) * params.m_WeightingGribHealth + 1.0f) * v;
    // Pending poison shrinks a second term that is added to the base: a weight of 0.1 and poison
    // of 5 leave 0.5, which turns the 2 above into 2.5.
    float p = 1.0f - params.m_WeightingGribPoisoned * float(grib->m_PendingPoison);
    // The negated test also sends a NaN from the weights to 0.1.
    if (!(p > 0.1f))
        p = 0.1f;
    v = v + p;
    if (IsEnemy(slot)) {
        // The exchange ratio pulls the two sides in opposite directions. At a ratio of 2, a base
        // of 2.5 becomes 1.25 for an enemy and -5 for a friend.
        v = v / gAITargets.exchangeRatio;
        if (gAITargets.enemies == 1)
            v *= params.m_WeightingGribLastInTeam;
    } else {
        v = -v * gAITargets.exchangeRatio;
        if (gAITargets.friends == 1)
            v *= params.m_WeightingGribLastInTeam;
    }
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    if (params.m_WeightingPreferNearbyTargets != 0.0f) {
        float d = TargetDistance(planned, grib->m_Position);
        // Distances under 200 count as 200, which avoids a division by zero and, for a positive
        // weight, keeps the factor at 1 or less. At 400 with a weight of 1 the value is halved.
        if (!(d >= 200.0f))
            d = 200.0f;
        v *= ZefDetPow(200.0f / d, params.m_WeightingPreferNearbyTargets);
    }
    if (const AIParametersContainer* own = ZNGetGribAIParams(slot)) {
        if (own->m_WeightingThisGribValue != 1.0f) {
            v *= own->m_WeightingThisGribValue;
            AIPlanLog("Target " + name + " score being weighted by script times " +
                      std::to_string(own->m_WeightingThisGribValue));
        }
    }
    // This test and the next read the sign of v after the script weight, so a negative script
    // weight that lifts a friend above zero brings it under the rules for attacked targets.
    if (params.m_WeightingPreferAttackHumans != 1.0f && v > 0.0f && !IsTeamAIControlled(grib->m_TeamIndex))
        v *= params.m_WeightingPreferAttackHumans;
    // A level may spare a team: the computer players never take its Gribs as targets to attack.
    if (v > 0.0f) {
        const TeamDataContainer* team = ZNGetTeamData(grib->m_TeamIndex);
        if (team != nullptr && team->m_DisableCPUAttack) {
            AIPlanLog("Target " + name +
                      " is on a team the computer players may not attack so removing from target list");
            return false;
        }
    }
    // This applies to friends and enemies alike, and only when the parameter is exactly 1. A Grib
    // right on the edge of the radius counts as inside.
    if (params.m_ForbidShotsWhenMightAffectAITrigger == 1.0f) {
        if (const GameLogicService* rules = GameLogicService::Get()) {
            for (uint32_t i = 0; i < rules->GetTriggerCount(); ++i) {
                const auto* trigger = dynamic_cast<const TriggerLogicEntity*>(rules->GetTrigger(i));
                if (trigger == nullptr || trigger->GetAffectsAI() == 0)
                    continue;
                const float r = trigger->GetRadius();
                if ((grib->m_Position - trigger->GetPosition()).LengthSquared() <= r * r) {
                    AIPlanLog("Target " + name + " is within an AI affecting trigger so removing from target list");
                    return false;
                }
            }
        }
    }
    *value = v;
    if (AIPlanLogEnabled())
        AIPlanLog("Target " + name + " at " + TargetVector(grib->m_Position) + " scores " + std::to_string(v));
    return true;
}

void ProximityAdjustment()
{
    std::vector<AITargetEntry>& targets = gAITargets.targets;
    const AIParametersContainer& params = AIThinkingParams();
    // The changes are collected apart and added at the end, so that every pair is judged on the
    // values TargetValue gave and the order of the list has no influence.
    std::vector<float> adjustments(targets.size(), 0.0f);
    for (size_t i = 0; i < targets.size(); ++i) {
        // A target with nobody of the opposite sign in the list keeps this large start value and
        // so also gets the far-away term below.
        float nearest = 33554432.0f;
        for (size_t j = 0; j < targets.size(); ++j) {
            if (j == i || (targets[i].value > 0.0f) == (targets[j].value > 0.0f))
                continue;
            // For a target worth 2 with an opposite one worth -4 at distance 25 and a weight of
            // 0.5, the change is 4 x 0.5 x 0.75 = 1.5, which makes 3.5.
            const float d = TargetDistance(targets[i].position, targets[j].position);
            nearest = d < nearest ? d : nearest;
            if (d < 100.0f)
                adjustments[i] -= targets[j].value * params.m_WeightingGribNearbyGribs * (1.0f - d / 100.0f);
        }
        if (nearest >= 1000.0f)
            adjustments[i] += params.m_WeightingGribMilesAway * targets[i].value;
    }
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i].value += adjustments[i];
}

void TargetExposure(size_t index, const std::vector<XVector3>& oilDrums)
{
    // Samples the ground around one target in eight directions, four points each. The sum over all
    // points is its exposure, and the direction with the highest total decides the side it should
    // be hit from.
    AITargetEntry& t = gAITargets.targets[index];
    AIPathGraphView* graph = AIGetPathGraph();
    // Ground that two more rises of the water would cover is treated as water already.
    const float level = graph->GetWaterLevel() + 2.0f * graph->GetWaterRise();
    float totals[8] = {};
    float exposure = 0.0f;
    for (int k = 0; k < 8; ++k) {
        float s = 0.0f, c = 1.0f;
        ZefDetSinCos(float(k) * 0.78539819f, s, c);
        const XVector3 direction = {c, 0.0f, s};
        for (int n = 0; n < 4; ++n) {
            // The points lie 50, 100, 150 and 200 away and weigh 1, 0.67, 0.5 and 0.4. Water at
            // all four gives 0.2 x 2.57, about 0.51, so two such directions are enough to reach
            // the limit of 1.
            const float w = 2.0f / float(n + 2);
            const XVector3 p = t.position + direction * (50.0f * float(n + 1));
            float contribution = 0.0f;
            bool water = false;
            float floor = 0.0f;
            // Without a floor at the point only the water and drop terms fall away; payloads, oil
            // drums and other targets still count.
            if (graph->GetCellFloor(p, &water, &floor)) {
                if (water || floor < level)
                    contribution = 0.2f * w;
                // A drop of more than 30 below the target adds to the water term instead of
                // replacing it.
                if (t.position.y - floor > 30.0f)
                    contribution += 0.05f * w;
            }
            contribution += 0.1f * w * NearbyWeight(gAITargets.payloadPositions, p);
            contribution += 0.05f * w * NearbyWeight(oilDrums, p);
            float others = 0.0f;
            for (size_t j = 0; j < gAITargets.targets.size(); ++j) {
                const AITargetEntry& other = gAITargets.targets[j];
                // Friends are left out here, as only targets with a value above zero add to the
                // exposure.
                if (j == index || !(other.value > 0.0f))
                    continue;
                // The division needs an average other than zero; the state starts at 1 and
                // AverageTargetValue stores 1 in place of a zero mean.
                const float d = TargetDistance(p, other.position);
                if (d < 100.0f)
                    others += (100.0f - d) * (other.value / gAITargets.averageTargetValue) * 0.01f;
            }
            contribution += 0.05f * w * others;
            exposure += contribution;
            totals[k] += contribution;
        }
    }
    t.exposure = exposure > 1.0f ? 1.0f : exposure;
    int best = -1;
    // The strict comparison gives a tie to the lowest direction. If no direction has a total above
    // zero, the entry keeps its default hit side.
    for (int k = 0; k < 8; ++k)
        if (totals[k] > 0.0f && (best == -1 || totals[k] > totals[best]))
            best = k;
    if (best != -1) {
        float s = 0.0f, c = 1.0f;
        ZefDetSinCos(float(best) * 0.78539819f, s, c);
        // The hit side points away from the most dangerous direction, so that a blast there drives
        // the target towards the danger.
        t.hitSide = {-c, 0.0f, -s};
    }
}

void AverageTargetValue()
{
    // Absolute values keep friends and enemies from cancelling out: values of 3 and -1 average 2,
    // not 1.
    float sum = 0.0f;
    for (const AITargetEntry& t : gAITargets.targets)
        sum += std::fabs(t.value);
    const float mean = gAITargets.targets.empty() ? 0.0f : sum / float(gAITargets.targets.size());
    gAITargets.averageTargetValue = mean == 0.0f || !std::isfinite(mean) ? 1.0f : mean;
}

} // namespace

AITargetState& AIGetTargets()
{
    // Callers get the live state, not a copy, so what they read changes with the next clear or
    // rebuild.
    return gAITargets;
}

void ClearTargetList()
{
    gAITargets.targets.clear();
    gAITargets.payloadPositions.clear();
    gAITargets.oilDrums.clear();
    gAITargets.attractors.clear();
    // This is an index into the list just emptied, so it has to be reset with it.
    gAITargets.thinkingGribTarget = -1;
}

std::vector<XVector3> FindDetailObjects(const std::string& name)
{
    AIPlanLog("WARNING: Couldn't find any detail objects with name '" + name + "'");
    return {};
}

void PopulateTargetList()
{
    ClearTargetList();
    const AIParametersContainer& params = AIThinkingParams();
    const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    std::vector<XVector3>& oilDrums = gAITargets.oilDrums;
    if (const GameLogicService* rules = GameLogicService::Get()) {
        const uint32_t now = AINow();
        for (uint32_t i = 0; i < rules->GetPayloadCount(); ++i)
            if (const auto* payload = dynamic_cast<const PayloadLogicEntity*>(rules->GetPayload(i)))
                gAITargets.payloadPositions.push_back(payload->GetPosition(now));
        for (uint32_t i = 0; i < rules->GetOilDrumCount(); ++i)
            if (const auto* drum = dynamic_cast<const OilDrumLogicEntity*>(rules->GetOilDrum(i)))
                oilDrums.push_back(drum->GetPosition());
    }
    const std::string attractor = params.m_AttractorDetailObject.GetText();
    if (!attractor.empty()) {
        gAITargets.attractors = FindDetailObjects(attractor);
        if (gAITargets.attractors.empty())
            AIPlanLog("WARNING: Script requesting attractor detail object '" + attractor + "' but couldn't find it");
    }
    int32_t enemies = 0, friends = 0;
    // The counts must be complete before the first TargetValue call, which reads them for the
    // last-in-team weight and through the exchange ratio.
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        if (!IsCandidate(slot))
            continue;
        if (IsEnemy(slot))
            ++enemies;
        else
            ++friends;
    }
    if (enemies != 0 && friends != 0) {
        gAITargets.enemies = enemies;
        gAITargets.friends = friends;
        // Four enemies against two friends with a weight of 1 give a ratio of 2; a weight of 0
        // gives 1 whatever the counts are.
        gAITargets.exchangeRatio = ZefDetPow(float(enemies) / float(friends), params.m_WeightingGribExchange);
    } else {
        gAITargets.enemies = gAITargets.friends = 1;
        gAITargets.exchangeRatio = 1.0f;
    }
    if (!std::isfinite(gAITargets.exchangeRatio) || !(gAITargets.exchangeRatio > 0.0f))
        gAITargets.exchangeRatio = 1.0f; // a weight from data that gives no ratio weighs nothing
    const float maxDistance = params.m_MaximumDistanceTargetConsidered;
    const std::string detail = params.m_TargetDetailObject.GetText();
    if (!detail.empty()) {
        const std::vector<XVector3> found = FindDetailObjects(detail);
        if (!found.empty()) {
            AIPlanLog("Script requesting target detail object(s) '" + detail + "' found");
            for (auto it = found.rbegin(); it != found.rend(); ++it) {
                AITargetEntry entry;
                entry.name = "Target detail object '" + detail + "'";
                entry.position = *it;
                entry.energy = 1;
                entry.value = 1.0f;
                AIPlanLog(entry.name + " at position " + TargetVector(*it));
                gAITargets.targets.push_back(entry);
            }
            return;
        }
        AIPlanLog("WARNING: Script requesting target detail object '" + detail + "' but couldn't find it");
    }
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        if (!IsCandidate(slot))
            continue;
        const std::string name = TargetGribName(slot);
        const XVector3 position = AIGribPosition(slot);
        // Squares are compared, and the root is taken only for the trace. The distance runs from
        // the thinking Grib's planned position.
        const float d2 = (position - thinking.plannedPosition).LengthSquared();
        if (d2 > maxDistance * maxDistance) {
            AIPlanLog("Target " + name +
                      " is too far away to be considered.  Distance = " + std::to_string(std::sqrt(d2)));
            continue;
        }
        AITargetEntry entry;
        if (!TargetValue(slot, name, &entry.value))
            continue;
        entry.name = name;
        entry.grib = slot;
        entry.position = position;
        entry.energy = AIGribEnergy(slot);
        // Taken before the push, the size of the list is the index this entry is about to get. It
        // stays -1 when the thinking Grib is not listed.
        if (slot == thinking.thinkingGrib)
            gAITargets.thinkingGribTarget = int32_t(gAITargets.targets.size());
        gAITargets.targets.push_back(entry);
    }
    // Exposure weighs neighbours by their values, so the proximity changes have to be in place
    // first.
    ProximityAdjustment();
    for (size_t i = 0; i < gAITargets.targets.size(); ++i)
        TargetExposure(i, oilDrums);
    AverageTargetValue();
}

int32_t AITargetCount()
{
    return int32_t(gAITargets.targets.size());
}

float AITargetValue(int32_t target)
{
    return target >= 0 && target < AITargetCount() ? gAITargets.targets[size_t(target)].value : 0.0f;
}

bool AITargetEntryFacts(int32_t target, int32_t* grib, XVector3* position, int32_t* energy)
{
    // On false the three outputs keep whatever the caller had in them.
    if (target < 0 || target >= AITargetCount())
        return false;
    const AITargetEntry& t = gAITargets.targets[size_t(target)];
    *grib = t.grib;
    *position = t.position;
    *energy = t.energy;
    return true;
}

XVector3 PointBesideTarget(int32_t target, float distance)
{
    if (target < 0 || size_t(target) >= gAITargets.targets.size())
        return AIGetThinkingGrib().plannedPosition;
    if (distance == 0.0f)
        distance = AIThinkingParams().m_ProjectileSweetSpotDistance;
    const AITargetEntry& t = gAITargets.targets[size_t(target)];
    // If the danger lies towards +x, the hit side is (-1, 0, 0) and a distance of 20 gives the
    // point 20 to the -x side of the target.
    return t.position + t.hitSide * distance;
}
