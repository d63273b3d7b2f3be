/*
 * Runs a computer player's think as a state machine of small steps, so that the search for a plan
 * can spread over many frames. AIThinkFrame calls AIThink while the cost charged by the steps
 * stays under the allowance. A think gathers the world, starts from one seed plan and alternates
 * refine and score passes until a refine pass brings nothing new; then plans are checked from the
 * best down, and the first possible one queues its actions. In Grib-select mode this run repeats
 * for the candidate Gribs, as far as time allows, before one is chosen. Each plan has one owner,
 * and moving plans between the lists drives the passes.
 */
#include "code/brantle/ai/AIThinkMachine.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIRandom.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/AITurnEntity.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

AIThinkState gAIThinkState;

// Charges of the steps.
constexpr float kAICostInitialise = 1.0f;
constexpr float kAICostClearAtStart = 1.0f;
// Charged for gathering the targets and again for each slice of move-node scoring, which makes
// these the steps that use up a frame fastest.
constexpr float kAICostGather = 200.0f;
constexpr float kAICostWeaponsTable = 20.0f;
// Charged per plan: once for each refine step, each fresh score and each possibility check.
constexpr float kAICostPlanStep = 5.0f;
constexpr float kAICostPassEnd = 10.0f;
// Below every real score, negative (so never possible) and not the unscored value.
constexpr float kAIUnusableScore = -1e19f;

void ThinkSortPlans(AIPlanList* list)
{
    // The order is ascending, so the best plan sits at the back, where it can be removed without
    // shifting the others. Of two equal scores, the one that stood later is taken first.
    std::stable_sort(
        list->begin(), list->end(),
        [](const std::unique_ptr<CAIPlan>& a, const std::unique_ptr<CAIPlan>& b) { return a->score < b->score; });
}

std::unique_ptr<CAIPlan> ThinkTakeLast(AIPlanList* list)
{
    // The list must not be empty. AIThink tests this for the refine and score passes, and the
    // other callers test it themselves.
    std::unique_ptr<CAIPlan> plan = std::move(list->back());
    list->pop_back();
    return plan;
}

void TraceThinkFrames()
{
    if (AIPlanLogEnabled())
        AIPlanLog("Thinking took " + std::to_string(gAIThinkState.thinkFrames) + " frames");
}

void PopulateWeaponsAvailibleArray()
{
    AIChargeCost(kAICostWeaponsTable);
    AIThinkState& s = gAIThinkState;
    // Starting from zeros means that a weapon skipped below reads as not available.
    s.weaponsAvailable.assign(AIThinkState::kWeaponIdCount, 0);
    const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    char name[48];
    std::snprintf(name, sizeof(name), "Inventory%d.WeaponDelays", int(thinking.thinkingTeam));
    XContainer* record = nullptr;
    const WeaponDelays* delays = nullptr;
    if (ZefSucceeded(ZNGetDataContainer(name, &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&WeaponDelays::sClass))
        delays = static_cast<const WeaponDelays*>(record);
    for (int32_t id = 0; id < AIThinkState::kWeaponIdCount; ++id) {
        // A weapon with a delay left keeps its 0. When the team has no delay record, no weapon is
        // held back.
        if (delays != nullptr && delays->GetDelay(uint32_t(id)) != 0)
            continue;
        s.weaponsAvailable[size_t(id)] = ZNGetAvailableWeaponCount(thinking.thinkingGrib, uint32_t(id));
    }
}

// The weapon's shots per turn from its property record (0 when it has none).
int32_t WeaponBullets(int32_t weapon)
{
    const char* name = ZnWeaponName(uint32_t(weapon));
    XContainer* record = nullptr;
    if (name == nullptr || ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass))
        return 0;
    const uint32_t bullets = static_cast<const GunWeaponPropertiesContainer*>(record)->m_NumberOfBullets;
    // The cap keeps the unsigned count within int32_t; 4000000000 would otherwise turn negative
    // and read as no shots left.
    return bullets > 1000000u ? 1000000 : int32_t(bullets);
}

void ClearWeaponLock()
{
    // These fields belong together: CanUseWeapon reads the weapon and the shots, while
    // NewTurnReset compares the Grib.
    gAIThinkState.lockGrib = -1;
    gAIThinkState.lockWeapon = kWeaponUndefined;
    gAIThinkState.shotsLeft = 0;
}

void EndOfThink();

void Unretire()
{
    // Called when the active plans have run out. It brings back the best retired ones for another
    // round, and with none left the think ends without a possible plan.
    AIThinkState& s = gAIThinkState;
    if (s.retiredPlans.empty()) {
        EndOfThink();
        return;
    }
    ThinkSortPlans(&s.retiredPlans);
    for (int32_t moved = 0; moved < AIThinkState::kUnretireCount && !s.retiredPlans.empty(); ++moved) {
        std::unique_ptr<CAIPlan> plan = ThinkTakeLast(&s.retiredPlans);
        // An unscored plan among them forces a score pass after the next refine pass, even if that
        // pass produces nothing.
        if (plan->score == CAIPlan::kUnscored)
            s.unscoredFlag = true;
        s.activePlans.push_back(std::move(plan));
    }
    s.thinkState = kAIThinkStartRefinePass;
}

void GribSelectStep(std::unique_ptr<CAIPlan> plan)
{
    // Files the result under the Grib that was thinking, then either sets up the next candidate or
    // picks the winner once none is left. The frame count is not reset between candidates, so the
    // time limit covers the whole selection.
    AIThinkState& s = gAIThinkState;
    const int32_t grib = AIGetThinkingGrib().thinkingGrib;
    if (AIIsGribSlot(grib)) {
        s.gribCandidate[size_t(grib)] = false;
        s.gribBestPlan[size_t(grib)] = std::move(plan);
    }
    // This drops the finished think but not the stored plans, and it sets the state to gathering
    // the world, so the next step starts afresh for whichever Grib is set below.
    ClearSystem();
    if (s.thinkFrames >= AIThinkState::kSelectFrames &&
        std::find(s.gribCandidate.begin(), s.gribCandidate.end(), true) != s.gribCandidate.end()) {
        AIPlanLog("Grib select out of time: no more gribs tried");
        s.gribCandidate.fill(false);
    }
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        if (!s.gribCandidate[size_t(slot)])
            continue;
        // A slot is tested again because it was marked when the selection started and may no
        // longer qualify.
        if (!IsCandidate(slot) || !IsOnThinkingTeam(slot)) {
            s.gribCandidate[size_t(slot)] = false;
            continue;
        }
        AIPlanLog("Grib select check best possible plan for next grib in team");
        SetThinkingGrib(slot);
        return;
    }
    int32_t winner = -1;
    // A plan has to beat this value strictly, so one that was never scored cannot win. Equal
    // scores go to the lowest slot.
    float best = CAIPlan::kUnscored;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const CAIPlan* stored = s.gribBestPlan[size_t(slot)].get();
        if (stored != nullptr && stored->score > best) {
            best = stored->score;
            winner = slot;
        }
    }
    if (winner != -1) {
        AIPlanLog("Grib select found best possible plan belongs to " + AIGribName(winner));
    } else {
        AIPlanLog("Grib select couldn't find any possible plans for any of the gribs in our team");
        winner = AIGetThinkingGrib().startingGrib;
    }
    // The winner still gets a full think of its own. Its plan is kept aside for ThinkOutOfTime,
    // and has to be moved out before the loop below empties the store.
    if (AIIsGribSlot(winner))
        s.selectedPlan = std::move(s.gribBestPlan[size_t(winner)]);
    for (std::unique_ptr<CAIPlan>& stored : s.gribBestPlan)
        stored.reset();
    QueueSendSomeInput();
    QueueGribSelect(winner);
    SetThinkingGrib(winner);
    // With the mode off, the winner's think queues its actions instead of returning here.
    s.gribSelectMode = false;
}

void EndOfThink()
{
    AIThinkState& s = gAIThinkState;
    if (s.gribSelectMode) {
        AIPlanLog("In Grib select mode, so don't skip turn yet.\n\n-----\n");
        // The skip-turn plan stands in as this Grib's result, so the selection can go on to the
        // next candidate.
        GribSelectStep(std::make_unique<CAIPlanSkipTurn>());
        return;
    }
    TraceThinkFrames();
    if (s.chooseGribGame && s.memory)
        s.memory->StoreSkippedTurn();
    // A locked weapon rules out the normal skip: the turn either waits, with no shots left, or
    // spends another shot.
    if (s.lockWeapon != kWeaponUndefined) {
        AIPlanLog("No good plan found so would like to skip turn, but am locked to weapon, so just fire weapon again");
        if (s.shotsLeft < 1) {
            AIPlanLog("No shots left with locked weapon.  Just wait for turn to end.");
            QueueDelay(3000);
        } else {
            QueueSendSomeInput();
            // A quarter turn in radians together with a velocity along +y aims the shot straight
            // up.
            QueueSetAimAngle(1.5707964f);
            QueueSetLaunchVelocity(XVector3{0.0f, 1.0f, 0.0f});
            QueueDelay(1000);
            QueueFireWeapon(1, 0);
        }
    } else {
        CAIPlanSkipTurn skip;
        AIPlanLog("Action CAIPlanSkipTurn");
        skip.QueueActions();
    }
    // The clearing comes last, as it frees the plans and marks the think as done.
    ClearSystemAtEnd();
}

// The think has had its time: a Grib-select think chooses among the Gribs it has tried; the
// winner's own think, out of time too, takes the plan the selection found possible for it; any
// other think ends as one that found no possible plan.
void ThinkOutOfTime()
{
    AIThinkState& s = gAIThinkState;
    AIPlanLog("Out of thinking time after " + std::to_string(s.thinkFrames) + " frames");
    if (s.gribSelectMode) {
        // With every candidate struck off, GribSelectStep goes directly to choosing the winner.
        s.gribCandidate.fill(false);
        GribSelectStep(std::make_unique<CAIPlanSkipTurn>());
        return;
    }
    // The move takes the plan out of the shared state, so the local pointer keeps it alive until
    // its actions are queued and the attack is remembered.
    if (std::unique_ptr<CAIPlan> plan = std::move(s.selectedPlan)) {
        TraceThinkFrames();
        if (AIPlanLogEnabled())
            AIPlanLog("Action " + plan->Describe());
        plan->QueueActions();
        if (plan->IsAttackPlan() && s.memory)
            s.memory->StorePlanAttackMemory(*plan);
        ClearSystemAtEnd();
        return;
    }
    EndOfThink();
}

void RefinePassStep()
{
    // Refines one plan from the back of the active list. Survivors and newly spawned plans gather
    // in nextPlans, so nothing is refined twice in the same pass.
    AIThinkState& s = gAIThinkState;
    AIChargeCost(kAICostPlanStep);
    std::unique_ptr<CAIPlan> plan = ThinkTakeLast(&s.activePlans);
    // Reset for every plan, so that a choice made during one Refine does not carry over to the
    // next.
    s.refineDisposition = kAIRefineDefault;
    bool keep = true;
    if (plan->refinable) {
        const bool produced = plan->Refine();
        if (produced)
            s.newPlansFlag = true;
        // By default a plan that produced others is replaced by them, and one that produced
        // nothing stays but is not refined again. Any other disposition except destroy keeps the
        // plan and leaves it refinable.
        if (s.refineDisposition == kAIRefineDestroy || (s.refineDisposition == kAIRefineDefault && produced))
            keep = false;
        else if (s.refineDisposition == kAIRefineDefault)
            plan->refinable = false;
    }
    if (keep)
        s.nextPlans.push_back(std::move(plan));
    if (!s.activePlans.empty())
        return;
    if (s.nextPlans.empty()) {
        Unretire();
        return;
    }
    std::swap(s.activePlans, s.nextPlans);
    // Checking has to wait until every plan has a score, so new or unscored plans go through a
    // score pass first.
    if (s.newPlansFlag || s.unscoredFlag) {
        s.thinkState = kAIThinkScorePass;
        return;
    }
    // Nothing new came out of this pass, so the search has settled. The sort puts the best plan at
    // the back for CheckPossibleStep.
    ThinkSortPlans(&s.activePlans);
    AIChargeCost(kAICostPassEnd);
    s.thinkState = kAIThinkCheckPossible;
}

void ScorePassStep()
{
    AIThinkState& s = gAIThinkState;
    std::unique_ptr<CAIPlan> plan = ThinkTakeLast(&s.activePlans);
    // Plans scored in an earlier pass go through unchanged, so the random factor is applied only
    // once to each.
    if (plan->score == CAIPlan::kUnscored) {
        // Evaluate starts from 0 instead of the unscored marker.
        plan->score = 0.0f;
        plan->Evaluate();
        if (plan->IsAttackPlan() && s.memory)
            s.memory->CheckPlanMemory(plan.get());
        if (s.chooseGribGame && s.memory)
            plan->score *= s.memory->SkippedTurnScale();
        plan->score = RandomiseScalar(plan->score, AIThinkingParams().m_WeightingPlanScoreRandomise);
        // A score that is no number (weights from data) would break the order of the lists: it
        // ranks below every real plan and is never tried.
        if (!std::isfinite(plan->score))
            plan->score = kAIUnusableScore;
        if (AIPlanLogEnabled())
            AIPlanLog(plan->Describe() + " scored " + std::to_string(plan->score));
        AIChargeCost(kAICostPlanStep);
    }
    s.nextPlans.push_back(std::move(plan));
    if (!s.activePlans.empty())
        return;
    s.unscoredFlag = false;
    ThinkSortPlans(&s.nextPlans);
    AIChargeCost(kAICostPassEnd);
    // The best 40 stay active in their order; the rest retire.
    const size_t keep = std::min(s.nextPlans.size(), size_t(AIThinkState::kActivePlanLimit));
    // With 55 plans and a limit of 40 the split is 15: the 15 lowest scores at the front retire
    // and the rest stay active.
    const size_t split = s.nextPlans.size() - keep;
    for (size_t i = 0; i < split; ++i)
        s.retiredPlans.push_back(std::move(s.nextPlans[i]));
    for (size_t i = split; i < s.nextPlans.size(); ++i)
        s.activePlans.push_back(std::move(s.nextPlans[i]));
    s.nextPlans.clear();
    if (!s.retiredPlans.empty()) {
        ThinkSortPlans(&s.retiredPlans);
        // A plan retired in an earlier pass may beat the weakest active one. Each round trades the
        // worst active plan for the best retired one, and both lists are sorted again because the
        // loop relies on their ends.
        while (!s.activePlans.empty() && s.activePlans.front()->score < s.retiredPlans.back()->score) {
            std::swap(s.activePlans.front(), s.retiredPlans.back());
            ThinkSortPlans(&s.activePlans);
            ThinkSortPlans(&s.retiredPlans);
        }
    }
    s.thinkState = kAIThinkStartRefinePass;
}

void CheckPossibleStep()
{
    AIThinkState& s = gAIThinkState;
    AIChargeCost(kAICostPlanStep);
    if (s.activePlans.empty()) {
        Unretire();
        return;
    }
    // The plan leaves the list before it is checked, since BestMissSpawnNewPlan adds to that same
    // list.
    std::unique_ptr<CAIPlan> plan = ThinkTakeLast(&s.activePlans);
    const std::string description = AIPlanLogEnabled() ? plan->Describe() : std::string();
    AIPlanLog("CheckPossible " + description + " (score " + std::to_string(plan->score) + ") ...");
    bool possible = false;
    // A negative score rules the plan out without calling IsPossible, and this also catches
    // kAIUnusableScore.
    if (plan->score < 0.0f)
        AIPlanLog("Considered impossible as forbidding any plan with a -ve score.");
    else
        possible = plan->IsPossible();
    AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    // The planned position goes back to the start after each check, whatever the result, so the
    // next plan does not begin from where this one would have moved.
    thinking.plannedPosition = thinking.startPosition;
    if (possible) {
        AIPlanLog(" is possible");
        TraceThinkFrames();
        if (s.gribSelectMode) {
            AIPlanLog("In Grib select mode, so don't action plan yet.\n\n-----\n");
            // The plan is handed over instead of carried out; GribSelectStep also clears the
            // system, so nothing else may be done here.
            GribSelectStep(std::move(plan));
            return;
        }
        AIPlanLog("Action " + description);
        plan->QueueActions();
        if (plan->IsAttackPlan() && s.memory)
            s.memory->StorePlanAttackMemory(*plan);
        plan.reset();
        ClearSystemAtEnd();
        return;
    }
    AIPlanLog(" is not possible");
    plan.reset();
    // Plans added by BestMissSpawnNewPlan have no score yet, so the whole active list goes back
    // through a score pass before checking continues.
    if (s.newPlansFlag)
        s.thinkState = kAIThinkScorePass;
    else if (s.activePlans.empty())
        Unretire();
}

} // namespace

AIThinkState& AIGetThinkState()
{
    return gAIThinkState;
}

void AIChargeCost(float cost)
{
    // The debt is only read between steps, so a charge never interrupts the step that makes it.
    gAIThinkState.costDebt += cost;
}

void RefineSpawnNewPlan(CAIPlan* plan)
{
    // Takes ownership of the plan. It does not set newPlansFlag: RefinePassStep does so when
    // Refine returns true, and without that the new plan would not be sent to scoring.
    if (plan != nullptr)
        gAIThinkState.nextPlans.emplace_back(plan);
}

void BestMissSpawnNewPlan(CAIPlan* plan)
{
    if (plan == nullptr)
        return;
    // Also takes ownership, but puts the plan straight into the active list and raises the flag
    // that sends CheckPossibleStep back to scoring.
    gAIThinkState.activePlans.emplace_back(plan);
    gAIThinkState.newPlansFlag = true;
}

int32_t AIWeaponAvailable(int32_t weapon)
{
    const std::vector<int32_t>& table = gAIThinkState.weaponsAvailable;
    // An id outside the table gives 0, as does every id before the table has been filled.
    return weapon >= 0 && size_t(weapon) < table.size() ? table[size_t(weapon)] : 0;
}

void AIThinkFrame()
{
    AIThinkState& s = gAIThinkState;
    s.costDebt -= s.allowance;
    if (s.costDebt > s.allowance)
        s.costDebt = 2.0f * s.allowance;
    s.thinkFrames += 1;
    // A step runs whole even if its charge goes past the allowance; the excess stays as debt for
    // the following frames.
    while (s.thinkState != kAIThinkDone && s.costDebt < s.allowance)
        AIThink();
}

void AIThink()
{
    AIThinkState& s = gAIThinkState;
    // The range test relies on the order of the state values. The states before gathering and the
    // finished state are not subject to the deadline.
    if (s.thinkFrames >= AIThinkState::kDeadlineFrames && s.thinkState >= kAIThinkPopulateWorld &&
        s.thinkState <= kAIThinkCheckPossible) {
        ThinkOutOfTime();
        return;
    }
    switch (s.thinkState) {
    case kAIThinkInitialiseSystem:
        AIPlanLog("InitialiseSystem");
        AIChargeCost(kAICostInitialise);
        if (!s.memory)
            s.memory = std::make_unique<CAIPlanMemory>();
        s.weaponsAvailable.assign(AIThinkState::kWeaponIdCount, 0);
        s.thinkState = kAIThinkClearSystemAtStart;
        break;
    case kAIThinkClearSystemAtStart:
        AIChargeCost(kAICostClearAtStart);
        // This also moves the state on to gathering the world, which is why no new state is set
        // here.
        ClearSystemAtStart();
        if (s.memory) {
            s.memory->CheckPlanResult();
            s.memory->RegressImproveAccuracyMemory();
            s.memory->RegressSkippedTurnMemory();
        }
        break;
    case kAIThinkPopulateWorld:
        // Gathering takes several steps: targets and weapons first, then the move-node grid.
        if (s.populateStep == 0) {
            const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
            if (!thinking.canWalk || s.cannotMove)
                AIPlanLog("Thinking grib cannot move.");
            AIChargeCost(kAICostGather);
            PopulateTargetList();
            PopulateWeaponsAvailibleArray();
            s.populateStep = 1;
        } else {
            // The move-node grid is scored a slice per step, only for a Grib that can move (one
            // that cannot keeps the last grid and never uses it).
            AIChargeCost(kAICostGather);
            const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
            // Until the last slice is done the state and populateStep stay as they are, so the
            // next step continues with the grid.
            if (thinking.canWalk && !s.cannotMove && !ScoreAllMoveNodesSlice())
                break;
            // The think starts with this single plan; the others grow out of it through
            // refinement.
            s.activePlans.push_back(std::make_unique<CAIPlanSeed>());
            s.thinkState = kAIThinkStartRefinePass;
            s.populateStep = 0;
        }
        break;
    case kAIThinkStartRefinePass:
        s.newPlansFlag = false;
        s.thinkState = kAIThinkRefinePass;
        break;
    case kAIThinkRefinePass:
        if (s.activePlans.empty())
            Unretire();
        else
            RefinePassStep();
        break;
    case kAIThinkScorePass:
        if (s.activePlans.empty())
            s.thinkState = kAIThinkStartRefinePass;
        else
            ScorePassStep();
        break;
    case kAIThinkCheckPossible:
        CheckPossibleStep();
        break;
    default:
        break;
    }
}

void ClearSystem()
{
    // Frees the working plans of the current think. The selected plan, the plans stored per Grib,
    // the memory, the weapon lock and the frame count all survive, which Grib selection depends
    // on.
    AIThinkState& s = gAIThinkState;
    s.activePlans.clear();
    s.nextPlans.clear();
    s.retiredPlans.clear();
    ClearTargetList();
    s.costDebt = 0.0f;
    s.newPlansFlag = false;
    s.unscoredFlag = false;
    s.populateStep = 0;
    s.thinkState = kAIThinkPopulateWorld;
}

void ClearSystemAtStart()
{
    ClearSystem();
    AIThinkState& s = gAIThinkState;
    // The queue points into the list: it must never keep an action that is freed.
    if (AITurnEntity* turn = AITurnEntity::Get())
        for (const std::unique_ptr<AIAction>& action : s.actionList)
            turn->ForgetAction(action.get());
    s.actionList.clear();
}

void ClearSystemAtEnd()
{
    // ClearSystem sets the state to gathering the world, so the done state has to be written after
    // it.
    ClearSystem();
    gAIThinkState.selectedPlan.reset();
    gAIThinkState.thinkState = kAIThinkDone;
}

void AIResetThinkMachine()
{
    AIThinkState& s = gAIThinkState;
    ClearSystemAtStart();
    s.memory.reset();
    s.weaponsAvailable.clear();
    for (std::unique_ptr<CAIPlan>& stored : s.gribBestPlan)
        stored.reset();
    s.selectedPlan.reset();
    s.shotsLeft = 0;
    s.hasMoved = false;
    s.weaponUsed = false;
    s.gribSelectMode = false;
    s.chooseGribGame = false;
    ClearWeaponLock();
    // Set last because the clearing above leaves another state behind. Starting here makes the
    // next think create the memory and the weapon table again.
    s.thinkState = kAIThinkInitialiseSystem;
}

void StartNewThink()
{
    AIThinkState& s = gAIThinkState;
    // The think has not begun its work yet, so restarting the frame count is enough.
    if (s.thinkState == kAIThinkInitialiseSystem || s.thinkState == kAIThinkClearSystemAtStart) {
        s.thinkFrames = 0;
        return;
    }
    if (s.thinkState == kAIThinkDone) {
        s.thinkState = kAIThinkClearSystemAtStart;
        s.thinkFrames = 0;
        return;
    }
    AIPlanLog("##### Unexpected 'start new think', clearing system");
    // Both clears are needed: the first drops the selected plan, and the second empties the action
    // list and takes the state from done back to gathering.
    ClearSystemAtEnd();
    ClearSystemAtStart();
    SetThinkingGrib(AIGetThinkingGrib().thinkingGrib);
    s.thinkFrames = 0;
}

void StartGribSelectMode()
{
    AIThinkState& s = gAIThinkState;
    s.gribSelectMode = true;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        // Marks the Gribs to try and drops plans left from an earlier selection, which could
        // otherwise win this one.
        s.gribCandidate[size_t(slot)] = IsCandidate(slot) && IsOnThinkingTeam(slot);
        s.gribBestPlan[size_t(slot)].reset();
    }
}

void NewTurnReset(int32_t grib)
{
    AIThinkState& s = gAIThinkState;
    // The lock is tested before the block below resets weaponUsed, as a lock held by this Grib is
    // kept only if its weapon was really fired.
    if (grib != s.lockGrib) {
        ClearWeaponLock();
    } else if (!s.weaponUsed) {
        AIPlanLog("     AI thinks it's locked to a weapon, but the weapon didn't get fired.  Clearing lock.");
        ClearWeaponLock();
    }
    // When the same Grib thinks again, what it has already done this turn still counts.
    if (grib != s.lastThinkingGrib) {
        s.hasMoved = false;
        s.cannotMove = false;
        s.weaponUsed = false;
    }
    const GribDataContainer* data = AIIsGribSlot(grib) ? ZNGetGribData(grib) : nullptr;
    // Either of these flags pins the Grib, so PopulateWorld skips the move-node grid for it.
    if (data != nullptr && (data->m_Flags & (0x20u | 0x400u)) != 0)
        s.cannotMove = true;
    AIGetPathGraph()->RefreshForGrib(grib);
    AIGetPathGraph()->RefreshForWaterLevel();
    s.gribSelectMode = false;
}

void WeaponUsed()
{
    AIThinkState& s = gAIThinkState;
    s.weaponUsed = true;
    AIPlanLog("     Has used a weapon");
    if (s.lockWeapon != kWeaponUndefined) {
        // Only a locked weapon has its shots counted; without a lock the count is left alone.
        s.shotsLeft -= 1;
        AIPlanLog("     Has shot a locked weapon, decreasing shots left count");
    }
}

bool CanUseWeapon(int32_t weapon)
{
    const AIThinkState& s = gAIThinkState;
    if (s.lockWeapon == kWeaponUndefined) {
        // Without a lock, one use rules out further weapons unless the game lets weapons be used
        // without ending the turn.
        if (s.weaponUsed && !WeaponsDontEndTurn())
            return false;
        // Any count other than zero passes, a negative one included.
        return AIWeaponAvailable(weapon) != 0;
    }
    // Under a lock the availability table is not asked; only the same weapon with shots left is
    // allowed.
    return weapon == s.lockWeapon && s.shotsLeft > 0;
}

void LockWeapon(int32_t weapon)
{
    AIThinkState& s = gAIThinkState;
    if (s.lockWeapon == kWeaponUndefined) {
        s.lockWeapon = weapon;
        s.lockGrib = AIGetThinkingGrib().thinkingGrib;
        // A weapon with 3 bullets starts at 3, and WeaponUsed takes it down to 2 after the first
        // shot.
        s.shotsLeft = WeaponBullets(weapon);
    } else if (WeaponsDontEndTurn() && s.shotsLeft == 0) {
        // An existing lock is refilled for the weapon already locked, and the argument is ignored.
        s.shotsLeft = WeaponBullets(s.lockWeapon);
    }
}
