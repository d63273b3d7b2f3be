/*
 * Runs a particle emitter from a named data record. InitialiseEmitter must succeed first: it
 * checks the record, sizes and creates the pool, and draws the emitter's random spreads.
 * EmissionStep then advances the clock, starts particles in dead slots, updates live ones and
 * reports when the emitter is done. Positions are worked out from m_BasePosition and m_MotionTime,
 * so code that moves the base in mid-flight must restart that clock. Record velocities are scaled
 * by 0.01 and accelerations by 0.0001 on the way in.
 */
#include "code/brantle/rules/particles/ParticleEmitter.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/rules/particles/ParticleColliderForm.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

constexpr float kParticlePi = 3.1415927f;
constexpr float kDegreesToRadians = kParticlePi / 180.0f;

MessageNameHandle s_EmitterShakeStart("Camera.ShakeStart", MessageNameHandle::kStatic);

bool EmitterFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Minus one in all six components is a marker and not an acceleration: such an emitter takes its
// acceleration from the wind. A single differing component makes it an ordinary record.
bool EmitterIsWindRecord(const ParticleEmitterContainer& data)
{
    const XVector3& a = data.m_EmitterAcceleration;
    const XVector3& r = data.m_EmitterAccelerationRandomise;
    return a.x == -1.0f && a.y == -1.0f && a.z == -1.0f && r.x == -1.0f && r.y == -1.0f && r.z == -1.0f;
}

XVector3 EmitterRotate(const XMatrix3& m, const XVector3& v)
{
    // Rows are the images of the axes.
    return XVector3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                    v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                    v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// value + (random integer mod (2 x randomise)) - randomise, for the 16-bit size timings.
uint16_t EmitterIntegerRule(uint16_t value, uint16_t randomise, bool logic)
{
    // Returning here also keeps the modulo below from dividing by zero.
    if (randomise == 0)
        return value;
    // With value 100 and randomise 20 the draw is 0 to 39, so the result runs from 80 to 119 and
    // the upper end is not reached.
    const uint32_t draw = ParticleDrawInt(logic, ParticleRandom()) % (2u * randomise);
    return uint16_t(uint32_t(value) + draw - randomise);
}

// The context is the emitter's own address, given at registration in InitialiseEmitter. The time
// handed on must come from the clock that emitter runs on: current time for logic random, frame
// time otherwise.
int32_t EmitterWindHook(XDataResource*, uintptr_t context)
{
    auto* emitter = reinterpret_cast<ParticleEmitter*>(context);
    const TaskManager* tasks = ZefGetTaskManager();
    uint32_t now = 0;
    if (tasks != nullptr)
        now = emitter->UsesLogicRandom() ? tasks->GetCurrentTime() : tasks->GetFrameTime();
    emitter->OnWindChanged(now);
    return 0;
}

// The three outputs are written only on success. A failed lookup, a negative index or a missing
// grib returns false and leaves them as the caller set them.
bool ActiveGribPose(XVector3* position, XVector3* orientation, float* weaponAngle)
{
    int32_t slot = -1;
    if (ZefFailed(ZNGetDataInt("ActiveGribIndex", &slot)) || slot < 0)
        return false;
    GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return false;
    *position = grib->m_Position;
    *orientation = grib->m_Orientation;
    *weaponAngle = grib->m_WeaponAngle;
    return true;
}

} // namespace

// Finds the most particles that can be alive together: longest life over shortest spawn gap, times
// the largest burst, plus one. Life 1000, gap 100 and burst 3 give 10 x 3 + 1 = 31, which replaces
// a record maximum of 200. The result can only lower that maximum.
uint32_t ParticlePoolSizeFor(const ParticleEmitterContainer& data)
{
    uint32_t n = data.m_EmitterMaxParticles;
    // Requiring the randomise to be below the frequency keeps the interval at 1 or more, so the
    // division has a valid divisor. Otherwise the record's maximum stands.
    if (data.m_ParticleLife != 0 && data.m_EmitterSpawnFreqRansomise < data.m_EmitterSpawnFreq) {
        uint32_t burst = uint32_t(data.m_EmitterNumSpawn) + data.m_EmitterNumSpawnRadnomise;
        // EmissionStep starts one particle before it compares with the burst size, so a burst of
        // zero still needs one slot.
        if (burst == 0)
            burst = 1;
        const uint32_t life = uint32_t(data.m_ParticleLife) + data.m_ParticleLifeRandomise;
        const uint32_t interval = uint32_t(data.m_EmitterSpawnFreq) - data.m_EmitterSpawnFreqRansomise;
        // 64-bit: 131070 x 131070 does not fit in 32 bits.
        const uint64_t wanted = uint64_t(life / interval) * burst + 1;
        if (wanted < n)
            n = uint32_t(wanted);
    }
    return n < ParticlePool::kMaxPoolParticles ? n : ParticlePool::kMaxPoolParticles;
}

// One NaN or infinity here would spread through every position worked out from it, so
// InitialiseEmitter refuses the whole record. The lists are kept by hand: a new float field is
// checked only once it is added to them.
bool ParticleEmitterDataIsFinite(const ParticleEmitterContainer& d)
{
    const XVector3* vectors[] = {&d.m_EmitterAcceleration,
                                 &d.m_EmitterAccelerationRandomise,
                                 &d.m_EmitterOriginOffset,
                                 &d.m_EmitterOriginRandomise,
                                 &d.m_EmitterVelocity,
                                 &d.m_EmitterVelocityRandomise,
                                 &d.m_ParticleAcceleration,
                                 &d.m_ParticleAccelerationRandomise,
                                 &d.m_ParticleAttractor,
                                 &d.m_ParticleAttractorRandomise,
                                 &d.m_ParticleOrientation,
                                 &d.m_ParticleOrientationRandomise,
                                 &d.m_ParticleOrientationVelocity,
                                 &d.m_ParticleOrientationVelocityRandomise,
                                 &d.m_ParticleVelocity,
                                 &d.m_ParticleVelocityRandomise,
                                 &d.m_ParticleCollisonRadiusOffset};
    for (const XVector3* v : vectors)
        if (!EmitterFinite(*v))
            return false;
    const float floats[] = {d.m_EmitterSoundFXVolume,
                            d.m_EmitterSpawnSizeVelocity.x,
                            d.m_EmitterSpawnSizeVelocity.y,
                            d.m_ParticleAlpha,
                            d.m_ParticleAlphaVelocity,
                            d.m_ParticleAlternateAccelerationN,
                            d.m_ParticleAlternateAccelerationS,
                            d.m_ParticleCollisionMinAlpha,
                            d.m_ParticleCollisonRadius,
                            d.m_ParticleCollisonRadiusVelocity,
                            d.m_ParticleCollisionGribImpulseMagnitude,
                            d.m_ParticleCollisionGribImpulseYMagnitude,
                            d.m_ParticleExpireShakeMagnitude,
                            d.m_ParticleMass,
                            d.m_ParticleSize.x,
                            d.m_ParticleSize.y,
                            d.m_ParticleSizeRandomise,
                            d.m_ParticleSizeVelocity.x,
                            d.m_ParticleSizeVelocity.y,
                            d.m_ParticleSizeVelocityRandomise.x,
                            d.m_ParticleSizeVelocityRandomise.y,
                            d.m_ParticleFinalSizeScale.x,
                            d.m_ParticleFinalSizeScale.y,
                            d.m_ParticleFinalSizeScaleRandomise,
                            d.m_ParticleSpiralRadius,
                            d.m_ParticleSpiralRadiusRandomise,
                            d.m_ParticleSpiralRadiusVelocity,
                            d.m_ParticleSpiralRadiusVelocityRandomise,
                            d.m_ParticleSpiralRadiusSizeVelocity};
    for (float f : floats)
        if (!std::isfinite(f))
            return false;
    for (uint32_t i = 0; i < d.m_ParticleColor.GetCount(); ++i) {
        const ZnColor3f& c = d.m_ParticleColor[i];
        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
            return false;
    }
    for (uint32_t i = 0; i < d.m_ParticleColorBand.GetCount(); ++i)
        if (!std::isfinite(d.m_ParticleColorBand[i]))
            return false;
    return true;
}

ParticleEmitter::ParticleEmitter() = default;

ParticleEmitter::~ParticleEmitter()
{
    // The hook was registered with this object's raw address as its context, so its handle is
    // reset while the emitter is still whole.
    m_WindHook.Reset();
}

// Emitter-level draws use a source of their own, apart from the one behind the integer rolls for
// particles. m_LogicRandom must be settled before the first call, as InitialiseEmitter does.
float ParticleEmitter::DrawEmitter()
{
    return ParticleDraw(m_LogicRandom, ParticleEmitterRandom());
}

// Called once at setup and again after each completed burst, so every burst has its own gap and
// size.
void ParticleEmitter::DrawBurstDeltas()
{
    const ParticleEmitterContainer& d = *m_Container;
    // The draw is centred on zero and cut towards zero: with a randomise of 10, a draw of 0.75
    // gives +5 and 0.25 gives -5. The interval is drawn before the count, and swapping them would
    // change both results.
    m_SpawnIntervalDelta = int32_t((DrawEmitter() - 0.5f) * 2.0f * float(d.m_EmitterSpawnFreqRansomise));
    m_SpawnCountDelta = int32_t((DrawEmitter() - 0.5f) * 2.0f * float(d.m_EmitterNumSpawnRadnomise));
}

void ParticleEmitter::SetPosition(const XVector3& position)
{
    // Both are set so that m_Position can be read before the first UpdatePosition.
    m_BasePosition = position;
    m_Position = position;
}

// Only the id is kept, and FollowTaskPosition looks the task up on each call, so the followed task
// may end at any time. The particle index matters only when that task is itself an emitter.
void ParticleEmitter::SetFollow(TaskId task, int32_t particle)
{
    m_FollowedTask = task;
    m_FollowedParticle = particle;
    m_Flags |= kPEF_FollowTask;
}

// m_MotionTime is left alone here, so a caller that changes the base of a moving emitter has to
// zero it too. With no velocity and no acceleration the moving flag is cleared, and UpdatePosition
// falls through to its other cases.
void ParticleEmitter::SetMotion(const XVector3& position, const XVector3& velocity, const XVector3& acceleration)
{
    m_BasePosition = position;
    m_Velocity = velocity;
    m_Acceleration = acceleration;
    if (velocity.LengthSquared() != 0.0f || acceleration.LengthSquared() != 0.0f)
        m_Flags |= kPEF_Moving;
    else
        m_Flags &= ~uint32_t(kPEF_Moving);
}

uint32_t ParticleEmitter::GetLiveCount() const
{
    uint32_t live = 0;
    for (uint32_t i = 0; m_Pool && i < m_Pool->GetCount(); ++i)
        live += m_Pool->GetParticle(i)->IsAlive() ? 1u : 0u;
    return live;
}

void ParticleEmitter::Resume()
{
    // Zero marks the emitter as not yet started, so the next EmissionStep counts no elapsed time
    // and refills the spawn accumulator. Age and the spawned total carry on from where they were.
    m_StartTime = 0;
    m_State = kPES_Running;
}

// There is no locator here, so the outputs stay untouched and InitialiseParticle leaves the
// velocity unturned.
ZefResult ParticleEmitter::GetLocatorMatrix(XMatrix3*, XVector3*)
{
    return E_FAIL;
}

// The position is taken at this emitter's last step and not at the caller's time, so a follower
// sees the leader where it last stood. Without a pool, particle or record the output is left
// unwritten.
bool ParticleEmitter::GetParticlePosition(uint32_t index, XVector3* out)
{
    Particle* particle = m_Pool ? m_Pool->GetParticle(index) : nullptr;
    if (particle == nullptr || m_Container == nullptr)
        return false;
    particle->GetPosition(m_LastUpdateTime, out, *m_Container);
    return true;
}

// The name and base position must be set beforehand. A stopped emitter is refused, and each
// failure below leaves the emitter stopped.
ZefResult ParticleEmitter::InitialiseEmitter(uint32_t now)
{
    if (m_State == kPES_Stopped)
        return E_FAIL;
    XContainer* record = nullptr;
    const ZefResult found = ZNGetDataContainer(m_Name.c_str(), &record);
    auto* data = dynamic_cast<ParticleEmitterContainer*>(record);
    // This comes before the finite check so that the values copied from a collider record are
    // checked as well, and before the collision frequency is read below.
    ParticleTakeColliderForm(data);
    if (ZefFailed(found) || data == nullptr || !ParticleEmitterDataIsFinite(*data)) {
        m_PoolSize = 0;
        m_State = kPES_Stopped;
        // A lookup that succeeds but yields the wrong class or a non-finite record has no error
        // code of its own, so it reports E_FAIL.
        return ZefFailed(found) ? found : E_FAIL;
    }
    m_Container = data;
    const ParticleEmitterContainer& d = *data;
    // A nonzero touch frequency puts the emitter on the logic random stream. It has to be chosen
    // before the first draw and before the pool is created with it.
    m_LogicRandom = d.m_ParticleCollisionFreq != 0;
    if (d.m_EmitterSameDirectionAsGrib)
        m_Flags |= kPEF_InFrontOfGrib;
    if (d.m_EmitterLifeTime == kParticleEndless)
        m_Flags |= kPEF_InfiniteLife;
    if (d.m_EmitterIsLaunchedFromWeapon)
        m_Flags |= kPEF_FromWeapon;
    m_PoolSize = ParticlePoolSizeFor(d);
    const bool wind = EmitterIsWindRecord(d);
    // An empty pool is no error: attachment, motion and pool creation are skipped, and the emitter
    // runs without particles.
    if (m_PoolSize != 0) {
        // Attaching moves m_BasePosition, so it has to happen before SetMotion is given that
        // position.
        if (d.m_EmitterIsAttachedToLand && !AttachToLand()) {
            m_State = kPES_Stopped;
            return E_FAIL;
        }
        XVector3 velocity{};
        // Each axis is spread evenly around its record value: 100 with a randomise of 20 gives 80
        // to 120, stored as 0.8 to 1.2.
        velocity.x = ((DrawEmitter() - 0.5f) * 2.0f * d.m_EmitterVelocityRandomise.x + d.m_EmitterVelocity.x) * 0.01f;
        velocity.y = ((DrawEmitter() - 0.5f) * 2.0f * d.m_EmitterVelocityRandomise.y + d.m_EmitterVelocity.y) * 0.01f;
        velocity.z = ((DrawEmitter() - 0.5f) * 2.0f * d.m_EmitterVelocityRandomise.z + d.m_EmitterVelocity.z) * 0.01f;
        XVector3 acceleration{};
        // The minus ones of a wind record must not be read as numbers, so this branch uses the
        // wind vector and makes no draws.
        if (wind) {
            GetWindVector(&m_Wind);
            acceleration = XVector3{m_Wind.x * 0.05f, m_Wind.y * 0.05f, m_Wind.z * 0.05f};
        } else {
            const XVector3& a = d.m_EmitterAcceleration;
            const XVector3& r = d.m_EmitterAccelerationRandomise;
            acceleration.x = ((DrawEmitter() - 0.5f) * 2.0f * r.x + a.x) * 0.0001f;
            acceleration.y = ((DrawEmitter() - 0.5f) * 2.0f * r.y + a.y) * 0.0001f;
            acceleration.z = ((DrawEmitter() - 0.5f) * 2.0f * r.z + a.z) * 0.0001f;
        }
        SetMotion(m_BasePosition, velocity, acceleration);
        uint32_t kind = Particle::kPlain;
        if (d.m_EmitterNumCollide != 0)
            kind = int32_t(d.m_ParticleLandCollideType) == kLC_StopMovingAndAttach ? Particle::kAttaching
                                                                                   : Particle::kColliding;
        if (ZefFailed(ParticlePool::Create(kind, m_PoolSize, m_LogicRandom, &m_Pool))) {
            m_PoolSize = 0;
            m_State = kPES_Stopped;
            return E_OUTOFMEMORY;
        }
        if (d.m_EmitterNumCollide != 0) {
            const uint32_t colliding = d.m_EmitterNumCollide < m_PoolSize ? d.m_EmitterNumCollide : m_PoolSize;
            // Spreads the contact predictions over the spawns: 100 slots with 30 colliding give
            // 100 / 30 = 3, so every third spawn gets one. Limiting the count to the pool size
            // keeps the quotient at 1 or more.
            m_CollisionCountdown = colliding != 0 ? int32_t(m_PoolSize / colliding) : 0;
            m_Flags |= kPEF_Colliding;
        } else {
            m_Flags &= ~uint32_t(kPEF_Colliding);
        }
        // Drawn once for the emitter's whole life, unlike the burst deltas, which are drawn again
        // after each burst.
        m_LifetimeDelta = int32_t((DrawEmitter() - 0.5f) * 2.0f * float(d.m_EmitterLifeTimeRandomise));
        DrawBurstDeltas();
    }
    m_LastUpdateTime = 0;
    m_Age = 0;
    m_MotionTime = 0;
    m_StartTime = 0;
    m_SpawnedTotal = 0;
    m_State = kPES_Running;
    if (d.m_EmitterType == kSnow || d.m_EmitterType == kRain)
        m_Flags |= kPEF_Weather;
    else
        m_Flags &= ~uint32_t(kPEF_Weather);
    // Passing false keeps this filling of the slots from using up the collision countdown or
    // predicting contacts. Real spawns set the slot up again in EmissionStep. Age is zeroed first
    // because the particle size depends on it.
    for (uint32_t i = 0; i < m_PoolSize; ++i) {
        Particle* particle = m_Pool->GetParticle(i);
        if (particle == nullptr) {
            m_State = kPES_Stopped;
            return E_FAIL;
        }
        InitialiseParticle(particle, now, false);
    }
    const XVector3& offset = d.m_EmitterOriginOffset;
    m_BasePosition = XVector3{m_BasePosition.x + offset.x, m_BasePosition.y + offset.y, m_BasePosition.z + offset.z};
    // Only emitters that react to wind need the hook. The wind is read once here because the hook
    // reports later changes, not the present value.
    if (m_PoolSize != 0 && (wind || d.m_ParticleIsEffectedByWind)) {
        (void)ZNRegisterDataUpdateHook("Wind.Speed", &EmitterWindHook, reinterpret_cast<uintptr_t>(this),
                                       &m_WindHook); // no wind value: no wind changes
        GetWindVector(&m_Wind);
    }
    return S_OK;
}

// A vanished task or a dead leader particle stops the emitter, so EmissionStep starts no more
// particles. A followed task of any other kind leaves the emitter at its base position.
bool ParticleEmitter::FollowTaskPosition(uint32_t t)
{
    m_Position = m_BasePosition;
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* followed = tasks != nullptr ? tasks->GetTask(m_FollowedTask) : nullptr;
    if (followed == nullptr) {
        m_State = kPES_Stopped;
        return false;
    }
    if (auto* payload = dynamic_cast<PayloadLogicEntity*>(followed)) {
        m_Position = payload->GetPosition(t);
    } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(followed)) {
        ParticlePool* pool = emitter->GetPool();
        // A negative particle index counts as having no leader, and it must be caught before the
        // cast to unsigned.
        Particle* leader =
            pool != nullptr && m_FollowedParticle >= 0 ? pool->GetParticle(uint32_t(m_FollowedParticle)) : nullptr;
        XVector3 at{};
        if (leader == nullptr || !leader->IsAlive() ||
            !emitter->GetParticlePosition(uint32_t(m_FollowedParticle), &at)) {
            m_State = kPES_Stopped;
            return false;
        }
        m_Position = at;
    }
    return true;
}

// Own motion wins over standing in front of the grib, and the base position is the last resort.
// m_Position is the only thing written.
void ParticleEmitter::UpdatePosition(Particle*, uint32_t)
{
    const ParticleEmitterContainer* d = m_Container.Get();
    if ((m_Flags & kPEF_Moving) != 0) {
        // The place is computed from the base each time and not added up step by step, so it
        // doesn't depend on the step length. With velocity 0.01, acceleration 0.0001 and time 100
        // the shift is 1 + 0.5 = 1.5.
        const float t = float(m_MotionTime);
        const float half = t * t * 0.5f;
        m_Position = XVector3{m_BasePosition.x + t * m_Velocity.x + half * m_Acceleration.x,
                              m_BasePosition.y + t * m_Velocity.y + half * m_Acceleration.y,
                              m_BasePosition.z + t * m_Velocity.z + half * m_Acceleration.z};
        return;
    }
    if ((m_Flags & kPEF_InFrontOfGrib) != 0 && d != nullptr) {
        XVector3 at{};
        XVector3 orientation{};
        float angle = 0.0f;
        if (!ActiveGribPose(&at, &orientation, &angle)) {
            m_Position = m_BasePosition;
            return;
        }
        const float eye = ZNDataFiniteFloatOr("Grib.EyeLevelOffset", 0.0f);
        float sine = 0.0f;
        float cosine = 1.0f;
        // Turns the heading into a forward direction on the ground plane: a heading of 0 gives
        // sine 0 and cosine 1, so the forward offset goes along positive z.
        ZefDetSinCos(orientation.y, sine, cosine);
        const XVector3& offset = d->m_EmitterOriginOffset;
        m_Position = XVector3{at.x + sine * m_ForwardOffset + offset.x, at.y + eye + offset.y,
                              at.z + cosine * m_ForwardOffset + offset.z};
        return;
    }
    m_Position = m_BasePosition;
}

// Sets up a slot for a new life and leaves the alive flag to the caller. The order of the draws is
// part of the result: adding, removing or moving one changes the values of the fields after it.
void ParticleEmitter::InitialiseParticle(Particle* p, uint32_t t, bool countsForCollisions)
{
    const ParticleEmitterContainer& d = *m_Container;
    p->Reset(t, m_LogicRandom);
    // The emitter's place must be current before it is used as the particle's start position.
    UpdatePosition(p, t);
    p->SetStartPosition(m_Position, d.m_EmitterOriginRandomise);
    auto spread = [&](float value, float randomise) { return value + (p->Draw01() - 0.5f) * 2.0f * randomise; };
    // The braces fix the order of the draws as x, y, z. Ordinary function arguments would leave
    // that order open.
    XVector3 velocity{spread(d.m_ParticleVelocity.x, d.m_ParticleVelocityRandomise.x),
                      spread(d.m_ParticleVelocity.y, d.m_ParticleVelocityRandomise.y),
                      spread(d.m_ParticleVelocity.z, d.m_ParticleVelocityRandomise.z)};
    // The spread then decides only the direction, and all particles get one speed taken from the x
    // fields: 80 with a randomise of 20 gives 100. A zero vector has no direction and is left
    // alone, which avoids dividing by zero.
    if (d.m_ParticleVelocityIsNormalised) {
        const float length = velocity.Length();
        const float speed = d.m_ParticleVelocity.x + d.m_ParticleVelocityRandomise.x;
        if (length > 0.0f)
            velocity = XVector3{velocity.x / length * speed, velocity.y / length * speed, velocity.z / length * speed};
    }
    p->m_Velocity = XVector3{velocity.x * 0.01f, velocity.y * 0.01f, velocity.z * 0.01f};
    p->m_Acceleration = XVector3{spread(d.m_ParticleAcceleration.x, d.m_ParticleAccelerationRandomise.x) * 0.0001f,
                                 spread(d.m_ParticleAcceleration.y, d.m_ParticleAccelerationRandomise.y) * 0.0001f,
                                 spread(d.m_ParticleAcceleration.z, d.m_ParticleAccelerationRandomise.z) * 0.0001f};
    const float age = float(m_Age);
    // One offset serves both sizes, so their difference is not randomised. The emitter's age adds
    // to both: a spawn size velocity of 2 at age 500 adds 10.
    const float sizeOffset = (p->Draw01() - 0.5f) * 2.0f * d.m_ParticleSizeRandomise;
    p->m_Size = ZefVec2f{d.m_ParticleSize.x + age * d.m_EmitterSpawnSizeVelocity.x * 0.01f + sizeOffset,
                         d.m_ParticleSize.y + age * d.m_EmitterSpawnSizeVelocity.y * 0.01f + sizeOffset};
    const float firstOffset = (p->Draw01() - 0.5f) * 2.0f * d.m_ParticleSizeVelocityRandomise.x;
    // A negative second randomise is a marker: the first offset is used again and no draw is made.
    const float secondOffset = d.m_ParticleSizeVelocityRandomise.y < 0.0f
                                   ? firstOffset
                                   : (p->Draw01() - 0.5f) * 2.0f * d.m_ParticleSizeVelocityRandomise.y;
    p->m_SizeVelocity = ZefVec2f{(d.m_ParticleSizeVelocity.x + firstOffset) * 0.01f,
                                 (d.m_ParticleSizeVelocity.y + secondOffset) * 0.01f};
    p->SetLife(float(d.m_ParticleLife), float(d.m_ParticleLifeRandomise));
    const XVector3& ov = d.m_ParticleOrientationVelocity;
    const XVector3& ovr = d.m_ParticleOrientationVelocityRandomise;
    // Record angles are in degrees and are stored in radians, with the same 0.01 as other
    // velocities: 90 becomes about 0.0157.
    p->m_OrientationVelocity =
        XVector3{spread(ov.x, ovr.x) * kDegreesToRadians * 0.01f, spread(ov.y, ovr.y) * kDegreesToRadians * 0.01f,
                 spread(ov.z, ovr.z) * kDegreesToRadians * 0.01f};
    const XVector3& o = d.m_ParticleOrientation;
    const XVector3& orr = d.m_ParticleOrientationRandomise;
    p->m_Orientation = XVector3{spread(o.x, orr.x) * kDegreesToRadians, spread(o.y, orr.y) * kDegreesToRadians,
                                spread(o.z, orr.z) * kDegreesToRadians};
    p->m_AnimationSpeed =
        int32_t(spread(float(d.m_ParticleAnimationSpeed), float(d.m_ParticleAnimationSpeedRandomize)));
    p->m_StartFrame = d.m_ParticleAnimationFrame;
    // This roll only goes upwards: frame 4 with a randomise of 3 gives 4, 5 or 6. Zero is kept out
    // because it would be the divisor.
    if (d.m_ParticleAnimationFrameRandomise != 0)
        p->m_StartFrame = uint8_t(d.m_ParticleAnimationFrame + ParticleDrawInt(m_LogicRandom, ParticleRandom()) %
                                                                   d.m_ParticleAnimationFrameRandomise);
    p->m_SpiralRadius = spread(d.m_ParticleSpiralRadius, d.m_ParticleSpiralRadiusRandomise);
    p->m_SpiralRate = spread(d.m_ParticleSpiralRadiusVelocity, d.m_ParticleSpiralRadiusVelocityRandomise) * 0.01f;
    p->m_SizeFadeInEnd = EmitterIntegerRule(d.m_ParticleSizeFadeIn, d.m_ParticleSizeFadeInRandomize, m_LogicRandom);
    p->m_SizeFadeInStart =
        EmitterIntegerRule(d.m_ParticleSizeFadeInDelay, d.m_ParticleSizeFadeInDelayRandomize, m_LogicRandom);
    p->m_SizeChangeStart =
        EmitterIntegerRule(d.m_ParticleSizeVelocityDelay, d.m_ParticleSizeVelocityDelayRandomise, m_LogicRandom);
    // Zero in both scales is stored as minus one in both, without a draw.
    if (d.m_ParticleFinalSizeScale.x == 0.0f && d.m_ParticleFinalSizeScale.y == 0.0f) {
        p->m_FinalSizeScale = ZefVec2f{-1.0f, -1.0f};
    } else {
        const float offset = (p->Draw01() - 0.5f) * 2.0f * d.m_ParticleFinalSizeScaleRandomise;
        p->m_FinalSizeScale = ZefVec2f{d.m_ParticleFinalSizeScale.x + offset, d.m_ParticleFinalSizeScale.y + offset};
    }
    // The record's velocity is relative to the grib's aim, so it is tilted by the weapon angle
    // first and then turned to the heading. The acceleration is not turned. Without an active grib
    // the velocity stays as drawn.
    if ((m_Flags & kPEF_InFrontOfGrib) != 0) {
        XVector3 at{};
        XVector3 orientation{};
        float angle = 0.0f;
        if (ActiveGribPose(&at, &orientation, &angle)) {
            XMatrix3 turn = XMatrix3::Identity;
            turn.PostRotateX(-angle);
            turn.PostRotateY(orientation.y);
            p->m_Velocity = EmitterRotate(turn, p->m_Velocity);
        }
    }
    if ((m_Flags & kPEF_LocatorOrientation) != 0) {
        XMatrix3 rotation = XMatrix3::Identity;
        XVector3 translation{};
        if (ZefSucceeded(GetLocatorMatrix(&rotation, &translation)))
            p->m_Velocity = EmitterRotate(rotation, p->m_Velocity);
    }
    // The countdown moves only for real spawns of a colliding emitter, because the earlier tests
    // cut the decrement off. The prediction comes last, when start position, velocity and
    // acceleration are final.
    if (countsForCollisions && (m_Flags & kPEF_Colliding) != 0 && --m_CollisionCountdown <= 0) {
        p->PredictContact(d);
        const uint32_t colliding = d.m_EmitterNumCollide < m_PoolSize ? d.m_EmitterNumCollide : m_PoolSize;
        m_CollisionCountdown = colliding != 0 ? int32_t(m_PoolSize / colliding) : 1;
    }
}

// Returns true when the emitter is finished and can go, which includes having no record. Otherwise
// it gathers time, walks the slots once and then ages the emitter.
bool ParticleEmitter::EmissionStep(uint32_t t)
{
    if (m_Container == nullptr)
        return true;
    const ParticleEmitterContainer& d = *m_Container;
    uint32_t elapsed = 0;
    // Zero means not started, so a start at time 0 is stored as 1. The accumulator begins with a
    // full spawn interval, so the first burst is due at once unless the drawn delta lengthened the
    // gap.
    if (m_StartTime == 0) {
        m_StartTime = t != 0 ? t : 1;
        m_SpawnAccumulator = d.m_EmitterSpawnFreq;
    } else {
        // A clock that runs backwards (a new match) counts as no time.
        elapsed = t >= m_LastUpdateTime ? t - m_LastUpdateTime : 0u;
    }
    m_LastUpdateTime = t;
    m_SpawnedThisUpdate = 0;
    // Capped so that a long pause cannot wrap the accumulator.
    const int64_t gathered = int64_t(m_SpawnAccumulator) + elapsed;
    m_SpawnAccumulator = int32_t(gathered > 0x3FFFFFFF ? 0x3FFFFFFF : gathered);
    const int32_t interval = int32_t(d.m_EmitterSpawnFreq) + m_SpawnIntervalDelta;
    // Only a running emitter starts particles. In other states the walk below still updates those
    // already alive.
    bool burst = m_State == kPES_Running && m_SpawnAccumulator >= interval;
    // The age is that of the earlier steps, as it grows after the walk. The accumulator fills
    // during the delay too, so a burst can be due the moment it ends.
    if (m_Age >= d.m_EmitterStartDelay) {
        const bool first = m_StartPending != 0;
        if (first) {
            // The ground is looked for again on the first step after the delay, and a failure
            // stops the emitter before its first burst.
            if (d.m_EmitterIsAttachedToLand && !AttachToLand()) {
                m_State = kPES_Stopped;
                burst = false;
            }
            m_StartPending = 0;
        }
        BeforeWalk(t, first);
        const int32_t burstSize = int32_t(d.m_EmitterNumSpawn) + m_SpawnCountDelta;
        for (uint32_t slot = 0; m_Pool && slot < m_Pool->GetCount(); ++slot) {
            Particle* particle = m_Pool->GetParticle(slot);
            if (!particle->IsAlive()) {
                if (!burst) {
                    OnDeadSlot(slot);
                    continue;
                }
                ++m_SpawnedThisUpdate;
                ++m_SpawnedTotal;
                InitialiseParticle(particle, t, true);
                particle->SetAlive(true);
                OnParticleStarted(slot, particle, t);
                // If dead slots run out before this is reached, the accumulator is not charged and
                // the burst stays due for the next step.
                if (int32_t(m_SpawnedThisUpdate) >= burstSize) {
                    burst = false;
                    // The excess is kept: 130 gathered with an interval of 100 leaves 30. A step
                    // makes at most one burst, so a backlog is worked off over several steps.
                    m_SpawnAccumulator -= interval;
                    DrawBurstDeltas();
                }
                // A particle started in this step gets its first update in the next one.
                continue;
            }
            if (!UpdateParticle(slot, particle, t))
                ExpireParticle(particle, t);
        }
    }
    if (m_State == kPES_Running || m_State == kPES_Suspended) {
        m_Age += elapsed;
        m_MotionTime += elapsed;
        // Running out of lifetime is not enough: the emitter must also have started as many
        // particles as the pool holds. The sum is signed and 64-bit because the delta can be
        // negative.
        if ((m_Flags & kPEF_InfiniteLife) == 0 && int64_t(d.m_EmitterLifeTime) + m_LifetimeDelta < int64_t(m_Age) &&
            m_SpawnedTotal >= m_PoolSize)
            m_State = kPES_Finishing;
    }
    if (m_State != kPES_Finishing && m_State != kPES_Stopped)
        return false;
    // Endless particles would keep the live count from reaching zero, so an endless or stopped
    // emitter doesn't wait for them. In other cases the emitter stays until its last particle is
    // gone.
    if (d.m_ParticleLife == kParticleEndless && (d.m_EmitterLifeTime == kParticleEndless || m_State == kPES_Stopped))
        return true;
    return GetLiveCount() == 0;
}

void ParticleEmitter::ExpiryPosition(Particle* particle, uint32_t t, XVector3* out)
{
    particle->GetPosition(t, out, *m_Container);
}

// Plays the effects of a particle's end and nothing more; it doesn't clear the alive flag.
void ParticleEmitter::ExpireParticle(Particle* particle, uint32_t t)
{
    const ParticleEmitterContainer& d = *m_Container;
    // With this collide type only a particle that met the land has effects. A contact time of 0
    // means no contact, so one that simply ran out ends quietly.
    if (int32_t(d.m_ParticleLandCollideType) == kLC_Expire && particle->GetContactTime() == 0)
        return;
    // Magnitude and length are stored before the message goes out, so that a listener reading them
    // on arrival finds the new values.
    if (d.m_ParticleExpireShakeMagnitude > 0.0f && d.m_ParticleExpireShakeLength != 0) {
        (void)ZNSetDataFloat("Camera.Shake.Magnitude", d.m_ParticleExpireShakeMagnitude); // none: no shake
        (void)ZNSetDataInt("Camera.Shake.Length", d.m_ParticleExpireShakeLength);
        (void)ZNBroadcastMessage<TaskMessage>(s_EmitterShakeStart);
    }
    if (!d.m_EmitterParticleExpireFX.IsEmpty()) {
        XVector3 at{};
        ExpiryPosition(particle, t, &at);
        (void)CreateParticleEffect(&at, d.m_EmitterParticleExpireFX.c_str(), ExpiryFlags(), 0.0f, -1);
    }
}

// Drops the base position onto the land straight below. The base is moved on any hit, even when
// the water test then returns false, and callers stop the emitter in that case.
bool ParticleEmitter::AttachToLand()
{
    // The sweep leaves its result in the shared query object, so it is read here before another
    // sweep can replace it. The 60 must match the one given to IsHit.
    TrajectorySweep(m_BasePosition, XVector3{0.0f, -1.0f, 0.0f}, XVector3{}, 60, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(60))
        return false;
    const XVector3 offset = m_Container ? m_Container->m_EmitterOriginOffset : XVector3{};
    m_BasePosition = XVector3{query.HitPoint.x + offset.x, query.HitPoint.y + offset.y, query.HitPoint.z + offset.z};
    // Remembered so that IsLandStillThere can ask about this same spot later.
    m_AttachVoxel = query.HitVoxel;
    m_AttachFrame = query.HitFrame;
    // A level equal to the base height still passes: at level 10 a base of 10 is accepted and one
    // of 9.9 is not.
    float water = 0.0f;
    // Without a water level nothing is under water.
    return ZefFailed(ZNGetDataFloat("Water.Level", &water)) || !(water > m_BasePosition.y);
}

bool ParticleEmitter::IsLandStillThere() const
{
    LandCheckVoxelMessage check{VoxelId(m_AttachVoxel), LandFrameIndex(m_AttachFrame)};
    // The answer comes back through a shared block. Clearing it first makes an unanswered message
    // read as land that is gone.
    GetLandCheckVoxelBlock().Result = 0;
    (void)MessageRegistrationService::SendMessage(&check);
    return GetLandCheckVoxelBlock().Result != 0;
}

// Live particles are rebased first, before this method reads the new wind into m_Wind. The
// emitter's own motion changes only for wind records.
void ParticleEmitter::OnWindChanged(uint32_t now)
{
    if (!m_Pool || m_Container == nullptr)
        return;
    const ParticleEmitterContainer& d = *m_Container;
    Particle* last = nullptr;
    for (uint32_t i = 0; i < m_Pool->GetCount(); ++i) {
        Particle* particle = m_Pool->GetParticle(i);
        if (!particle->IsAlive())
            continue;
        particle->Rebase(now, d, &m_Wind);
        last = particle;
    }
    if (!EmitterIsWindRecord(d))
        return;
    if (d.m_ParticleIsEffectedByWind) {
        // The base moves to the last live particle in slot order, which need not be the newest,
        // and keeps its own height.
        const XVector3 at{last != nullptr ? last->m_Position.x : 0.0f, m_BasePosition.y,
                          last != nullptr ? last->m_Position.z : 0.0f};
        m_Position = at;
        GetWindVector(&m_Wind);
        // The new base is the place at this moment, so time must count from zero again.
        m_MotionTime = 0;
        SetMotion(at, m_Velocity, XVector3{m_Wind.x * 0.05f, m_Wind.y * 0.05f, m_Wind.z * 0.05f});
        return;
    }
    // The present place has to be worked out before SetMotion overwrites the base. The clock then
    // restarts, or the distance already travelled would be added a second time.
    const float t = float(m_MotionTime);
    const float half = t * t * 0.5f;
    const XVector3 at{m_BasePosition.x + t * m_Velocity.x + half * m_Acceleration.x,
                      m_BasePosition.y + t * m_Velocity.y + half * m_Acceleration.y,
                      m_BasePosition.z + t * m_Velocity.z + half * m_Acceleration.z};
    GetWindVector(&m_Wind);
    SetMotion(at, m_Velocity, m_Acceleration);
    m_MotionTime = 0;
}
