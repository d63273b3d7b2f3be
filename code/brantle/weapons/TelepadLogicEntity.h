#pragma once
// TelepadLogicEntity: a world object that moves a Grib to another telepad of its group. The rules
// create pads (by class GUID, Setup before adding the task); a pad is dropped to the ground or
// placed at random on dry, flat enough land away from the other pads. A Grib that walks onto a
// ready pad loses any utility that holds it, vanishes, is drawn to the pad's centre and appears
// above a randomly chosen pad of the same group (its own when it is the group's only pad), where
// it gets its physics back; both pads then rest until the turn ends. A pad explodes 100 ms after
// an explosion reaches it, at once when pushed, and when the water rises above it.
// Main thread only; deterministic maths and the logic random generator only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The Grib slot of a task: the Grib manager's answer, else the slot of a Grib logic entity; -1 for
// a task that is no Grib.
int32_t WeaponGribSlotOfTask(TaskId task);

class TelepadLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(TelepadLogicEntity, LogicEntity, "{B5E0C2A4-6F19-4D83-A27E-91C4D0F6E3B8}")
public:
    enum State : int32_t
    {
        kReady = 0,
        kVanishing = 1,
        kResting = 2,
        kChosen = 3,
        kAppearing = 4,
        kDead = 5,
    };
    static constexpr int32_t kOverrideOn = 64;
    static constexpr int32_t kOverrideOff = -65;

    ~TelepadLogicEntity() override;
    // Before the task is added: where, the group, and whether to drop it to the ground (else a
    // random place on the land is searched).
    void Setup(const XVector3& position, int32_t groupKey, bool ground);

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    int32_t GetState() const { return m_State; }
    const XVector3& GetPosition() const { return m_Position; }
    int32_t GetGroupKey() const { return m_GroupKey; }
    bool HasExploded() const { return m_bExploded; }
    TelepadLogicEntity* GetDestination() const { return m_Destination; }
    // The live pads in creation order (the rules' telepad list).
    static uint32_t GetPadCount();
    static TelepadLogicEntity* GetPad(uint32_t index);

private:
    void Initialise();
    void CleanUp();
    bool RandomPlacement();
    // The ground below the point within the steps of the given fall per step; false when none.
    bool Ground(const XVector3& from, float fall, uint32_t steps, XVector3* ground) const;
    void ChooseDestination();
    void PrepareGrib();
    float ArrivalHeight() const;
    void Explode();
    void Rest();
    void Remove();
    float Water() const;

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    int32_t m_GroupKey = 0;
    bool m_bGround = true;
    bool m_bExplosionPending = false;
    bool m_bExploded = false;
    bool m_bAppeared = false;
    int32_t m_State = kReady;
    uint32_t m_PhaseTime = 0;
    uint32_t m_ExplosionTime = 0;
    TaskId m_Grib = kNoTask;
    TelepadLogicEntity* m_Destination = nullptr;
    CollisionObjectHandle m_Sphere;
    MessageInterestHolder m_ExplosionInterest;
    MessageInterestHolder m_ImpulseInterest;
    MessageInterestHolder m_TurnEndedInterest;
};
