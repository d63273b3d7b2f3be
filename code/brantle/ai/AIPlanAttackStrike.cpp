// The strike weapons' plans: the direction of the bombing run that hurts the targets most, a
// drop check that the bombs can reach the target from the bomber's release point, the strike
// score and the queuing of the run with the strike error.
#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIAttackWeaponRecord.h"
#include "code/brantle/ai/AIPlanAttackWeapon.h"
#include "code/brantle/ai/AIRandom.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

namespace {

// As many bombs as a bomber drops at most.
constexpr int32_t kStrikeMostBombs = 100;
constexpr float kStrikeDegree = 0.017453292f;

// The run's data as the score and the search use it. groundSpeed times blitz is the length of
// ground the bombs are spread over.
struct StrikeRun
{
    float groundSpeed = 0.0f;
    float blitz = 0.0f;
    int32_t bombs = 0;
};

// Each value falls back to 0, which gives a run of no length or no bombs. The clamps turn negative
// values into 0, and the cap on bombs also bounds the innermost loop of StrikeSearch.
StrikeRun StrikeRunData()
{
    StrikeRun run;
    run.groundSpeed = ZNDataFiniteFloatOr("Bomber.GroundSpeed", 0.0f);
    run.blitz = float(std::clamp(ZNDataWholeOr("Bomber.BlitzDuration", 0), 0, 1000000));
    run.bombs = std::clamp(ZNDataWholeOr("Bomber.NumBombs", 0), 0, kStrikeMostBombs);
    return run;
}

} // namespace

float CAIPlanAttackWeapon::StrikeScore()
{
    const AIParametersContainer& p = AIThinkingParams();
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    const StrikeRun run = StrikeRunData();
    const float radius = payload != nullptr ? payload->m_GribDamageRadius : 0.0f;
    // The length of the run plus a blast radius at either end: a run of 500 with a radius of 50
    // reaches 600. StrikeSearch uses the same sum to pick its targets.
    const float reach = run.groundSpeed * run.blitz + 2.0f * radius;
    const float damage = AIAttackDamage(payload != nullptr ? payload->m_GribDamageMagnitude : 0.0f);
    return MoveTerm() + ExplosionScore(reach, p.m_WeightingExplosiveNearbyThreat, damage) +
           PunchThroughLand(payload != nullptr ? payload->m_LandDamageRadius : 0.0f);
}

bool CAIPlanAttackWeapon::StrikeDropCheck()
{
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    // Only a bomber's payload has a drop to test, so other weapons pass, as does a best miss.
    if (payload == nullptr || !payload->m_IsBomberWeapon || isBestMiss)
        return true;
    const XVector3 release = BomberLogicEntity::ComputeDropStart(payload, targetPoint, strikeDirection);
    if (!PrepareShot(weapon, release, false))
        return false;
    const float speed = ZNDataFiniteFloatOr("Bomber.GroundSpeed", 0.0f);
    // Where the bomb meets the land decides, clear path or not; a bomb that never falls to the
    // target's height stays at the release point.
    GetAIShotContext().CollisionPoint = release;
    (void)TestTrajectoryToHeight(strikeDirection * speed, targetPoint.y);
    // The bomb must come down within 10 units of the target point; the comparison is of squares.
    return (GetAIShotContext().CollisionPoint - targetPoint).LengthSquared() <= 100.0f;
}

bool CAIPlanAttackWeapon::StrikeSearch()
{
    const AIParametersContainer& p = AIThinkingParams();
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    const StrikeRun run = StrikeRunData();
    // The distance between neighbouring bombs; the test keeps a run without bombs from dividing by
    // zero.
    const float spacing = run.bombs > 0 ? run.groundSpeed * run.blitz / float(run.bombs) : 0.0f;
    const float r = payload != nullptr ? payload->m_GribDamageRadius : 0.0f;
    const float reach = run.groundSpeed * run.blitz + 2.0f * r;
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    // Low enough that a direction hurting nobody, with a total of 0, still gets its drop check.
    float best = -1000000.0f;
    XVector3 bestDirection = {1, 0, 0};
    bool lastCheck = false;
    for (int32_t degrees = 0; degrees < 360; degrees += 10) {
        float sine = 0.0f, cosine = 1.0f;
        ZefDetSinCos(float(degrees) * kStrikeDegree, sine, cosine);
        // Set on the member before scoring because StrikeDropCheck reads it from there.
        strikeDirection = {cosine, 0.0f, sine};
        float total = 0.0f;
        for (size_t j = 0; j < targets.size() && r > 0.0f; ++j) {
            const AITargetEntry& entry = targets[j];
            if (!((entry.position - targetPoint).LengthSquared() < reach * reach))
                continue;
            const XVector3 beside = PointBesideTarget(int32_t(j), p.m_StrikeSweetSpotDistance);
            float s = 0.0f;
            for (int32_t k = 0; k < run.bombs; ++k) {
                // Centres the row on the target point: five bombs 20 apart fall at -40, -20, 0, 20
                // and 40 along the run.
                const XVector3 bomb =
                    targetPoint + strikeDirection * (spacing * (float(k) - float(run.bombs - 1) * 0.5f));
                const float d = std::sqrt((bomb - beside).LengthSquared());
                if (!(d < r))
                    continue;
                // Falls off linearly from 1 at the bomb to 0 at the radius: with r 50 and d 10 it
                // is 0.8.
                const float f = (r - d) / r;
                s += f * entry.value;
                // A push along the run adds up to half of the hit's worth and a push against it
                // takes up to half away. Near hits (f of 0.8 or more) and the last bomb get no
                // such term.
                if (p.m_ConsidersStrikeThrustDirection && f > 0.0f && f < 0.8f && k < run.bombs - 1) {
                    XVector3 push = entry.position - bomb;
                    const float length = std::sqrt(push.LengthSquared());
                    if (length > 0.0f)
                        s += XVector3::Dot(push * (1.0f / length), strikeDirection) * f * entry.value * 0.5f;
                }
            }
            if (s > 0.0f && int32_t(j) != targetIndex)
                s *= p.m_WeightStrikeSecondaryTarget;
            // A target whose sum is zero or less is left out, so it can't lower the total.
            if (s > 0.0f)
                total += s;
        }
        if (total > best) {
            // The drop is simulated only for a direction that beats the best so far; on a tie the
            // earlier direction stays.
            lastCheck = StrikeDropCheck();
            if (!lastCheck) {
                // With the loop's own 10 this moves on by 40 degrees: a failure at 20 resumes at
                // 60.
                degrees += 30;
            } else {
                best = total;
                bestDirection = strikeDirection;
            }
        }
    }
    strikeDirection = bestDirection;
    return lastCheck;
}

void CAIPlanAttackWeapon::QueueStrike()
{
    const float error = AIThinkingParams().m_ShotErrorStrike;
    const XVector3 spread = RandomiseVector({1.0f, 1.0f, 1.0f}, 1.0f) - XVector3{1.0f, 1.0f, 1.0f};
    // The error moves the target point itself, so QueueShot below is given a shot error of 0. A
    // second call would shift the point again.
    targetPoint = targetPoint + spread * error;
    launchVelocity = {0, 0, 0};
    QueueShot(0.0f, 1);
}
