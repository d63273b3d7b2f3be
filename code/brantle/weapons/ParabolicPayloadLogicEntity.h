#pragma once
// ParabolicPayloadLogicEntity: the payload that predicts its path (grenades, bananas, mines,
// bomblets, bomber bombs). Between two events it follows p(t) = P + V t + A t^2 / 2 from a time
// origin; it plans the first thing that will happen on that arc (the fuse, terminal speed, the
// water, the disarm and removal planes, the land), schedules that one event to itself through the
// relay, and otherwise only sweeps its sphere against objects each tick. An event, an impact, an
// impulse, a change of the land or the rope re-bases the arc and plans again; at most one event
// is pending at any time.
//
// Events due at the origin are delivered at once, inside the call that planned them, so planning
// can recurse: nothing touches the arc after scheduling. Main thread only; logic random only.
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadEventPlanner.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

// The event a payload plans for itself, under the event's own name ("Payload.Expire", ...).
class PayloadEventMessage : public TaskMessage
{
public:
    PayloadEventMessage(uint16_t id, TaskId owner, uint32_t time, const XVector3& position, const XVector3& velocity,
                        const XVector3& normal)
        : TaskMessage(id), m_Owner(owner), m_Time(time), m_Position(position), m_Velocity(velocity), m_Normal(normal)
    {
    }

    TaskId m_Owner;
    uint32_t m_Time;
    XVector3 m_Position;
    XVector3 m_Velocity;
    XVector3 m_Normal;
};

class ParabolicPayloadLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(ParabolicPayloadLogicEntity, PayloadLogicEntity, ZN_CLASS_GUID_PARABOLIC_PAYLOAD)
public:
    ~ParabolicPayloadLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    XVector3 GetPosition(uint32_t time) const override;
    XVector3 GetVelocity(uint32_t time) const override;
    void DetachFromRope(const XVector3& velocity) override;
    // The track camera only when the planned event is worth following; the chase camera always.
    void StartCamera() override;

    virtual void BeginDetonation(const XVector3& position, const XVector3& velocity, const XVector3& normal);
    virtual void HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t time, const XVector3& normal);

    // Plans and schedules the next event of the current arc.
    void FindFirstEvent();
    void ScheduleEvent(PayloadEventKind kind, int32_t time, const XVector3& position, const XVector3& velocity,
                       const XVector3& normal);
    void ComeToRest();
    void ApplyImpulse(const XVector3& impulse);
    bool SettleOnLand();
    void OnLandChanged();
    void OnEvent(const PayloadEventMessage& event);

    bool IsMoving() const;
    uint32_t GetInitialTime() const { return m_tInitialTime; }
    PayloadEventKind GetPendingEvent() const { return m_PendingKind; }
    uint32_t GetPendingEventTime() const { return m_PendingTime; }
    int32_t GetPredictedEventTime() const { return m_PredictedEventTime; }
    const XVector3& GetRestNormal() const { return m_vRestNormal; }

    // The land the planning sweeps (the landscape's own queries unless a test gives another).
    static void SetLandProbe(PayloadLandProbe* probe);
    static PayloadLandProbe& GetLandProbe();

private:
    void InitialiseParabola();
    void CancelPendingEvent();
    void ReleaseInterests();
    void Rebase(uint32_t time);
    PayloadArc Arc() const;

    MessageInterestHolder m_Interests[12];
    uint32_t m_RestVoxel = 0;
    int32_t m_RestFrame = 0xffff;
    XVector3 m_vRestNormal{0.0f, 1.0f, 0.0f};
    uint32_t m_tInitialTime = 0;
    int32_t m_ScheduledEvent = 0;
    int32_t m_PredictedEventTime = -1;
    float m_fQuakeMaximum = 0.0f;
    float m_fQuakeMinimum = 0.0f;
    bool m_bQuakeRead = false;
    uint8_t m_ActingFlags = 0;
    PayloadEventKind m_PendingKind = PayloadEventKind::None;
    uint32_t m_PendingTime = 0;
    // The pending event's state, kept only while no relay carries it.
    XVector3 m_PendingPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_PendingVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_PendingNormal{0.0f, 0.0f, 0.0f};
};
