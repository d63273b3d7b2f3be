/*
 * Draws a sentry gun turret and animates what its logic reports. Place and SetPose store where it
 * stands, and QueueEvent collects events that take effect only in the next Update. Update slides
 * the model from its launch point to its place, runs the queued events in order, and then lets the
 * current mode aim, spin or fire. Events choose the mode and start or stop the firing trail, clip
 * and sound, whose handles StopFiring lets go. Yaw and pitch are kept in radians and turned into
 * clip times by PoseAim.
 */
#include "code/brantle/weapons/graphics/NewSentryGunGraphicEntity.h"

#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(NewSentryGunGraphicEntity, Entity)

namespace {

constexpr float kSentryPicturePi = 3.1415927f;
constexpr float kSentryPictureTwoPi = 6.2831855f;
constexpr float kSentryPictureHalfPi = 1.5707964f;
const char* const kSentryTeamColours[4] = {"Red", "Blue", "Green", "Yellow"};

// Brings an angle into the range from 0 up to but not including a full turn, so -1.57 becomes
// about 4.71. A tiny negative can round to exactly a full turn in the first loop, which the second
// takes back to 0. Sixteen turns each way is the limit; an angle further out stays out of range.
float SentryPictureWrap(float angle)
{
    for (int i = 0; i < 16 && angle < 0.0f; ++i)
        angle += kSentryPictureTwoPi;
    for (int i = 0; i < 16 && angle >= kSentryPictureTwoPi; ++i)
        angle -= kSentryPictureTwoPi;
    return angle;
}

// Moves value towards target by at most step.
float SentryPictureBlend(float value, float target, float step)
{
    // The step is cut short at the target, so a value never swings past it: 0.95 towards 1 by 0.1
    // gives 1.
    if (value < target)
        return value + step < target ? value + step : target;
    return value - step > target ? value - step : target;
}

} // namespace

ZefResult NewSentryGunGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    return Entity::HandleMessage(message);
}

void NewSentryGunGraphicEntity::Initialise()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr ||
        ZefFailed(resources->CreateInstance("SentryGun", m_Model.Put(), kDefaultSceneBin, false)))
        m_Model.Reset(); // a missing model draws nothing; the turret still works
    if (m_Model && m_Model->GetKind() == kResourceKindMesh)
        (void)static_cast<XMeshInstance*>(m_Model.Get())->SetAnimTimeAndWeight("Reset", 0.0f, 1.0f); // no clip: as is
    // Without a mode Update neither aims nor spins; an event has to choose one first.
    m_Mode = kModeNone;
    m_bLockedOn = false;
}

void NewSentryGunGraphicEntity::CleanUp()
{
    // Runs first because it still needs the model and the trail and sound handles.
    StopFiring();
    if (m_Light != 0)
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
    m_Light = 0;
    m_Model.Reset();
}

void NewSentryGunGraphicEntity::Place(const XVector3& position, float yaw, const XVector3& up,
                                      const XVector3& launchPosition, int32_t alliedGroup)
{
    m_Placed = position;
    m_Launch = launchPosition;
    // Restarts the slide, so the next updates carry the model from the launch position to its
    // place.
    m_Deploy = 0.0f;
    XVector3 normal = up;
    normal.Normalise();
    // A normal without length falls back to straight up, as the muzzle and the aim are offset
    // along it.
    m_TargetNormal = m_Normal = normal.LengthSquared() > 0.0f ? normal : XVector3{0.0f, 1.0f, 0.0f};
    m_BaseYaw = SentryPictureWrap(yaw + kSentryPictureHalfPi);
    // These are the middle of both aim clips: PoseAim turns them into clip time 1 on a scale from
    // 0 to 2.
    m_Pitch = kSentryPictureHalfPi;
    m_Yaw = kSentryPicturePi;
    if (m_Model) {
        (void)m_Model->SetRotation(0.0f, yaw, 0.0f, false); // a live instance takes it
        // Placing the turret again keeps the light it already has.
        if (m_Light == 0)
            m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
        if (alliedGroup >= 0 && alliedGroup < 4)
            Play(kSentryTeamColours[alliedGroup]);
    }
}

// The position counts from the next Update, but the normal is only a target that BlendNormal
// approaches while a mode is running.
void NewSentryGunGraphicEntity::SetPose(const XVector3& position, const XVector3& normal)
{
    m_Placed = position;
    m_TargetNormal = normal;
}

void NewSentryGunGraphicEntity::QueueEvent(int32_t kind, float value)
{
    // The turret queues a handful per tick; a picture that is never drawn keeps only the last few.
    if (m_Events.size() >= 256)
        m_Events.erase(m_Events.begin(), m_Events.begin() + 128);
    // After the older half has been dropped, 128 events remain and this one makes 129, still in
    // the order queued.
    m_Events.emplace_back(kind, value);
}

void NewSentryGunGraphicEntity::Play(const char* clip)
{
    if (m_Model && m_Model->GetKind() == kResourceKindMesh) {
        int32_t handle = -1;
        (void)static_cast<XMeshInstance*>(m_Model.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, false, false);
    }
}

void NewSentryGunGraphicEntity::StartFiring()
{
    // Lets go of an earlier trail and sound before their handles are overwritten below.
    StopFiring();
    m_bFiring = true;
    m_Trail = GetPayloadGraphicWorld().StartStrandTrail(GetTaskId(), "Particle.TrailSprite_W", 6, kTracerSlots);
    // With no tracers counted, FireTracers does not read slots left from the last burst.
    m_TracerCount = 0;
    m_NextTracer = 0;
    if (m_Model)
        (void)GetPayloadGraphicWorld().CreateEffectAtLocator(m_Model.Get(), "effect", "ZNP_Wep_Sentry_Fire",
                                                             GetTaskId(), 0);
    m_Sound = GetWeaponWorld().StartLoopSound("SentryGun", m_Placed);
}

// May be called when nothing is firing, since empty handles are skipped. It leaves the mode alone,
// so a turret in firing mode goes on aiming after its burst has ended.
void NewSentryGunGraphicEntity::StopFiring()
{
    m_ShootTime = 0.0f;
    if (m_Model && m_Model->GetKind() == kResourceKindMesh)
        (void)static_cast<XMeshInstance*>(m_Model.Get())->SetAnimTimeAndWeight("Shoot", 0.0f, 1.0f);
    if (m_Sound != 0)
        GetWeaponWorld().StopLoopSound(m_Sound, kFireSoundFadeMs);
    m_Sound = 0;
    if (m_Trail != kNoTask)
        GetPayloadGraphicWorld().FinishTrail(m_Trail); // it fades out and goes by itself
    m_Trail = kNoTask;
    m_bFiring = false;
}

void NewSentryGunGraphicEntity::FireTracers()
{
    // A new tracer from the muzzle, scattered as the shots are (from the graphics' own random
    // numbers), as long as the land lets it fly.
    const XVector3 muzzle = m_ModelPosition + m_Normal * 20.0f;
    XVector3 dir;
    if (SentryShotDirection(muzzle, m_AimPoint, ZefGraphicsRandomFloat, &dir)) {
        // Slots are used in a ring: once all are taken, the newest tracer replaces the oldest.
        const uint32_t slot = m_NextTracer;
        m_NextTracer = (m_NextTracer + 1) % kTracerSlots;
        if (m_TracerCount < kTracerSlots)
            ++m_TracerCount;
        m_TracerDirection[slot] = dir;
        m_TracerDistance[slot] = 0.0f;
        m_TracerLength[slot] = kTracerRange;
        if (SweepSegmentCoarse(muzzle, dir * kTracerRange, 0, 0))
            m_TracerLength[slot] = (GetLandCollisionQuery().HitPoint - muzzle).Length();
    }
    // Each tracer in use is drawn from the present muzzle and moves one step per call, however
    // long the frame was. The flag turns to -1 once its distance has reached its length.
    for (uint32_t slot = 0; slot < m_TracerCount; ++slot) {
        const float flag = m_TracerDistance[slot] < m_TracerLength[slot] ? 1.0f : -1.0f;
        GetPayloadGraphicWorld().AddTrailCentrePoint(m_Trail, muzzle + m_TracerDirection[slot] * m_TracerDistance[slot],
                                                     flag, slot);
        m_TracerDistance[slot] += kTracerStep;
    }
}

void NewSentryGunGraphicEntity::RunShootClip(float k)
{
    // The clip runs at one second per 50 frames and starts again at its end; a long pause between
    // frames still leaves it inside the clip.
    m_ShootTime += k * 0.02f;
    // The remainder keeps the overshoot: with a clip of 0.5 s, a time of 0.59 s goes on at 0.09 s.
    if (m_ShootLength > 0.0f && m_ShootTime >= m_ShootLength)
        m_ShootTime = std::fmod(m_ShootTime, m_ShootLength);
    else if (!(m_ShootLength > 0.0f))
        m_ShootTime = 0.0f; // no clip to run
    if (m_Model && m_Model->GetKind() == kResourceKindMesh)
        (void)static_cast<XMeshInstance*>(m_Model.Get())->SetAnimTimeAndWeight("Shoot", m_ShootTime, 1.0f);
}

void NewSentryGunGraphicEntity::KeepFiringSound()
{
    // The firing sound is a short burst: it is played again each time it has run out.
    WeaponWorld& world = GetWeaponWorld();
    // Zero means that no sound was started, and none is tried again here.
    if (m_Sound == 0 || world.IsLoopSoundPlaying(m_Sound))
        return;
    world.StopLoopSound(m_Sound);
    m_Sound = world.StartLoopSound("SentryGun", m_ModelPosition);
}

void NewSentryGunGraphicEntity::RunEvent(int32_t kind, float value)
{
    switch (kind) {
    case kLanded:
        StopFiring();
        Play("DeploySentrygun");
        m_bLockedOn = false;
        break;
    case kScanning:
        StopFiring();
        m_Mode = kModeScanning;
        // Update counts this down in units of 20 ms, so 300 would be six seconds until the next
        // idle clip.
        m_Twitch = ZefGraphicsRandomFloat() * 300.0f;
        m_bLockedOn = false;
        break;
    case kHit: {
        StopFiring();
        Play("Hit");
        m_Mode = kModeSettling;
        // The damage sets the spin in radians per 20 ms: a hit of 50 gives about 0.7.
        m_Spin = value * 125.66371f / 180.0f * 0.02f;
        // The health before the hit is kept so that only a hit that crosses a limit makes smoke.
        // One from 60 to 20 crosses both and makes both effects, and the count stops either from
        // coming again if the health is later raised.
        const float before = m_DisplayedHealth;
        m_DisplayedHealth -= value;
        // Smoke once below half and again below a quarter.
        if (m_Model && before >= 50.0f && m_DisplayedHealth < 50.0f && m_SmokeCount < 1) {
            (void)GetPayloadGraphicWorld().CreateEffectAtLocator(m_Model.Get(), "Smoke1", "ZNP_Smoke_ThinBase_Light",
                                                                 GetTaskId(), 0);
            m_SmokeCount = 1;
        }
        if (m_Model && before >= 25.0f && m_DisplayedHealth < 25.0f && m_SmokeCount < 2) {
            (void)GetPayloadGraphicWorld().CreateEffectAtLocator(m_Model.Get(), "Smoke2", "ZNP_Smoke_ThinBase_Light",
                                                                 GetTaskId(), 0);
            m_SmokeCount = 2;
        }
        m_bLockedOn = false;
        break;
    }
    case kSettle:
        StopFiring();
        m_Spin = 0.0f;
        m_Mode = kModeSettling;
        m_bLockedOn = false;
        break;
    case kAlerted:
        StopFiring();
        Play("Hit");
        break;
    case kHealth:
        // Sets the health without smoke and, unlike the other events, without ending a burst.
        m_DisplayedHealth = value;
        break;
    case kLockedOn:
        StopFiring();
        m_bLockedOn = true;
        GetWeaponWorld().CreateEffect("ZNP_Wep_Sentry_Warmup", m_Placed + m_Normal * 20.0f, 0.0f);
        break;
    case kFiring:
        m_Mode = kModeFiring;
        StartFiring();
        // Stays 0 without a mesh, which makes RunShootClip hold the clip at its start.
        m_ShootLength = 0.0f;
        if (m_Model && m_Model->GetKind() == kResourceKindMesh)
            m_ShootLength = static_cast<XMeshInstance*>(m_Model.Get())->GetAnimLength("Shoot");
        m_ShootTime = 0.0f;
        break;
    case kFiringOver:
        StopFiring();
        Play("ShootEnd");
        break;
    case kAboutToFire:
        StopFiring();
        Play("ShootStart");
        break;
    default:
        break;
    }
}

void NewSentryGunGraphicEntity::BlendNormal()
{
    const XVector3 gap = m_TargetNormal - m_Normal;
    if (gap.LengthSquared() <= 0.0001f)
        return;
    // Closes a fifth of the gap per call, regardless of the frame time, then restores unit length,
    // which blending two directions shortens.
    m_Normal = m_Normal + gap * 0.2f;
    m_Normal.Normalise();
}

void NewSentryGunGraphicEntity::PoseAim()
{
    if (!m_Model || m_Model->GetKind() != kResourceKindMesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(m_Model.Get());
    (void)mesh->SetAnimTimeAndWeight("AimSentrygunLR", m_Yaw / kSentryPicturePi, 1.0f);
    (void)mesh->SetAnimTimeAndWeight("AimSentrygunUD", m_Pitch / kSentryPictureHalfPi, 1.0f);
}

void NewSentryGunGraphicEntity::Aim(float k)
{
    XVector3 v = m_AimPoint - (m_ModelPosition + m_Normal * 15.0f);
    if (!(v.LengthSquared() > 0.0f))
        return;
    v.Normalise();
    // Rounding can leave a unit vector's component just beyond 1, where the arcsine has no value.
    const float y = v.y < -1.0f ? -1.0f : (v.y > 1.0f ? 1.0f : v.y);
    // A level aim gives half pi and straight up gives pi, so the pitch is never negative.
    const float pitchTarget = ZefDetAsin(y) + kSentryPictureHalfPi;
    float yawTarget = SentryPictureWrap(YawFromDirection(v) - m_BaseYaw + kSentryPicturePi);
    // Takes the shorter way round. From yaw 6.2 to 0.1 the gap of -6.1 becomes about 0.18, so the
    // blend heads for 6.38 and the wrap brings it back to 0.1.
    float gap = yawTarget - m_Yaw;
    if (gap > kSentryPicturePi)
        gap -= kSentryPictureTwoPi;
    else if (gap <= -kSentryPicturePi)
        gap += kSentryPictureTwoPi;
    yawTarget = m_Yaw + gap;
    // A locked-on turret turns more than three times as fast: 0.28 against 0.08 radians per 20 ms.
    const float step = (m_bLockedOn ? 0.28f : 0.08f) * k;
    m_Yaw = SentryPictureWrap(SentryPictureBlend(m_Yaw, yawTarget, step));
    m_Pitch = SentryPictureBlend(m_Pitch, pitchTarget, step);
    PoseAim();
}

void NewSentryGunGraphicEntity::Spin(float k)
{
    float delta = m_BaseYaw - m_Yaw;
    delta = SentryPictureWrap(delta + kSentryPicturePi) - kSentryPicturePi;
    // Zero on level ground, so there only the damping below changes the spin; on a slope the sine
    // term pulls on it as well.
    const float tilt = (1.0f - m_Normal.y) * 0.05f;
    m_Spin -= ZefDetSin(delta) * tilt * k;
    // Slow spins die faster than quick ones: the factor is 0.93 near rest and approaches 0.98 at
    // high speed. It is applied once per call, whatever the frame time.
    m_Spin *= 0.98f - 0.05f / (10.0f * std::fabs(m_Spin) + 1.0f);
    m_Yaw = SentryPictureWrap(m_Yaw + m_Spin * k);
    // Up to a spin of 0.05 the pitch settles at a quarter of pi, and faster spins raise it towards
    // half pi. A spin of 0.45 gives e = 0.4, h = 0.857 and a target of about 1.36.
    const float e = std::fabs(m_Spin) - 0.05f > 0.0f ? std::fabs(m_Spin) - 0.05f : 0.0f;
    const float h = 1.0f - 1.0f / (15.0f * e + 1.0f);
    m_Pitch = SentryPictureBlend(m_Pitch, h * h * 0.7853982f + 0.7853982f, 0.08f);
    PoseAim();
}

int32_t NewSentryGunGraphicEntity::Update(uint32_t timeMs)
{
    // Time in units of 20 ms, so a 40 ms frame gives 2; the first frame counts as one unit because
    // there is no earlier time. The unsigned difference stays right when the clock wraps.
    const float k = m_bFirstFrame ? 1.0f : float(timeMs - m_LastFrame) / 20.0f;
    m_bFirstFrame = false;
    m_LastFrame = timeMs;
    // Moves by a tenth per update rather than by time, so the slide takes about ten updates.
    m_Deploy = SentryPictureBlend(m_Deploy, 1.0f, 0.1f);
    m_ModelPosition = m_Placed * m_Deploy + m_Launch * (1.0f - m_Deploy);
    if (m_Model)
        (void)m_Model->SetPosition(m_ModelPosition.x, m_ModelPosition.y, m_ModelPosition.z, false); // a live instance
    // The queue is taken over before any event runs, so one queued meanwhile waits for the next
    // update. Running them ahead of the mode switch lets a new mode act in this same frame.
    const std::vector<std::pair<int32_t, float>> events = std::move(m_Events);
    m_Events.clear();
    for (const auto& [kind, value] : events)
        RunEvent(kind, value);
    // Two updates at the same time skip the mode's work, though the slide and the events above
    // have still run.
    if (k > 0.0f) {
        switch (m_Mode) {
        case kModeScanning:
            m_Twitch -= k;
            if (m_Twitch <= 0.0f) {
                m_Twitch = ZefGraphicsRandomFloat() * 300.0f;
                Play("Idle");
            }
            BlendNormal();
            Aim(k);
            break;
        case kModeSettling:
            Spin(k);
            BlendNormal();
            break;
        case kModeFiring:
            // False once a burst is over while the mode is still firing; the turret then only
            // aims.
            if (m_bFiring) {
                FireTracers();
                RunShootClip(k);
                KeepFiringSound();
            }
            BlendNormal();
            Aim(k);
            break;
        default:
            break;
        }
    }
    // Comes last so that a sound started by an event in this update, at the final place, is moved
    // to where the model is now.
    if (m_Sound != 0)
        GetWeaponWorld().MoveLoopSound(m_Sound, m_ModelPosition);
    return 0;
}
