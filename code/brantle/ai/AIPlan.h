#pragma once
// CAIPlan: one candidate course of action that the think machine weighs. The machine refines it
// (improve it or spawn new plans), scores it, tests the best for feasibility and turns the chosen
// one into queued actions. Plans are created by the seed, by other plans' Refine or IsPossible,
// or as clones, and are destroyed only by the machine. The seed spawns the first generation
// through the plan factories that the movement and attack plans install.
#include "code/brantle/ai/AITargetList.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

// What the plan memory needs of an attack plan.
struct AIAttackFacts
{
    int32_t weapon = 66;
    int32_t targetIndex = -1;
    XVector3 targetPoint = {0, 0, 0};
    bool isBestMiss = false;
};

class CAIPlan
{
public:
    // The score of a plan not yet scored.
    static constexpr float kUnscored = -1e20f;

    CAIPlan() = default;
    CAIPlan(const CAIPlan&) = default;
    CAIPlan& operator=(const CAIPlan&) = default;

    virtual bool IsAttackPlan() const { return false; }
    virtual ~CAIPlan() = default;
    virtual bool Refine() = 0;
    virtual void Evaluate() = 0;
    virtual bool IsPossible() { return false; }
    virtual void QueueActions() {}
    virtual void Describe(std::string* text) const { *text = GetClassName(); }
    virtual CAIPlan* Clone() const { return nullptr; }
    virtual const char* GetClassName() const = 0;
    // The attack family answers its weapon and target here (false: no attack plan).
    virtual bool GetAttackFacts(AIAttackFacts* /*facts*/) const { return false; }

    std::string Describe() const
    {
        std::string text;
        Describe(&text);
        return text;
    }

    float score = kUnscored;
    bool refinable = true;
};

class CAIPlanSeed : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override {}
    const char* GetClassName() const override { return "CAIPlanSeed"; }
};

class CAIPlanSkipTurn : public CAIPlan
{
public:
    bool Refine() override { return false; }
    void Evaluate() override {}
    bool IsPossible() override;
    void QueueActions() override;
    const char* GetClassName() const override { return "CAIPlanSkipTurn"; }
};

// The first generation's makers, installed by the plan families that exist (null: none of that
// kind). The attack maker takes a target-list index.
struct AIPlanFactories
{
    CAIPlan* (*makeMove)() = nullptr;
    CAIPlan* (*makeDefense)() = nullptr;
    CAIPlan* (*makeAttack)(int32_t target) = nullptr;
    CAIPlan* (*makeAttackWithMoveAndRetreat)() = nullptr;
    // The target list: its length and an entry's value.
    int32_t (*targetCount)() = AITargetCount;
    float (*targetValue)(int32_t target) = AITargetValue;
    // An entry's Grib slot (-1 when the target is no Grib), position and energy; false for an
    // index that names no entry.
    bool (*targetEntry)(int32_t target, int32_t* grib, XVector3* position, int32_t* energy) = AITargetEntryFacts;
};
AIPlanFactories& AIGetPlanFactories();
