/*
 * Keeps the single record of the Grib being planned for and answers the planner's questions about
 * slots, teams and turn time. SetThinkingGrib fills the record from game data and hands the slot
 * to the path search globals as well. IsEnemy, IsOnThinkingTeam and AIThinkingParams read that
 * record, so their answers depend on the last SetThinkingGrib or ClearThinkingGrib. The per-slot
 * getters go through ThinkingGribData, which turns a bad slot into null, and each then picks its
 * own neutral answer.
 */
#include "code/brantle/ai/AIThinkingGrib.h"

#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"

#include <cstdio>

namespace {

AIThinkingGribRecord gThinkingGrib;

// The range test comes before the data lookup. Callers must still test for null.
const GribDataContainer* ThinkingGribData(int32_t slot)
{
    return AIIsGribSlot(slot) ? ZNGetGribData(slot) : nullptr;
}

bool SameColour(const Color4ub& a, const Color4ub& b)
{
    // Alpha is left out, so two colours that differ only in transparency count as the same
    // alliance.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

AIThinkingGribRecord& AIGetThinkingGrib()
{
    return gThinkingGrib;
}

void ClearThinkingGrib()
{
    gThinkingGrib = AIThinkingGribRecord();
    // The path search keeps its own copy of the slot, so both must be cleared together.
    GetPathSearchGlobals().ThinkingGrib = -1;
}

const AIParametersContainer& AIThinkingParams()
{
    if (gThinkingGrib.aiParams != nullptr)
        return *gThinkingGrib.aiParams;
    // Made once and kept for the program's life.
    static AIParametersContainer* sDefaults = [] {
        auto* made = static_cast<AIParametersContainer*>(AIParametersContainer::sClass.CreateInstance());
        // Nothing here gives this reference back, which is what lets callers hold the returned
        // defaults.
        made->AddRef();
        return made;
    }();
    return *sDefaults;
}

void SetThinkingGrib(int32_t slot)
{
    // Carried over the reset below, because it belongs to the whole Grib-select think and not to
    // the Grib now being set.
    const int32_t starting = gThinkingGrib.startingGrib;
    const GribDataContainer* grib = ThinkingGribData(slot);
    gThinkingGrib = AIThinkingGribRecord();
    gThinkingGrib.startingGrib = starting;
    if (grib == nullptr)
        return;
    gThinkingGrib.thinkingGrib = slot;
    GetPathSearchGlobals().ThinkingGrib = slot;
    gThinkingGrib.thinkingTeam = grib->m_TeamIndex;
    const TeamDataContainer* team = ZNGetTeamData(grib->m_TeamIndex);
    // A team without data gives alliance -1, the same as a cleared record.
    gThinkingGrib.thinkingAlliance = team != nullptr ? team->m_AlliedGroup : -1;
    gThinkingGrib.canWalk = !grib->m_ArtilleryMode;
    gThinkingGrib.aiParams = ZNGetGribAIParams(slot);
    // Planned and start position begin equal; movement plans then move only the planned one.
    gThinkingGrib.plannedPosition = grib->m_Position;
    gThinkingGrib.startPosition = grib->m_Position;
    AIGetThinkState().lastThinkingGrib = slot;
    if (AIPlanLogEnabled()) {
        AIPlanLog("");
        AIPlanLog(std::string(76, '-'));
        AIPlanLog("");
        AIPlanLog("*** Thinking grib is " + AIGribName(slot) + " ***");
        AIPlanLog("Thinking grib at " + AIFormatVector(grib->m_Position));
    }
    uint32_t choose = 0;
    // The gribSelectMode test stops a Grib that is set during a running select think from starting
    // another one.
    if (ZefSucceeded(ZNGetDataBool("ChooseGrib.Enabled", &choose)) && choose != 0 &&
        !AIGetThinkState().gribSelectMode) {
        AIPlanLog("Grib select mode: start trying to find best possible plan from all this team's gribs");
        gThinkingGrib.startingGrib = slot;
        StartGribSelectMode();
        AIGetThinkState().chooseGribGame = true;
    }
}

bool AIIsGribSlot(int32_t slot)
{
    return slot >= 0 && slot < kGribSlotCount;
}

XVector3 AIGribPosition(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    return grib != nullptr ? grib->m_Position : XVector3{0, 0, 0};
}

int32_t AIGribEnergy(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    return grib != nullptr ? int32_t(grib->m_Energy) : 0;
}

std::string AIGribName(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    return grib != nullptr ? std::string(grib->m_Name.GetText()) : std::string();
}

int32_t AIGribTeam(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    return grib != nullptr ? int32_t(grib->m_TeamIndex) : -1;
}

// Compares alliance colours, not thinkingAlliance, so allied teams of one colour are not enemies.
// If either colour lookup fails, for example for a slot without a record, the answer is false.
bool IsEnemy(int32_t slot)
{
    Color4ub mine{}, theirs{};
    if (ZefFailed(ZNGetTeamAllianceColour(&mine, gThinkingGrib.thinkingTeam)) ||
        ZefFailed(ZNGetTeamAllianceColour(&theirs, AIGribTeam(slot))))
        return false;
    return !SameColour(mine, theirs);
}

bool IsCandidate(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    // A missing Grib leads to a null team, so the one null test below covers both lookups and
    // guards the read of m_Active.
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->m_TeamIndex) : nullptr;
    return team != nullptr && !team->m_Surrendered && grib->m_Active;
}

bool IsOnThinkingTeam(int32_t slot)
{
    const int32_t team = AIGribTeam(slot);
    // The -1 test matters when no Grib is set: thinkingTeam is then -1 too, and a slot without a
    // record would otherwise count as a team mate.
    return team != -1 && team == gThinkingGrib.thinkingTeam;
}

bool IsTeamAIControlled(int32_t team)
{
    const TeamDataContainer* data = team >= 0 && team < kTeamSlotCount ? ZNGetTeamData(team) : nullptr;
    return data != nullptr && data->m_IsAIControlled;
}

bool AICanGribWalk(int32_t slot)
{
    const GribDataContainer* grib = ThinkingGribData(slot);
    return grib != nullptr && !grib->m_ArtilleryMode;
}

int32_t AIActiveGrib()
{
    static ZNDataHandle sActiveGrib("ActiveGribIndex"); // asked every tick: found by name once
    const int32_t active = sActiveGrib.IntOr(-1);
    return AIIsGribSlot(active) ? active : -1;
}

bool AIIsActiveGribAIControlled()
{
    const int32_t active = AIActiveGrib();
    return active != -1 && IsTeamAIControlled(AIGribTeam(active));
}

float GribEyeLevelOffset()
{
    return ZNDataFiniteFloatOr("Grib.EyeLevelOffset", 0.0f);
}

bool WeaponsDontEndTurn()
{
    // Only the exact value 1 switches this on; other non-zero values read as off.
    return ZNDataIntOr("AI.WeaponsDontEndTurn", 0) == 1;
}

float TurnTimeLeft()
{
    // Zero counts as not set, so each zero falls through to the next source. A remaining time of
    // 45500 gives 45.5 seconds; zero in both values gives 60.
    int32_t ms = ZNDataIntOr("TurnTimeRemaining", 0);
    if (ms == 0)
        ms = ZNDataIntOr("TurnTime", 0);
    if (ms == 0)
        ms = 60000;
    return float(ms) * 0.001f;
}

std::string AIFormatVector(const XVector3& v, int decimals)
{
    char text[128];
    // Each "%.*f" takes the decimals count and then a double, so one decimal gives
    // "(1.0,2.0,3.0)". Text too long for the buffer is cut but still terminated.
    std::snprintf(text, sizeof(text), "(%.*f,%.*f,%.*f)", decimals, double(v.x), decimals, double(v.y), decimals,
                  double(v.z));
    return text;
}
