/*
 * Runs a gun as a state machine stepped by Update: a fire press starts the launch delay, then
 * bullets leave in batches, and HitScan traces each batch as one ray and applies the nearest hit.
 * A gun that allows movement between shots settles after a batch and becomes ready again while
 * bullets remain; otherwise the gun waits out its sound and post-launch delay and completes the
 * shot. The weapon name must be bound before Initialise, which derives the batch size and bullet
 * sphere from the properties. Some firing flags and the last update time are shared by all guns.
 */
#include "code/brantle/weapons/GunWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(GunWeaponLogicEntity, LogicEntity)

uint8_t g_bGunFiring = 0;
uint8_t g_bSniperGun = 0;

namespace {

// The categories a bullet's sweep can hit: Gribs, crates, payloads, oil drums, triggers, grave
// stones and sentry guns.
constexpr uint32_t kBulletQueryMask = 0x1c3f;
constexpr int32_t kGunWeaponLogicEntityHeadCameraKind = 1;
// The gun's own m_Activity registration is still held in the settling states, so waiting for a
// count of zero would not work.
constexpr int32_t kMostSettlingObjects = 2;

// The time of the previous gun update, shared by every gun (0 before the first).
uint32_t gPreviousGunUpdate = 0;
// Tells "no update yet" apart from a clock value of 0. It stays set, so a later gun measures its
// first step from the previous gun's last update.
bool gGunUpdated = false;

bool GunWeaponLogicEntityHeadCameraActive()
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    return cameras != nullptr && cameras->GetCurrentCameraKind() == kGunWeaponLogicEntityHeadCameraKind;
}

void Broadcast(TaskMessage* message)
{
    (void)MessageRegistrationService::SendMessage(message);
}

// The damage and the impulse have separate centres, so a caller can shift the impulse centre to
// choose the side from which the push comes.
void SendExplosion(const XVector3& damageAt, const XVector3& impulseAt, float damage, float impulse, float damageRadius,
                   float landRadius, float impulseRadius)
{
    ExplosionMessage explosion(damageAt, impulseAt, XVector3{0.0f, 0.0f, 0.0f}, damage, impulse, damageRadius,
                               landRadius, impulseRadius, 1000, 0, 0);
    Broadcast(&explosion);
}

} // namespace

GunWeaponLogicEntity::GunWeaponLogicEntity()
{
    (void)ZNSetDataInt("AI.BulletCount", 0);
    // These flags are shared between guns, so a new gun starts by clearing what an earlier one may
    // have left.
    ZNSetGunBetweenShots(false);
    g_bSniperGun = 0;
}

GunWeaponLogicEntity::~GunWeaponLogicEntity() = default;

void GunWeaponLogicEntity::SetWeaponName(const char* weaponName)
{
    (void)BindWeaponProperties(weaponName, &m_Weapon);
}

const GunWeaponPropertiesContainer* GunWeaponLogicEntity::Properties() const
{
    return GetWeaponProperties<GunWeaponPropertiesContainer>(m_Weapon);
}

bool GunWeaponLogicEntity::CanMoveBetweenShots() const
{
    const GunWeaponPropertiesContainer* gun = Properties();
    return gun != nullptr && gun->GetbCanMoveBetweenShots();
}

// Gives 0 without a property record; kDischarging then finds no bullets left, fires nothing and
// moves on to the closing states.
uint32_t GunWeaponLogicEntity::NumberOfBullets() const
{
    const GunWeaponPropertiesContainer* gun = Properties();
    return gun != nullptr ? gun->GetNumberOfBullets() : 0;
}

ZefResult GunWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    else if (ZNIsInterestMessage(message, m_FireInterest))
        FirePressed();
    else if (ZNIsInterestMessage(message, m_DeleteInterest))
        OnDelete();
    // Clean-up and input are handled before the base sees the message; only initialisation runs
    // the base first.
    return LogicEntity::HandleMessage(message);
}

void GunWeaponLogicEntity::Initialise()
{
    const GunWeaponPropertiesContainer* gun = Properties();
    m_BulletsPerUpdate = 0;
    if (gun != nullptr && gun->GetDischargeTime() != 0) {
        // The bullets due in 50 ms of the discharge time: 30 bullets over 300 ms give 5 per
        // update.
        const float perUpdate = float(gun->GetNumberOfBullets()) / float(gun->GetDischargeTime()) * 50.0f;
        // Converting a float outside the range of uint32_t is undefined, so the value is capped at
        // 0xFFFFFF00, the largest float below 2^32.
        m_BulletsPerUpdate = perUpdate >= 4294967040.0f ? 0xFFFFFF00u : uint32_t(perUpdate);
    }
    // A slow gun truncates to 0, as 5 bullets over 1000 ms do (0.25). At least 1 keeps the
    // discharge moving forward.
    m_BulletsPerUpdate = std::max<uint32_t>(m_BulletsPerUpdate, 1);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);
    (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);
    if (gun != nullptr && (gun->GetSniper() || gun->GetIsAimedWeapon())) {
        WriteAimLimits(gun->GetMinAimAngle() * kDegreesToRadians, gun->GetMaxAimAngle() * kDegreesToRadians);
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        PostWeaponInt(gun->GetSniper() ? WeaponMsg::CreateSniperCursor : WeaponMsg::CreateAimingCursor, GetTaskId());
    }
    m_BulletsFired = 0;
    (void)ZNSetDataInt("AI.BulletCount", 0);
    WriteRetreatTime(gun != nullptr ? gun->GetRetreatTimeOverride() : -1);
    // The origin is only a placeholder; HitScan moves the sphere to the start of the ray before
    // each sweep.
    m_BulletSphere.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, gun != nullptr ? gun->GetBulletRadius() : 0.0f, 0,
                            kBulletQueryMask);
    m_BulletSphere.SetOwner(GetTaskId());
    if (gun != nullptr && gun->GetSniper())
        g_bSniperGun = 1;
    m_pWobble = std::make_unique<GunWobble>(m_Weapon);
}

void GunWeaponLogicEntity::FirePressed()
{
    // Presses during a delay, discharge or settling are dropped, so a shot in progress cannot be
    // restarted.
    if (m_State != kReady)
        return;
    const GunWeaponPropertiesContainer* gun = Properties();
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 1);
    PostWeaponMessage(WeaponMsg::Wield);
    PostWeaponMessage(WeaponMsg::StartFireAnim);
    m_FireTime = WeaponNow() + (gun != nullptr ? gun->GetLaunchDelay() : 0);
    const uint32_t bullets = NumberOfBullets();
    // The count stays above 0 between the shots of a movable gun, so the inventory and the shot
    // statistics are charged on the first press only.
    if (m_BulletsFired == 0) {
        PostWeaponMessage(WeaponMsg::DecrementInventory);
        if (CanMoveBetweenShots()) {
            PostWeaponMessage(WeaponMsg::DisableWeaponChange);
            m_bWeaponChangeLocked = true;
        } else {
            g_bGunFiring = 1;
            DisableGribForFiring(true);
        }
        (void)ZNStatsRecordShot();
    } else if (CanMoveBetweenShots() && bullets > 0 && m_BulletsFired >= bullets - 1) {
        PostWeaponMessage(WeaponMsg::EnableWeaponChange);
        m_bWeaponChangeLocked = false;
        DisableGribForFiring(true);
    }
    m_State = kLaunchDelay;
    (void)ZNSetDataInt("AI.BulletCount", 0);
}

int32_t GunWeaponLogicEntity::Update(uint32_t timeMs)
{
    if (IsWeaponGameOver())
        return kUpdateDelay;
    const uint32_t now = timeMs;
    // Unsigned subtraction gives the right step even when the 32-bit clock wraps between two
    // updates.
    const uint32_t dt = gGunUpdated ? now - gPreviousGunUpdate : 0;
    gPreviousGunUpdate = now;
    gGunUpdated = true;
    // A step too large for int32_t would turn negative in the cast and lengthen the cooldown, so
    // it ends the cooldown instead. A result below zero also counts as expired.
    if (m_EffectCooldown > 0)
        m_EffectCooldown = dt >= uint32_t(INT32_MAX) ? 0 : m_EffectCooldown - int32_t(dt);
    const GunWeaponPropertiesContainer* gun = Properties();
    const uint32_t bullets = NumberOfBullets();
    const uint32_t waitForSound = gun != nullptr ? gun->GetWaitForSoundDelay() : 0;
    if (m_pWobble != nullptr)
        m_pWobble->Update(m_State == kDischarging);
    switch (m_State) {
    case kLaunchDelay:
        // The signed difference keeps the test right across a clock wrap: a fire time of
        // 0xFFFFFFFB and a now of 5 differ by 10, so the delay is over.
        if (int32_t(now - m_FireTime) >= 0) {
            // A gun without movement between shots starts its effects once here; a movable gun
            // starts them in HitScan, once for each batch that is traced.
            if (!CanMoveBetweenShots()) {
                PostWeaponMessage(WeaponMsg::GetLaunchPosition);
                XVector3 at{0.0f, 0.0f, 0.0f};
                (void)ZNGetDataVector("Weapon.GraphicalLaunchLocation", &at);
                StartDischargeEffects(at);
            }
            if (gun != nullptr && gun->GetLaserEffect())
                PostWeaponInt(WeaponMsg::LogicEntityCreated, GetTaskId());
            (void)ZNRegisterActiveObject("Firing a gun weapon", __FILE__, __LINE__, &m_Activity);
            m_State = kDischarging;
        }
        break;
    case kDischarging: {
        const uint32_t before = m_BulletsFired;
        // Saturates instead of wrapping, since a wrapped count would look as if bullets were still
        // left.
        m_BulletsFired = before > UINT32_MAX - m_BulletsPerUpdate ? UINT32_MAX : before + m_BulletsPerUpdate;
        (void)ZNSetDataInt("AI.BulletCount", int32_t(std::min<uint32_t>(m_BulletsFired, INT32_MAX)));
        uint32_t n = m_BulletsPerUpdate;
        if (m_BulletsFired >= bullets) {
            PostWeaponMessage(WeaponMsg::EndFireAnim);
            // The last batch holds only what remains: with 10 bullets in batches of 4, the third
            // update has 8 before it and fires 2. Later updates that merely wait for the discharge
            // to end get 0.
            n = before < bullets ? std::min(bullets - before, m_BulletsPerUpdate) : 0;
            // Added in 64 bits so that a late fire time plus the discharge time cannot wrap to a
            // small number and end the discharge early.
            const uint64_t dischargeEnd = uint64_t(m_FireTime) + (gun != nullptr ? gun->GetDischargeTime() : 0);
            if (uint64_t(now) > dischargeEnd) {
                StopDischargeEffects();
                m_SoundEndTime = now + waitForSound;
                m_State = kWaitDischargeSound;
            }
        } else if (CanMoveBetweenShots()) {
            // One press of a movable gun fires one batch. The batch that uses up the bullets takes
            // the branch above instead and goes on to the closing states.
            ZNSetGunBetweenShots(true);
            m_State = kSettling;
        }
        if (n > 0) {
            // Runs before AddPitch, so this batch still uses the aim from before its own recoil.
            HitScan(n);
            // The recoil throws the next batch's aim up at once.
            if (m_pWobble != nullptr)
                m_pWobble->AddPitch(0.4f);
            PostWeaponMessage(WeaponMsg::PlayFireAnim);
        }
        break;
    }
    case kSettling:
        // Damage is applied only once the scene is quiet enough; until then each update just
        // reports that the gun is waiting.
        if (ZNGetActiveObjectCount() > kMostSettlingObjects) {
            PostWeaponMessage(WeaponMsg::GunWaiting);
        } else {
            PostWeaponMessage(WeaponMsg::AboutToApplyDamage);
            PostWeaponMessage(WeaponMsg::ApplyDamage);
            PostWeaponMessage(WeaponMsg::GunWaiting);
            // Applying damage may set new objects in motion, so the count is read again. If it has
            // risen, the state stays and damage is applied again after the next calm.
            if (ZNGetActiveObjectCount() <= kMostSettlingObjects)
                m_State = kReleasing;
        }
        break;
    case kReleasing:
        if (ZNGetActiveObjectCount() > kMostSettlingObjects) {
            PostWeaponMessage(WeaponMsg::GunWaiting);
            break;
        }
        ZNSetGunBetweenShots(false);
        // A decided victory sends the gun to the closing states even with bullets left, so no
        // further shot can be fired.
        if (WeaponDataInt("VictoryEndsTurn", 0) == 1 && IsVictoryDecided()) {
            StopDischargeEffects();
            m_SoundEndTime = now + waitForSound;
            m_State = kWaitDischargeSound;
        } else {
            (void)ZNSetDataInt("Grib.WeaponDisableMovement", 0);
            // m_BulletsFired is left as it is, which is how the next press is recognised as a
            // continuation of the same use.
            m_State = kReady;
            GetWeaponWorld().StopEntityCamera();
        }
        break;
    case kWaitSoundBeforeRemoval:
        if (int32_t(now - m_SoundEndTime) > 0)
            (void)RemoveTask();
        break;
    case kWaitDischargeSound:
        // The post-fire time already runs during the sound wait, so the two delays overlap: with a
        // 300 ms sound wait and a 500 ms post-launch delay, about 200 ms remain afterwards.
        m_PostFireTime += dt;
        if (int32_t(now - m_SoundEndTime) > 0)
            m_State = kPostLaunchDelay;
        break;
    case kPostLaunchDelay:
        m_PostFireTime += dt;
        if (m_PostFireTime > (gun != nullptr ? gun->GetPostLaunchDelay() : 0)) {
            // A movable gun stopped early by a victory never had its last press, which would have
            // disabled the Grib, so that is done here.
            if (CanMoveBetweenShots() && m_BulletsFired < bullets)
                DisableGribForFiring(true);
            // The state and the bullet count must be reset by the time of clean-up: CleanUp takes
            // a gun that is not ready, or has a count above 0, as unfinished and could complete
            // the shot a second time.
            m_State = kReady;
            m_Activity.Reset();
            m_LandDamage.clear();
            m_BulletsFired = 0;
            (void)ZNSetDataInt("AI.BulletCount", 0);
            g_bGunFiring = 0;
            CompleteWeaponShot();
            if (ZNGetActiveWeaponCount() == 0 || IsVictoryDecided())
                PostWeaponMessage(WeaponMsg::WeaponDelete);
        }
        break;
    default:
        break;
    }
    return kUpdateDelay;
}

bool GunWeaponLogicEntity::IsVictoryDecided() const
{
    GetWeaponWorld().CountActiveAlliances();
    int32_t teams = 0;
    for (int32_t team = 0; team < kTeamSlotCount; ++team)
        if (const TeamDataContainer* data = ZNGetTeamData(team); data != nullptr && data->GetActive())
            ++teams;
    // At least two active teams are required, so a match with a single team is never decided. A
    // missing alliance count reads as 2, which also means undecided.
    return teams > 1 && WeaponDataInt("AllianceCount", 2) <= 1;
}

// Applies the percentage to what each bullet leaves rather than to the full health: 100 health at
// 50 percent with 2 bullets goes to 50, then 25, so the damage is 75.
int32_t GunWeaponLogicEntity::PercentageDamage(int32_t health, float percentage, uint32_t bullets)
{
    float r = float(health);
    for (uint32_t i = 0; i < bullets; ++i) {
        // The last point is taken whole, because a percentage of 1 would be truncated to nothing
        // and the Grib could never be finished off.
        if (r == 1.0f) {
            r = 0.0f;
            break;
        }
        const float step = float(WeaponTruncate(percentage * r / 100.0f));
        // Nothing more changes once a bullet takes nothing (and the last point is not reached).
        if (step == 0.0f)
            break;
        r = r - step;
    }
    return WeaponTruncate(float(health) - float(WeaponTruncate(r)));
}

// Traces all n bullets as a single ray and multiplies the damage by n. Land, water and objects
// each yield a time along the ray, with range standing for no hit, and the smallest one decides.
void GunWeaponLogicEntity::HitScan(uint32_t n)
{
    const GunWeaponPropertiesContainer* gun = Properties();
    const int32_t slot = GetActiveGribSlot();
    const GribDataContainer* g = slot < 0 ? nullptr : ZNGetGribData(slot);
    if (gun == nullptr || g == nullptr)
        return;
    if (WeaponDataInt("Turn.PayloadFired", 0) == 0)
        (void)ZNSetDataInt("Turn.PayloadFired", 1);
    PostWeaponMessage(WeaponMsg::GetLaunchPosition);
    XVector3 launch{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Weapon.GraphicalLaunchLocation", &launch);
    if (gun->GetbCanMoveBetweenShots())
        StartDischargeEffects(launch);
    XVector3 s = WeaponEyePoint(g->GetPosition(), gun->GetLogicalLaunchYOffset());
    WeaponWorld& world = GetWeaponWorld();
    world.StartRumble(gun->GetRumbleLight(), gun->GetRumbleHeavy(), s);

    // An unaimed gun uses at least 10 degrees: a stored 4 becomes 10 and gives a pitch of minus 10
    // degrees in radians. An aimed gun replaces this with the Grib's weapon angle and wobble.
    float pitch = -(std::max(gun->GetImpulseDirection().x, 10.0f) * kDegreesToRadians);
    if (gun->GetIsAimedWeapon())
        pitch = -g->GetWeaponAngle() - g->GetGunWobblePitch();
    const float yaw = g->GetGunWobbleYaw() + g->GetOrientation().y;
    XVector3 d = WeaponAimDirection(pitch, yaw, 0.0f);
    s = WeaponOffsetPoint(s, d, gun->GetLogicalPositionOffset());
    const uint32_t range = gun->GetRange();

    // Land: snapshot the hit before any other query runs.
    TrajectorySweep(s, d, XVector3{0.0f, 0.0f, 0.0f}, range, true, 0, 0xFFFFFFFFu);
    const LandCollisionQuery& land = GetLandCollisionQuery();
    const uint32_t tLand = land.IsHit(range) ? land.HitStep : range;
    const XVector3 landPoint = land.HitPoint;
    // Must precede AddLandDamage, which takes its frame, voxel and point from this record.
    SetLastLandHit(land.HitFrame, land.HitVoxel, landPoint);

    // Water.
    float waterLevel = -1.0e9f;
    (void)ZNGetDataFloat("Water.Level", &waterLevel);
    float waterTime = 0.0f;
    uint32_t tWater = range;
    // With zero acceleration the path is a straight line. Only a crossing from 0 up to, but not
    // including, range counts; behind the muzzle or beyond the range, tWater keeps the value for
    // no hit.
    if (SolveBallisticTimeToHeight(&waterTime, s, waterLevel, d, XVector3{0.0f, 0.0f, 0.0f}) && waterTime >= 0.0f &&
        waterTime < float(range))
        tWater = uint32_t(waterTime);

    // Objects: the query ends inside FindFirstSweepHit.
    m_BulletSphere.SetPosition(s);
    const uint16_t hit = m_BulletSphere.FindFirstSweepHit(d, range, world.GetActiveGribEntityId());
    uint32_t tObject = range;
    float hitDistance = 0.0f;
    CollisionObject target{};
    if (hit != kNoCollisionObject) {
        // A hit at time 0 is a Grib pressed against the muzzle (the bullet starts inside her
        // sphere) or within a unit of it: point-blank, and a hit like any other.
        const uint32_t time = CollisionManagerService::GetQueryHitTime();
        if (time < range) {
            tObject = time;
            hitDistance = CollisionManagerService::GetQuery().HitTime;
            target = CollisionManagerService::GetObject(hit);
        }
    }

    // Each branch below compares its own time with t, so a tie runs more than one: land 12, object
    // 12 and water 30 handle both the land and the object.
    const uint32_t t = std::min({tLand, tObject, tWater});
    m_LastHitPoint = XVector3{0.0f, 0.0f, 0.0f};
    if (t == range)
        return;
    // All effects share one cooldown, so the first effect of a tie can hold back the later ones,
    // and rapid batches do not each create one.
    const auto effect = [&](const XString& name, const XVector3& at) {
        if (name.GetLength() == 0 || m_EffectCooldown > 0)
            return;
        world.CreateEffect(name.c_str(), at, 0.0f);
        m_EffectCooldown = kEffectCooldown;
    };
    if (tLand == t) {
        effect(gun->GetLandCollisionFX(), landPoint);
        if (gun->GetbCanDamageLand()) {
            AddLandDamage(gun->GetLandDamageMagnitude() * float(n));
            // The impulse centre is moved back along the ray from the damage centre, which puts it
            // on the side the bullet came from.
            SendExplosion(landPoint, landPoint - d, gun->GetGribDamageMagnitude() * float(n),
                          gun->GetImpulseMagnitude(), gun->GetGribDamageRadius(), gun->GetLandDamageRadius(),
                          gun->GetImpulseRadius());
        }
        m_LastHitPoint = landPoint;
    }
    if (tObject == t) {
        // Uses the fractional hit time instead of the whole step, and must be computed before d
        // may be turned into a push direction below.
        const XVector3 p = s + d * hitDistance;
        effect(gun->GetGribCollisionFX(), p);
        if (gun->GetImpulseIsNormal()) {
            XVector3 e = p - g->GetPosition();
            e.Normalise();
            // Turns the push sideways, at right angles to the horizontal line from the Grib to the
            // hit: an offset of (0, 0, 1) gives x = 1 and z = 0, with the height part of d kept.
            d = XVector3{e.z, d.y, -e.x};
            d.Normalise();
        }
        const int32_t targetGrib = (target.Category & kCollisionGrib) != 0 ? world.GetGribSlotOfTask(target.Owner) : -1;
        const GribDataContainer* targetData = targetGrib < 0 ? nullptr : ZNGetGribData(targetGrib);
        XVector3 targetPosition{0.0f, 0.0f, 0.0f};
        bool hasTarget = false;
        if (targetData != nullptr) {
            targetPosition = targetData->GetPosition();
            // A sentry gun has no Grib record but can still supply a position for the explosion.
            // Other targets, or one whose position is not found, get a direct damage message
            // instead.
            hasTarget = true;
        } else if ((target.Category & kCollisionSentryGun) != 0) {
            hasTarget = world.GetObjectPosition(target.Owner, &targetPosition);
        }
        int32_t damage = 0;
        if (gun->GetDamageIsPercentage() && targetData != nullptr) {
            // Damage already pending is taken off first, so a Grib with energy 100 and 50 pending
            // loses 50 percent of 50, which is 25, to one bullet.
            const int32_t health = int32_t(targetData->GetEnergy()) - targetData->GetDamagePending();
            damage = PercentageDamage(health, gun->GetGribDamageMagnitude(), n);
        } else {
            damage = WeaponTruncate(float(n) * gun->GetGribDamageMagnitude());
        }
        if (hasTarget) {
            // Centred on the target itself rather than on the hit point, with a land radius of 0.
            // The impulse centre lies 2 units lower and 2 units back against the horizontal push.
            SendExplosion(targetPosition, targetPosition - XVector3{2.0f * d.x, 2.0f, 2.0f * d.z}, float(damage),
                          gun->GetImpulseMagnitude(), gun->GetGribDamageRadius(), 0.0f, gun->GetImpulseRadius());
            if (targetData != nullptr && gun->GetGribPoisonMagnitude() != 0.0f) {
                (void)ZNSetDataInt("Grib.Poison.Default", WeaponTruncate(gun->GetGribPoisonMagnitude()));
                // The strength is written to the data value above before this message names the
                // poisoned slot.
                PostWeaponInt(WeaponMsg::GribPoison, targetGrib);
            }
        } else {
            const int16_t impulseId = WeaponMsg::DamageImpulse.GetId(true);
            // An id of -1 means that the message cannot be sent, so the blow is skipped.
            if (impulseId != -1) {
                DamageImpulseMessage blow(uint16_t(impulseId), damage, d, gun->GetImpulseMagnitude(),
                                          XVector3{0.0f, 0.0f, 0.0f}, 0, false, 0, 0);
                (void)ZefSendTaskMessage(&blow, target.Owner, false);
            }
        }
        m_LastHitPoint = p;
    }
    if (tWater == t) {
        const XVector3 p = s + d * float(tWater);
        effect(gun->GetWaterCollisionFX(), p);
        m_LastHitPoint = p;
    }
}

void GunWeaponLogicEntity::ClearLandVoxelAt(LandFrameIndex frame, VoxelId voxel, const XVector3& at)
{
    LandClearVoxelMessage clear(voxel, frame);
    if (clear.GetId() != 0)
        Broadcast(&clear);
    const int16_t shapeId = WeaponMsg::LandNewShape.GetId(true);
    if (shapeId != -1) {
        LandNewShapeMessage shape(uint16_t(shapeId), at, 10.0f);
        Broadcast(&shape);
    }
}

void GunWeaponLogicEntity::SetLastLandHit(LandFrameIndex frame, VoxelId voxel, const XVector3& point)
{
    m_LastLandFrame = frame;
    m_LastLandVoxel = voxel;
    m_LastLandPoint = point;
}

void GunWeaponLogicEntity::AddLandDamage(float amount)
{
    // Small hits add up per land frame across batches. When the sum reaches the threshold the
    // voxel is cleared and the entry starts again from 0, without carrying over the excess.
    for (PendingLandDamage& entry : m_LandDamage) {
        if (entry.Frame != m_LastLandFrame)
            continue;
        entry.Damage += amount;
        if (entry.Damage >= kClearVoxelDamage) {
            ClearLandVoxelAt(entry.Frame, entry.Voxel, m_LastLandPoint);
            entry.Damage = 0.0f;
        }
        return;
    }
    // A first hit that reaches the threshold clears at once and leaves no entry behind.
    if (amount >= kClearVoxelDamage)
        ClearLandVoxelAt(m_LastLandFrame, m_LastLandVoxel, m_LastLandPoint);
    else
        m_LandDamage.push_back(PendingLandDamage{m_LastLandFrame, m_LastLandVoxel, amount});
}

void GunWeaponLogicEntity::StartDischargeEffects(const XVector3& at)
{
    const GunWeaponPropertiesContainer* gun = Properties();
    if (gun == nullptr)
        return;
    // The head camera suppresses only the visual effect; the sound below still plays.
    if (gun->GetDischargeFX().GetLength() != 0 && !GunWeaponLogicEntityHeadCameraActive())
        GetWeaponWorld().CreateEffect(gun->GetDischargeFX().c_str(), at, gun->GetDischargeFXZOffset());
    if (gun->GetDischargeSoundFX().GetLength() != 0)
        GetWeaponWorld().PlaySoundAt(gun->GetDischargeSoundFX().c_str(), at);
}

void GunWeaponLogicEntity::StopDischargeEffects()
{
    PostWeaponMessage(WeaponMsg::EndFireAnim);
    // Starts the time that both closing states add to, so this must run before kWaitDischargeSound
    // is entered.
    m_PostFireTime = 0;
    const GunWeaponPropertiesContainer* gun = Properties();
    const GribDataContainer* g = ReadActiveGribRecord();
    if (gun != nullptr && g != nullptr && gun->GetDischargeEndSoundFX().GetLength() != 0)
        GetWeaponWorld().PlaySoundAt(gun->GetDischargeEndSoundFX().c_str(), g->GetPosition());
}

void GunWeaponLogicEntity::OnDelete()
{
    StopDischargeEffects();
    m_bDeleteRequested = true;
    // A gun that has fired stays alive until its sound wait is over and Update then removes it;
    // one that has not fired is removed at once.
    if (m_BulletsFired > 0) {
        const GunWeaponPropertiesContainer* gun = Properties();
        m_SoundEndTime = WeaponNow() + (gun != nullptr ? gun->GetWaitForSoundDelay() : 0);
        m_State = kWaitSoundBeforeRemoval;
    } else {
        (void)RemoveTask();
    }
}

void GunWeaponLogicEntity::CleanUp()
{
    const uint32_t bullets = NumberOfBullets();
    // After a normal finish the gun is ready with a count of 0, so this block closes only a use
    // that was cut short.
    if (m_State != kReady || m_BulletsFired > 0) {
        g_bGunFiring = 0;
        // A movable gun deleted between its shots leaves the turn's close to the turn's end.
        const bool betweenShots =
            m_bDeleteRequested && CanMoveBetweenShots() && bullets > 0 && m_BulletsFired < bullets - 1;
        // With 4 bullets and 1 fired, a requested delete finds 1 < 3 and skips the completion.
        if (!betweenShots)
            CompleteWeaponShot();
    }
    // Releases the lock if the last press never came to do it, so the player is not left unable to
    // change weapons.
    if (m_bWeaponChangeLocked)
        PostWeaponMessage(WeaponMsg::EnableWeaponChange);
    m_bWeaponChangeLocked = false;
    m_LandDamage.clear();
    m_Activity.Reset();
    m_pWobble.reset();
    ZNSetGunBetweenShots(false);
    g_bSniperGun = 0;
    m_BulletSphere.Release();
    m_FireInterest.Reset();
    m_DeleteInterest.Reset();
    m_Weapon.Reset(); // removed, it lives on until the frame's end: the bank of its record may go first
}
