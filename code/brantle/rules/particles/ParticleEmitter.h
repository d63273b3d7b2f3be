#pragma once
// ParticleEmitter: the part every emitter entity carries. It owns one pool of particles, knows
// the emitter record that describes it (ParticleEmitterContainer, by name), and decides where the
// emitter is, when it emits, how many particles a burst holds, how each new particle starts, when
// the emitter has run its course and what happens when a particle dies. The entity around it
// decides how the particles are drawn; it overrides the operations below and runs EmissionStep
// from its update. Counts come from data and are capped (ParticlePool), values that are not
// finite numbers stop the emitter at its start. Main thread only.
#include "code/brantle/rules/particles/Particle.h"
#include "code/brantle/rules/particles/ParticlePool.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <memory>

class XGraphicalInstanceCore;

class BaseTask;
class ParticleEmitterContainer;

enum ParticleEmitterState : int32_t
{
    kPES_Running = 0,
    kPES_Suspended = 1,
    kPES_Finishing = 2,
    kPES_Stopped = 3,
};

class ParticleEmitter
{
public:
    ParticleEmitter();
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // The particle start: reset, position, every attribute from the record.
    virtual void InitialiseParticle(Particle* particle, uint32_t t, bool countsForCollisions);
    // Brings the emitter's position up to date before a particle starts from it.
    virtual void UpdatePosition(Particle* particle, uint32_t t);
    virtual bool GetParticlePosition(uint32_t index, XVector3* out);
    virtual ZefResult GetLocatorMatrix(XMatrix3* rotation, XVector3* translation);
    virtual BaseTask* GetTask() = 0;

    // Set up by the creation code before the entity joins the task tree.
    void SetName(const char* name) { m_Name = name; }
    void SetPosition(const XVector3& position);
    void SetEffectId(int32_t id) { m_EffectId = id; }
    void AddFlags(uint32_t flags) { m_Flags |= flags; }
    void SetForwardOffset(float offset) { m_ForwardOffset = offset; }
    void SetFollow(TaskId task, int32_t particle);
    // Creation at a locator of an instance: false for an emitter that cannot sit on one (it
    // follows the owner task instead); the drawing emitters take the node and the flags.
    virtual bool AttachToLocator(XGraphicalInstanceCore* /*instance*/, const char* /*locator*/, uint32_t /*flags*/)
    {
        return false;
    }
    void SetMotion(const XVector3& position, const XVector3& velocity, const XVector3& acceleration);

    // The emitter's start at the time now (logic time); a failure leaves it stopped.
    ZefResult InitialiseEmitter(uint32_t now);
    // One update at t: bursts, particle updates, the emitter's own life. True once it is done
    // (its entity then removes itself).
    bool EmissionStep(uint32_t t);
    // Expiry of a particle that died in its update (camera shake, the expire effect).
    void ExpireParticle(Particle* particle, uint32_t t);

    bool AttachToLand();
    bool IsLandStillThere() const;

    // Wind changes ("Wind.Speed"): living particles rebased, a wind emitter moved on.
    void OnWindChanged(uint32_t now);

    ParticleEmitterState GetState() const { return m_State; }
    void SetState(ParticleEmitterState state) { m_State = state; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetEffectId() const { return m_EffectId; }
    uint32_t GetPoolSize() const { return m_PoolSize; }
    ParticlePool* GetPool() const { return m_Pool.get(); }
    const ParticleEmitterContainer* GetContainer() const { return m_Container.Get(); }
    const XString& GetName() const { return m_Name; }
    const XVector3& GetCurrentPosition() const { return m_Position; }
    const XVector3& GetBasePosition() const { return m_BasePosition; }
    uint32_t GetAge() const { return m_Age; }
    uint32_t GetSpawnedTotal() const { return m_SpawnedTotal; }
    uint32_t GetSpawnedThisUpdate() const { return m_SpawnedThisUpdate; }
    uint32_t GetLiveCount() const;
    bool UsesLogicRandom() const { return m_LogicRandom; }
    bool IsStarted() const { return m_StartPending == 0; }
    // A resume starts a new count with a full accumulator.
    void Resume();

protected:
    // Puts the emitter on the task it follows at t: a payload's position, or a living particle of
    // another emitter. False, and the emitter stopped, once that is gone.
    bool FollowTaskPosition(uint32_t t);

    // The entity's part of the emission step.
    // A particle has just started in the slot (sub-effects, mesh animations).
    virtual void OnParticleStarted(uint32_t, Particle*, uint32_t) {}
    // A living particle's update at t (drawing, ageing); false when it died.
    virtual bool UpdateParticle(uint32_t slot, Particle* particle, uint32_t t) = 0;
    // A dead slot that got no particle in this update.
    virtual void OnDeadSlot(uint32_t) {}
    // Before the pool walk of an update past the start delay; first: the first such update.
    virtual void BeforeWalk(uint32_t, bool) {}
    // Where an expiring particle is for its expire effect, and the flags that effect gets.
    virtual void ExpiryPosition(Particle* particle, uint32_t t, XVector3* out);
    virtual uint32_t ExpiryFlags() const { return 0; }
    // Draws of the emitter's own random numbers (the logic generator for a logic emitter).
    float DrawEmitter();
    void DrawBurstDeltas();

    ParticleEmitterState m_State = kPES_Running;
    uint32_t m_Flags = 0;
    uint32_t m_StartPending = 1;
    std::unique_ptr<ParticlePool> m_Pool;
    uint32_t m_LastUpdateTime = 0;
    int32_t m_SpawnAccumulator = 0;
    uint32_t m_Age = 0;
    uint32_t m_MotionTime = 0;
    uint32_t m_StartTime = 0;
    int32_t m_LifetimeDelta = 0;
    int32_t m_SpawnIntervalDelta = 0;
    float m_ForwardOffset = 0.0f;
    TaskId m_FollowedTask = kNoTask;
    XVector3 m_Velocity{};
    XVector3 m_Acceleration{};
    XVector3 m_BasePosition{};
    XVector3 m_Position{};
    XVector3 m_Wind{};
    int32_t m_SpawnCountDelta = 0;
    uint32_t m_SpawnedThisUpdate = 0;
    uint32_t m_SpawnedTotal = 0;
    int32_t m_EffectId = 0;
    int32_t m_CollisionCountdown = 0;
    uint32_t m_PoolSize = 0;
    int32_t m_FollowedParticle = 0;
    uint32_t m_AttachVoxel = 0;
    uint32_t m_AttachFrame = 0;
    // Held for the emitter's life: the record cannot go while it runs.
    ZefPtr<ParticleEmitterContainer> m_Container;
    ZefPtr<DataUpdateHook> m_WindHook;
    XString m_Name;
    int32_t m_RenderKind = 0;
    bool m_LogicRandom = false;
};

// The pool an emitter of this record needs: (particle life) / (burst interval) x (burst size) + 1,
// at most "EmitterMaxParticles", and never more than one pool may hold.
uint32_t ParticlePoolSizeFor(const ParticleEmitterContainer& data);
// Whether every number of the record that a particle's motion, size or colour uses is finite.
bool ParticleEmitterDataIsFinite(const ParticleEmitterContainer& data);
