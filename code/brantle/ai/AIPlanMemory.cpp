/*
 * Remembers earlier attacks and skipped turns so that later plans can be rescored. A chosen attack
 * is stored as pending and as an accuracy record; CheckPlanResult later compares its target with
 * the stored energy and position and moves it to the failed list if nothing changed. Records fade
 * by a factor at each regress call and are dropped below a tenth.
 */
#include "code/brantle/ai/AIPlanMemory.h"

#include "code/brantle/ai/AIPlan.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/match/AIParametersContainer.h"

#include <cmath>

namespace {

// Exact comparison on purpose of the test: the slightest shift of a target counts as a change.
bool SamePosition(const XVector3& a, const XVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

float MemoryDistance(const XVector3& a, const XVector3& b)
{
    return std::sqrt((a - b).LengthSquared());
}

// Decays every record by the factor and drops those below a tenth.
void DecayMemoryList(std::vector<AIMemoryRecord>* list, float factor)
{
    // The index advances only when nothing is erased, because erasing moves the next record into
    // the current slot. From an effect of 1, a factor of 0.9 drops a record on the 22nd pass.
    for (size_t i = 0; i < list->size();) {
        (*list)[i].effect *= factor;
        if ((*list)[i].effect < 0.1f)
            list->erase(list->begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

bool TargetUnchanged(const AIMemoryRecord& record)
{
    return AIGribEnergy(record.targetGrib) == record.targetEnergy &&
           SamePosition(AIGribPosition(record.targetGrib), record.targetPosition);
}

} // namespace

void CAIPlanMemory::CheckPlanResult()
{
    if (!m_Pending)
        return;
    if (m_Pending->targetGrib != -1 && TargetUnchanged(*m_Pending)) {
        AIPlanLog("Most recent plan failed, adding to list");
        m_Failed.push_back(*m_Pending);
    }
    m_Pending.reset();
    // Runs after the push, so a fresh failure takes its first 0.99 decay at once.
    RegressFailedMemory();
}

void CAIPlanMemory::RegressFailedMemory()
{
    for (size_t i = 0; i < m_Failed.size();) {
        AIMemoryRecord& record = m_Failed[i];
        record.effect *= 0.99f;
        // A failure stops counting as soon as its target is hurt or moves, whatever its remaining
        // effect.
        if (!TargetUnchanged(record) || record.effect < 0.1f)
            m_Failed.erase(m_Failed.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void CAIPlanMemory::RegressImproveAccuracyMemory()
{
    DecayMemoryList(&m_ImproveAccuracy, 0.95f);
}

void CAIPlanMemory::RegressSkippedTurnMemory()
{
    DecayMemoryList(&m_SkippedTurn, 0.9f);
}

// Best misses are not stored, as they were not expected to hit. The target's energy and position
// are taken now, as the state CheckPlanResult compares against.
void CAIPlanMemory::StorePlanAttackMemory(const CAIPlan& plan)
{
    AIAttackFacts facts;
    if (!plan.GetAttackFacts(&facts) || facts.isBestMiss || facts.targetIndex == -1)
        return;
    const AIPlanFactories& make = AIGetPlanFactories();
    AIMemoryRecord record;
    if (make.targetEntry == nullptr ||
        !make.targetEntry(facts.targetIndex, &record.targetGrib, &record.targetPosition, &record.targetEnergy))
        return;
    const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    record.weapon = facts.weapon;
    record.grib = thinking.thinkingGrib;
    record.gribPosition = AIGribPosition(thinking.thinkingGrib);
    m_Pending = std::make_unique<AIMemoryRecord>(record);
    m_ImproveAccuracy.push_back(record);
}

void CAIPlanMemory::CheckPlanMemory(CAIPlan* plan)
{
    AIAttackFacts facts;
    const AIPlanFactories& make = AIGetPlanFactories();
    int32_t targetGrib = -1;
    XVector3 position;
    int32_t energy = 0;
    if (!plan->GetAttackFacts(&facts) || facts.targetIndex == -1 || make.targetEntry == nullptr ||
        !make.targetEntry(facts.targetIndex, &targetGrib, &position, &energy))
        return;
    const int32_t grib = AIGetThinkingGrib().thinkingGrib;
    for (const AIMemoryRecord& record : m_Failed) {
        if (record.grib != grib || record.targetGrib != targetGrib)
            continue;
        const float f = record.weapon == facts.weapon ? 1.0f : 0.2f;
        const float e = f * record.effect;
        // With an effect of 1, the same weapon halves the score and another weapon leaves 0.9 of
        // it. Several matching failures multiply.
        plan->score *= 1.0f - e / 2.0f;
        if (AIPlanLogEnabled())
            AIPlanLog(plan->Describe() + " matches previously failed plan, reducing score with effect " +
                      std::to_string(e));
    }
}

float CAIPlanMemory::SkippedTurnScale() const
{
    float sum = 0.0f;
    const int32_t grib = AIGetThinkingGrib().thinkingGrib;
    for (const AIMemoryRecord& record : m_SkippedTurn)
        if (record.grib == grib)
            sum += record.effect;
    // No skipped turns gives 1; a summed effect of 1 gives one sixth.
    const float scale = 1.0f / (5.0f * sum + 1.0f);
    if (scale < 1.0f && AIPlanLogEnabled())
        AIPlanLog("Reducing score as grib previously skipped turn.  Scale = " + std::to_string(scale));
    return scale;
}

void CAIPlanMemory::StoreSkippedTurn()
{
    AIMemoryRecord record;
    record.grib = AIGetThinkingGrib().thinkingGrib;
    m_SkippedTurn.push_back(record);
}

float CAIPlanMemory::ImproveAccuracy(const CAIPlan& plan, float error) const
{
    AIAttackFacts facts;
    (void)plan.GetAttackFacts(&facts);
    const float radius = AIThinkingParams().m_MemoryImproveAccuracyMatchRadius;
    if (!(radius > 0.0f))
        return error; // no radius matches nothing
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    float m = 0.0f;
    for (const AIMemoryRecord& record : m_ImproveAccuracy) {
        const float d1 = MemoryDistance(planned, record.gribPosition);
        const float d2 = MemoryDistance(facts.targetPoint, record.targetPosition);
        if (d1 >= radius || d2 >= radius)
            continue;
        // Both distances must lie inside the radius, and closeness multiplies: 5 and 5 in a radius
        // of 10 with effect 1 give 0.25. Shots by any Grib with any weapon count.
        const float match = ((radius - d2) / radius) * ((radius - d1) / radius) * record.effect;
        if (match > 0.0f)
            m += match;
    }
    if (!(m > 0.0f))
        return error;
    // The error shrinks but never reaches zero this way: an error of 8, a match of 0.25 and a
    // setting of 4 give 4.
    const float result = error / (m * AIThinkingParams().m_MemoryImproveAccuracyEffect + 1.0f);
    if (AIPlanLogEnabled())
        AIPlanLog("     Improving accuracy of shot due to total match with previous shots " + std::to_string(m) +
                  ". Modified error = " + std::to_string(result));
    return result;
}

float CAIPlanMemory::WeaponUseCount(const CAIPlan& plan) const
{
    AIAttackFacts facts;
    if (!plan.GetAttackFacts(&facts))
        return 0.0f;
    float sum = 0.0f;
    for (const AIMemoryRecord& record : m_ImproveAccuracy)
        if (record.weapon == facts.weapon) {
            // The sixth power makes old uses fade quickly: an effect of 0.95 still counts about
            // 0.74, one of 0.5 only about 0.016.
            const float e2 = record.effect * record.effect;
            sum += e2 * e2 * e2;
        }
    return sum;
}
