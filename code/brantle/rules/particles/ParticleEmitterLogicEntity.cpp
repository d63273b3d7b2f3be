/*
 * Runs the particles that act on the match, as a task in 20 ms ticks. Initialise registers the
 * interests, starts the emitter part and makes one collision sphere, which the tested particles
 * borrow in turn. Update calls EmissionStep, which works through the overrides here; a started or
 * living particle in every m_ParticleCollisionFreq-th slot goes to TouchGribs, which sweeps the
 * sphere and passes the results on as messages and data values. The particles share m_ImmuneUntil,
 * so a Grib hit by one is spared by the others too. Leave ends the task once, and CleanUp drops
 * what it holds.
 */
#include "code/brantle/rules/particles/ParticleEmitterLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNParticleMeshNames.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(ParticleEmitterLogicEntity, LogicEntity)

namespace {

// Null until SetParticleDebugBallMaker installs one. Initialise tests it, so without a maker the
// ball holders stay empty and their users skip them.
ParticleDebugBallMaker gParticleDebugBallMaker = nullptr;

MessageNameHandle s_LogicEmitterCreated("LogicEntity.Created", MessageNameHandle::kStatic);
MessageNameHandle s_LogicEmitterPoison("Grib.Poison", MessageNameHandle::kStatic);
MessageNameHandle s_LogicEmitterAntidote("Grib.Antidote", MessageNameHandle::kStatic);
MessageNameHandle s_LogicEmitterLightside("Grib.ApplyLightside", MessageNameHandle::kStatic);
MessageNameHandle s_LogicEmitterImpulse("Damage.Impulse", MessageNameHandle::kStatic);

// The sphere's sweep: the reverse of the particle's next tick, per ms over 100 ms.
constexpr float kLogicEmitterSweepScale = 0.01f;
// Scale times time is 1, so the sweep covers the whole difference handed to it: 5 units become
// 0.05 per ms, and 5 units again over 100 ms. Change the two together.
constexpr uint32_t kLogicEmitterSweepTime = 100;

bool LogicEmitterGameOver()
{
    return IsWorldGameOver();
}

// The upper bound for the gentle particles in TouchGribs. A record of another class under this
// name gives 100 as well.
int32_t LogicEmitterSchemeHealth()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.SchemeData", &record)))
        return 100; // banks without a scheme: the stock start health
    const auto* scheme = dynamic_cast<const SchemeData*>(record);
    return scheme != nullptr ? scheme->m_GribHealth : 100;
}

} // namespace

ParticleEmitterLogicEntity::ParticleEmitterLogicEntity() = default;

// CleanUp lets go of the same two; this covers an entity that is destroyed without having received
// kMsgCleanUp.
ParticleEmitterLogicEntity::~ParticleEmitterLogicEntity()
{
    m_Collider.Release();
    m_Active.Reset();
}

// Start and clean-up are handled first and return. Any other message is matched against the
// registered interests and still goes on to LogicEntity. At the start the base runs first and its
// failure ends the start; at clean-up the emitter's own holds go before the base runs.
ZefResult ParticleEmitterLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        const TaskManager* tasks = ZefGetTaskManager();
        Initialise(tasks != nullptr ? tasks->GetCurrentTime() : 0);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        ZN_NET_LOG("ParticleEmitterLogicEntity::Cleanup");
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    // The plain delete only sets the state: the task stays until EmissionStep reports the end and
    // Update calls Leave. The immediate delete below calls Leave itself.
    if (ZNIsInterestMessage(message, m_Delete)) {
        if (IsOurs(message)) {
            ZN_NET_LOG("ParticleEmitterLogicEntity::HandleMessage msgDeleteEmitter");
            m_State = kPES_Stopped;
        }
    } else if (ZNIsInterestMessage(message, m_DeleteNow)) {
        if (IsOurs(message)) {
            ZN_NET_LOG("ParticleEmitterLogicEntity::HandleMessage msgDeleteEmitterImmediate");
            Leave(nullptr);
        }
    } else if (ZNIsInterestMessage(message, m_NewShape)) {
        ZN_NET_LOG("ParticleEmitterLogicEntity::HandleMessage msgNewLandShape");
        if (m_Container != nullptr && m_Container->m_EmitterIsAttachedToLand && IsStarted() && !IsLandStillThere())
            m_State = kPES_Stopped;
        // Particles stuck to the land check their own voxels, whether or not the emitter itself is
        // attached to the land.
        if (m_Pool && m_Container != nullptr &&
            int32_t(m_Container->m_ParticleLandCollideType) == kLC_StopMovingAndAttach)
            for (uint32_t i = 0; i < m_Pool->GetCount(); ++i)
                m_Pool->GetParticle(i)->CheckAttachedVoxel();
    } else if (ZNIsInterestMessage(message, m_TurnStarted)) {
        // Light and dark particles may touch each Grib again in a new turn. With an immune time of
        // 0 this is the only clearing after the start, since Update skips its own then; other
        // types with that time hit a Grib once in the emitter's life.
        if (m_Container != nullptr && (int32_t(m_Container->m_ParticleCollisionGribType) == kEffectLightside ||
                                       int32_t(m_Container->m_ParticleCollisionGribType) == kEffectDarkside))
            m_ImmuneUntil.fill(0);
    }
    return LogicEntity::HandleMessage(message);
}

bool ParticleEmitterLogicEntity::IsOurs(const TaskMessage* message) const
{
    // Id 0 is no wildcard for the logic emitters: only the effect's own id stops them.
    const auto* value = ZefMessageAs<IntMessage>(message);
    // After Leave a further delete matches nothing, so the task is not stopped a second time.
    return value != nullptr && !m_Removed && value->GetValue() == m_EffectId;
}

void ParticleEmitterLogicEntity::Initialise(uint32_t now)
{
    ZN_NET_LOG("ParticleEmitterLogicEntity::Initialize");
    (void)ZNRegisterInterest(this, "Land.NewShape", &m_NewShape); // unknown names are logged there
    (void)ZNRegisterInterest(this, "Particle.DelLogicalEmitter", &m_Delete);
    (void)ZNRegisterInterest(this, "Particle.DelLogicalEmitterImm", &m_DeleteNow);
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStarted);
    if (ZefFailed(InitialiseEmitter(now)) || !m_Pool || m_Container == nullptr) {
        // No pool (no record, bad numbers, no memory): nothing would ever end it, so it goes now,
        // before it could hold the turn.
        Leave(nullptr);
        return;
    }
    const ParticleEmitterContainer& d = *m_Container;
    if (d.m_EmitterSameDirectionAsGrib)
        m_Flags |= kPEF_InFrontOfGrib | kPEF_FromWeapon;
    // Meshes of its own, or the list every emitter without sprites or meshes of its own draws from.
    m_RenderKind = !d.m_SpriteSet.IsEmpty() ? 1 : (ZNParticleMeshNames(d) != nullptr ? 2 : 0);
    // Sized to the pool, one entry per slot. This and m_RenderKind are set before the broadcast
    // below, because the graphic entity made in answer to it reads both.
    m_TickPositions.assign(m_PoolSize, XVector3{});
    if (m_RenderKind != 0)
        (void)ZNBroadcastMessage<IntMessage>(s_LogicEmitterCreated, int32_t(GetTaskId())); // no registry: undrawn
    // The place is only a start value: TouchGribs moves and resizes the sphere for each particle
    // it tests. The owner set here lets TouchGribs recognise the emitter's own sphere among the
    // hits.
    m_Collider.CreateAt(XVector3{}, d.m_ParticleCollisonRadius, 0, kCollisionGrib);
    m_Collider.SetOwner(GetTaskId());
    if (d.m_ParticleCollisionShowDebug) {
        m_ShowDebug = true;
        // Slots past the pool never hold a particle: no ball for them.
        m_DebugBalls.resize(std::min<uint32_t>(d.m_EmitterMaxParticles, m_PoolSize));
        // Same step as the slot test for TouchGribs: with a frequency of 3 and 8 slots, balls go
        // to 0, 3 and 6. The frequency must not be 0 here or in the slot tests; the handler picks
        // this class only for records where it is not.
        for (uint32_t i = 0; gParticleDebugBallMaker != nullptr && i < m_DebugBalls.size();
             i += d.m_ParticleCollisionFreq)
            if (gParticleDebugBallMaker(&m_DebugBalls[i]) && m_DebugBalls[i])
                (void)m_DebugBalls[i]->SetVisible(false);
    }
    m_ImmuneUntil.fill(0);
    if (d.m_EmitterIsOfInterest)
        (void)ZNRegisterActiveObject("Particle Emitter", __FILE__, __LINE__, &m_Active); // no rules: no hold
}

// Balls are hidden before their holders are dropped, as an instance could outlive this reference.
// With the pool gone, a later Update returns before it touches a particle.
void ParticleEmitterLogicEntity::CleanUp()
{
    m_Collider.Release();
    m_Active.Reset();
    m_NewShape.Reset();
    m_Delete.Reset();
    m_DeleteNow.Reset();
    m_TurnStarted.Reset();
    for (ZefPtr<XGraphicalInstanceCore>& ball : m_DebugBalls)
        if (ball)
            (void)ball->SetVisible(false);
    m_DebugBalls.clear();
    m_Pool.reset();
    m_WindHook.Reset();
}

// May be called more than once: m_Removed lets RemoveTask run a single time, and Update and IsOurs
// test it too. The trace may be null.
void ParticleEmitterLogicEntity::Leave(const char* trace)
{
    if (trace != nullptr)
        ZN_NET_LOG(trace);
    m_State = kPES_Stopped;
    // Its hold on the turn ends with it, not with the task manager's later release.
    m_Active.Reset();
    if (!m_Removed) {
        m_Removed = true;
        (void)RemoveTask(); // without a task manager there is no task to remove
    }
}

// A following emitter takes its place from the followed task alone; FollowTaskPosition stops the
// emitter when that task is gone.
void ParticleEmitterLogicEntity::UpdatePosition(Particle* particle, uint32_t t)
{
    if ((m_Flags & kPEF_FollowTask) == 0) {
        ParticleEmitter::UpdatePosition(particle, t);
        return;
    }
    FollowTaskPosition(t);
}

bool ParticleEmitterLogicEntity::GetParticlePosition(uint32_t index, XVector3* out)
{
    return ParticleEmitter::GetParticlePosition(index, out);
}

// The interval is 20 ms on every path, so an emitter held back by the end of the game or a missing
// pool still keeps its tick.
int32_t ParticleEmitterLogicEntity::Update(uint32_t timeMs)
{
    if (m_Removed || LogicEmitterGameOver() || !m_Pool || m_Container == nullptr)
        return kTickMs;
    const bool done = EmissionStep(timeMs);
    // Runs after the step, and only for times already past. A hit at 1000 with an immune time of
    // 500 gives 1500; the update at 1520 still spares the Grib, then clears the entry, and 1540
    // can hit again.
    if (m_Container->m_ParticleCollisionImmuneTime != 0)
        for (uint32_t& until : m_ImmuneUntil)
            if (until != 0 && until < timeMs)
                until = 0;
    if (done)
        Leave("ParticleEmitterLogicEntity::Update timeout");
    return kTickMs;
}

// The slot is passed as the particle number, so the sub-effect follows this very particle.
void ParticleEmitterLogicEntity::OnParticleStarted(uint32_t slot, Particle* particle, uint32_t t)
{
    const ParticleEmitterContainer& d = *m_Container;
    if (!d.m_EmitterParticleFX.IsEmpty())
        (void)CreateParticleEffectOnParticle(GetTaskId(), int32_t(slot), d.m_EmitterParticleFX.c_str(), nullptr, 0, -1);
    if (slot < m_TickPositions.size())
        particle->GetPosition(t, &m_TickPositions[slot], d);
    // A particle can touch a Grib in the tick it starts. This method has no result to report a
    // death with, so it calls the expiry itself.
    if (slot % d.m_ParticleCollisionFreq == 0 && !TouchGribs(slot, particle, t)) {
        particle->SetAlive(false);
        ExpireParticle(particle, t);
    }
}

void ParticleEmitterLogicEntity::OnDeadSlot(uint32_t slot)
{
    HideDebugBall(slot);
}

void ParticleEmitterLogicEntity::HideDebugBall(uint32_t slot)
{
    if (m_ShowDebug && slot < m_DebugBalls.size() && m_DebugBalls[slot])
        (void)m_DebugBalls[slot]->SetVisible(false);
}

// False tells the emission step that the particle died and should expire; true after
// SetAlive(false) ends it without expiry. The order is age, position, water, then touch, so a
// particle ended by the water no longer hits anyone.
bool ParticleEmitterLogicEntity::UpdateParticle(uint32_t slot, Particle* particle, uint32_t t)
{
    const ParticleEmitterContainer& d = *m_Container;
    if (!particle->Age(t, d))
        return false;
    XVector3 at{};
    particle->GetPosition(t, &at, d);
    if (d.m_ParticleAttractorIsActive)
        particle->Attract(t, m_Position, d, ParticleEmitterRandom(), &at);
    // The lower edge decides: a centre at 10 with a height of 4 has its bottom at 8, which is wet
    // at a water level of 9. Without a water level the whole test is left out.
    const float bottom = at.y - particle->GetSize(t, false).y * 0.5f;
    float water = 0.0f;
    if (ZefSucceeded(ZNGetDataFloat("Water.Level", &water))) {
        // Leaving the water (or entering it) ends a particle without its expiry.
        const bool wet = water > bottom;
        if (d.m_ParticleIsUnderWaterEffect ? !wet : (wet && !d.m_ParticleCanEnterWater)) {
            particle->SetAlive(false);
            HideDebugBall(slot);
            return true;
        }
    }
    if (slot < m_TickPositions.size())
        m_TickPositions[slot] = at;
    if (slot % d.m_ParticleCollisionFreq == 0 && !TouchGribs(slot, particle, t)) {
        particle->SetAlive(false);
        return false;
    }
    return true;
}

// Applies the attractor as UpdateParticle does, so that the expire effect appears where the
// particle was pulled to and not on its free path.
void ParticleEmitterLogicEntity::ExpiryPosition(Particle* particle, uint32_t t, XVector3* out)
{
    particle->GetPosition(t, out, *m_Container);
    if (m_Container->m_ParticleAttractorIsActive)
        particle->Attract(t, m_Position, *m_Container, ParticleEmitterRandom(), out);
}

bool ParticleEmitterLogicEntity::TouchGribs(uint32_t slot, Particle* particle, uint32_t t)
{
    const ParticleEmitterContainer& d = *m_Container;
    // A faded gas does not hurt.
    if (d.m_ParticleCollisionMinAlpha > 0.0f && particle->GetAlpha(t, d) < d.m_ParticleCollisionMinAlpha) {
        // True means that the particle lives on, merely untested in this tick. A threshold of 0
        // turns the fading test off.
        HideDebugBall(slot);
        return true;
    }
    XVector3 now{};
    XVector3 next{};
    particle->GetPosition(t, &now, d);
    particle->GetPosition(t + kTickMs, &next, d);
    const XVector3 p = now + d.m_ParticleCollisonRadiusOffset;
    float radius = d.m_ParticleCollisonRadius;
    // The sphere grows with age: radius 5 and velocity 0.01 give 10 after 500 ms. A negative
    // velocity shrinks it.
    if (d.m_ParticleCollisonRadiusVelocity != 0.0f)
        radius += d.m_ParticleCollisonRadiusVelocity * float(int32_t(t - particle->m_Birth));
    m_Collider.SetPositionAndRadius(p, radius);
    const int32_t type = int32_t(d.m_ParticleCollisionGribType);
    const bool gentle = type == kEffectLightside || type == kEffectDarkside;
    bool lives = true;
    m_Collider.BeginSweepQuery((p - next) * kLogicEmitterSweepScale, kLogicEmitterSweepTime);
    // Bounded by the collision table: a query reports each sphere once.
    for (uint16_t hit = CollisionObjectHandle::NextQueryResult(); hit != kNoCollisionObject;
         hit = CollisionObjectHandle::NextQueryResult()) {
        // The emitter's own sphere and spheres whose task has gone are passed over.
        const TaskId owner = CollisionManagerService::GetObject(hit).Owner;
        TaskManager* tasks = ZefGetTaskManager();
        if (owner == GetTaskId() || tasks == nullptr || tasks->GetTask(owner) == nullptr)
            continue;
        const int32_t g = ZNGetGribSlotOfTask(owner);
        GribDataContainer* grib = g >= 0 && g < int32_t(kGribSlots) ? ZNGetGribData(g) : nullptr;
        // The null test comes first for a reason: a slot outside 0 to 15 leaves grib null, so it
        // never reaches the array index.
        if (grib == nullptr || m_ImmuneUntil[size_t(g)] != 0)
            continue;
        // 0 means "can be hit": a touch at time 0 must still count.
        const uint32_t until = t + d.m_ParticleCollisionImmuneTime;
        // Set before the effects go out, and for the whole emitter: the next particle tested in
        // this tick already finds the Grib immune.
        m_ImmuneUntil[size_t(g)] = until != 0 ? until : 1;
        XVector3 direction = grib->GetPosition() - p;
        const float length = direction.Length();
        // A Grib exactly at the sphere's centre gives no direction, only the upward part. That
        // part is added after the scaling: (3, 0, 4) becomes (0.6, 0, 0.8), and with a Y magnitude
        // of 0.5 the push is (0.6, 0.5, 0.8), longer than 1.
        direction = length > 0.0f ? direction * (1.0f / length) : XVector3{};
        direction.y += d.m_ParticleCollisionGribImpulseYMagnitude;
        // The message names only the Grib, so the strength has to be in the data value before the
        // broadcast.
        if (d.m_ParticleCollisionGribPoisonMagnitude > 0) {
            (void)ZNSetDataInt("Grib.Poison.Default", int32_t(d.m_ParticleCollisionGribPoisonMagnitude));
            (void)ZNBroadcastMessage<IntMessage>(s_LogicEmitterPoison, g);
        }
        int32_t damage = d.m_ParticleCollisionGribDamageMagnitude;
        uint8_t flag = 0;
        if (gentle) {
            // These particles never kill, and leave a Grib above the start health as it is.
            const int32_t left = int32_t(grib->GetEnergy()) - grib->GetDamagePending() - damage;
            // With a start health of 100, energy 30 and damage 40 leave -10, so the damage is
            // dropped; energy 150 and damage 10 leave 140, dropped too. Damage already pending
            // counts as taken. The impulse is still sent.
            if (left < 1 || left > LogicEmitterSchemeHealth())
                damage = 0;
            flag = 1;
        }
        const int16_t impulse = s_LogicEmitterImpulse.GetId(true);
        if (impulse != -1) {
            DamageImpulseMessage blow(uint16_t(impulse), damage, direction, d.m_ParticleCollisionGribImpulseMagnitude,
                                      p, flag, false, 0, 0);
            (void)ZefSendTaskMessage(&blow, owner, false);
        }
        // An expiring particle stops at the first Grib it hits; the others in the sweep stay
        // untouched. The remaining types go on through all hits.
        if (type == kEffectExpire) {
            lives = false;
        } else if (type == kEffectLightside) {
            (void)ZNBroadcastMessage<IntMessage>(s_LogicEmitterAntidote, g);
            (void)ZNBroadcastMessage<IntMessage>(s_LogicEmitterLightside, g);
        } else if (type == kEffectDarkside) {
            // Added once for each Grib hit: from level 10 with a rise of 5, two Gribs bring the
            // water to 20. Values that are not finite count as 0 here.
            const float rise = ZNDataFiniteFloatOr("Water.RiseAmount", 0.0f);
            (void)ZNSetDataFloat("Water.Level", ZNDataFiniteFloatOr("Water.Level", 0.0f) + rise);
        }
        if (!lives)
            break;
    }
    // The loop is left by break and not by return, so that the query is closed on this path too.
    CollisionObjectHandle::EndQuery();
    if (m_ShowDebug && slot < m_DebugBalls.size() && m_DebugBalls[slot]) {
        XGraphicalInstanceCore* ball = m_DebugBalls[slot].Get();
        (void)ball->SetPosition(p.x, p.y, p.z, false);
        (void)ball->SetScale(radius, radius, radius, false);
        (void)ball->SetVisible(true);
    }
    return lives;
}

void SetParticleDebugBallMaker(ParticleDebugBallMaker maker)
{
    gParticleDebugBallMaker = maker;
}
