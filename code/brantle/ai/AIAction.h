#pragma once
// AIAction: one step of a computer player's chosen plan (select a weapon, aim, fire, wait, walk a
// path, ...). The planner's queue operations create actions into the think machine's action
// list, which owns them, and append them to the turn entity's queue, which plays the front one:
// Start once, then Update every 20 ms until the action is done (by itself, or when the Grib
// reports its command complete). A failing action drops the whole queue and a new think starts.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

enum AIActionKind : int32_t
{
    kAIActionInvalid = 0,
    kAIActionSetWeapon = 1,
    kAIActionSetAimAngle = 2,
    kAIActionSetFireWeapon = 3,
    kAIActionSetWeaponFuse = 4,
    kAIActionSetMove = 5,
    kAIActionDelay = 6,
    kAIActionRethink = 7,
    kAIActionSetLaunchVelocity = 8,
    kAIActionBulletDelay = 9,
    kAIActionSetStrikeDirection = 10,
    kAIActionSetGribOrientation = 11,
    kAIActionSetStrikeTarget = 12,
    kAIActionStrikeOnTargetDelay = 13,
    kAIActionWeaponFiredDelay = 14,
    kAIActionSetCamera = 15,
    kAIActionStrafeTowards = 16,
    kAIActionDetonateWhenGoingAwayFrom = 17,
    kAIActionGribSelect = 18,
    kAIActionSendSomeInput = 19,
    kAIActionAnimation = 20,
    kAIActionSendFireWeaponDirect = 21,
    kAIActionMoveForwardTillInMeleeRange = 22,
    kAIActionWaitForSuperAirstrikeReady = 23,
    kAIActionKindCount = 24,
};

// The kind's name in traces ("SetWeapon", "SetMove " with its blank); "Invalid" out of range.
const char* AIActionKindName(int32_t kind);

class AIAction
{
public:
    explicit AIAction(int32_t kind) : m_Kind(kind) {}
    virtual ~AIAction() { m_Kind = kAIActionInvalid; }
    AIAction(const AIAction&) = delete;
    AIAction& operator=(const AIAction&) = delete;

    // The Grib finished this action's command.
    virtual void OnCommandCompleted() { m_Done = true; }
    // Every 20 ms while the action is the queue's front (task time in ms).
    virtual void Update(uint32_t /*timeMs*/) {}
    // Traces the failure and hands it to the turn entity, which starts a new think.
    virtual void OnFailed();
    // Once, when the action reaches the front; 0.
    virtual int32_t Start() { return 0; }
    // Whether the action stays queued when the turn ends (a super sheep's flight, a detonation
    // order, the super airstrike's drops); the path action answers for its first move.
    virtual bool OutlivesTurn() const { return false; }
    // The kind's name; the path action appends its special moves.
    virtual std::string Describe() const { return AIActionKindName(m_Kind); }

    int32_t GetKind() const { return m_Kind; }
    bool IsDone() const { return m_Done; }
    bool IsStarted() const { return m_Started; }
    void SetDone(bool done) { m_Done = done; }
    void SetStarted(bool started) { m_Started = started; }

private:
    bool m_Done = false;
    bool m_Started = false;
    int32_t m_Kind;
};

// The task manager's current time in ms (0 without one).
uint32_t AINow();
