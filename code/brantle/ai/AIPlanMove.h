#pragma once
// The movement and collection plans: walk somewhere and think again from there, to pick up a
// crate (or an imaginary crate the level names), to get closer to a target, or a small random
// move. Spawner plans produce the actionable plans during refine passes and disappear; an
// actionable plan is scored from the parameters, proves itself by finding a path and, chosen,
// queues a pause, the walk and a rethink. Main thread only; plans live within one think.
#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/ai/AIPlan.h"

#include <memory>

class CAIPlanDefense : public CAIPlan
{
public:
    bool Refine() override { return true; }
    void Evaluate() override {}
    const char* GetClassName() const override { return "CAIPlanDefense"; }
};

class CAIPlanMove : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override {}
    const char* GetClassName() const override { return "CAIPlanMove"; }
};

class CAIPlanCollectSomething : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override;
    const char* GetClassName() const override { return "CAIPlanCollectSomething"; }
};

class CAIPlanDoRandomSmallMove : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override {}
    const char* GetClassName() const override { return "CAIPlanDoRandomSmallMove"; }
};

class CAIPlanMoveCloserToSomething : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override {}
    const char* GetClassName() const override { return "CAIPlanMoveCloserToSomething"; }
};

class CAIPlanMoveActionable : public CAIPlan
{
public:
    CAIPlanMoveActionable(const XVector3& destination, int32_t maxIterations, bool limitDistance)
        : maxIterations(maxIterations), destination(destination), limitDistance(limitDistance)
    {
    }
    bool Refine() override { return false; }
    void Evaluate() override;
    bool IsPossible() override;
    void QueueActions() override;
    using CAIPlan::Describe;
    void Describe(std::string* text) const override;
    const char* GetClassName() const override { return "CAIPlanMoveActionable"; }
    virtual bool IsCollectCrate() const { return false; }

    int32_t maxIterations;
    XVector3 destination;
    std::shared_ptr<AIPathAction> path;
    bool limitDistance;
    bool complex = false;
};

// Crate types as the rules number them.
enum AICrateType : int32_t
{
    kAICrateWeapon = 0,
    kAICrateHealth = 1,
    kAICrateUtility = 2,
    kAICrateTarget = 3,
    kAICrateMystery = 4,
    kAICrateCustom = 5,
};

class CAIPlanCollectCrate : public CAIPlanMoveActionable
{
public:
    // crateType -1: an imaginary crate (a detail object), scored by its weight.
    CAIPlanCollectCrate(const XVector3& position, int32_t crateType, float weight)
        : CAIPlanMoveActionable(position, -1, true), crateType(crateType), weight(weight)
    {
    }
    void Evaluate() override;
    bool IsPossible() override;
    using CAIPlan::Describe;
    void Describe(std::string* text) const override;
    CAIPlan* Clone() const override { return new CAIPlanCollectCrate(*this); }
    const char* GetClassName() const override { return "CAIPlanCollectCrate"; }
    bool IsCollectCrate() const override { return true; }

    int32_t crateType;
    float weight;
};

class CAIPlanDoRandomSmallMoveActionable : public CAIPlanMoveActionable
{
public:
    explicit CAIPlanDoRandomSmallMoveActionable(const XVector3& point) : CAIPlanMoveActionable(point, 100, false) {}
    const char* GetClassName() const override { return "CAIPlanDoRandomSmallMoveActionable"; }
};

class CAIPlanMoveCloserToTarget : public CAIPlanMoveActionable
{
public:
    CAIPlanMoveCloserToTarget(const XVector3& position, int32_t target)
        : CAIPlanMoveActionable(position, 500, false), target(target)
    {
    }
    void Evaluate() override;
    bool IsPossible() override;
    using CAIPlan::Describe;
    void Describe(std::string* text) const override;
    const char* GetClassName() const override { return "CAIPlanMoveCloserToTarget"; }

    int32_t target;
};

// The first generation's makers (the seed's factories).
CAIPlan* AIMakeMovePlan();
CAIPlan* AIMakeDefensePlan();
// Installs the movement and attack plans as the seed's first generation, unless one is installed.
void AIInstallPlanFactories();
