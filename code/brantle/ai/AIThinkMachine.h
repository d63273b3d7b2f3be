#pragma once
// The think machine: plans one computer move as a state machine of small steps, each charged with
// a cost in work units (never time), so a think is spread over the service's 20 ms updates and
// plays the same on every machine. It seeds a population of plans, refines and scores them in
// passes (the best 40 active, the rest retired), tests the best for feasibility until one is
// possible and lets it queue its actions. It also keeps the turn's weapon lock, the table of
// usable weapons and the Grib-select mode in which a team tries each of its Gribs. Main thread
// only; one process-wide state.
#include "code/brantle/ai/AIAction.h"
#include "code/brantle/ai/AIPlan.h"
#include "code/brantle/ai/AIPlanMemory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum AIThinkStateKind : int32_t
{
    kAIThinkInitialiseSystem = 0,
    kAIThinkClearSystemAtStart = 1,
    kAIThinkPopulateWorld = 2,
    kAIThinkStartRefinePass = 3,
    kAIThinkRefinePass = 4,
    kAIThinkScorePass = 5,
    kAIThinkCheckPossible = 6,
    kAIThinkDone = 7,
};

// The refine disposition a plan's Refine may set.
enum AIRefineDisposition : int32_t
{
    kAIRefineKeep = 0,
    kAIRefineDestroy = 1,
    kAIRefineDefault = 2,
};

using AIPlanList = std::vector<std::unique_ptr<CAIPlan>>;

struct AIThinkState
{
    // The work one update may do; the debt is held at twice this.
    static constexpr float kDefaultAllowance = 100.0f;
    static constexpr int32_t kActivePlanLimit = 40;
    static constexpr int32_t kUnretireCount = 30;
    static constexpr int32_t kWeaponIdCount = 65;
    // A think is held to a few seconds of game time, so the computer never keeps the players
    // waiting: a Grib-select think tries no further Grib after kSelectFrames updates, and a think
    // still going after kDeadlineFrames ends with what it has (the Grib-select winner's plan, or
    // the turn skipped).
    static constexpr int32_t kSelectFrames = 100;
    static constexpr int32_t kDeadlineFrames = 200;

    int32_t thinkState = kAIThinkInitialiseSystem;
    int32_t populateStep = 0;
    float costDebt = 0.0f;
    float allowance = kDefaultAllowance;
    int32_t thinkFrames = 0;
    bool newPlansFlag = false;
    bool unscoredFlag = false;
    AIPlanList activePlans, nextPlans, retiredPlans;
    std::vector<std::unique_ptr<AIAction>> actionList;
    std::vector<int32_t> weaponsAvailable;
    std::unique_ptr<CAIPlanMemory> memory;
    int32_t lockGrib = -1;
    int32_t lockWeapon = 66;
    int32_t shotsLeft = 0;
    bool hasMoved = false;
    bool weaponUsed = false;
    bool cannotMove = false;
    bool gribSelectMode = false;
    bool chooseGribGame = false;
    int32_t lastThinkingGrib = -1;
    std::array<bool, 16> gribCandidate = {};
    std::array<std::unique_ptr<CAIPlan>, 16> gribBestPlan;
    // The Grib-select winner's possible plan, kept while the winner thinks again.
    std::unique_ptr<CAIPlan> selectedPlan;
    int32_t refineDisposition = kAIRefineDefault;
};

AIThinkState& AIGetThinkState();

void AIThinkFrame();
void AIThink();
void StartNewThink();
void NewTurnReset(int32_t grib);
void WeaponUsed();
bool CanUseWeapon(int32_t weapon);
void LockWeapon(int32_t weapon);
void ClearSystem();
void ClearSystemAtStart();
void ClearSystemAtEnd();
// Returns the whole think state to InitialiseSystem, destroying plans, actions and memory.
void AIResetThinkMachine();
void StartGribSelectMode();
// Adds work done by a step (path searches, move-node scoring, a plan's own refine).
void AIChargeCost(float cost);
void RefineSpawnNewPlan(CAIPlan* plan);
void BestMissSpawnNewPlan(CAIPlan* plan);
// How many of the weapon the thinking Grib may fire now (0 for an id out of range).
int32_t AIWeaponAvailable(int32_t weapon);
