/*
 * Checks the records of player-designed weapons and writes a design into the properties of a
 * payload weapon. The Check functions return a fault text, or null for a usable record.
 * ApplyFactorySettings multiplies the values already in the target by the record's factors, so it
 * needs a target with fresh base values: a second run would scale them again. Within it detonation
 * comes before homing and the collision radius before delivery, because the later steps override
 * or scale what the earlier ones set.
 */
#include "code/brantle/weapons/WeaponFactoryDesign.h"

#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

#include <cmath>
#include <cstring>

namespace {

// Stepped factors end a little beyond their range (tenths added as floats).
constexpr float kFactorSlack = 0.001f;
// The bomber's radius factor never falls below this, whatever the count.
constexpr float kMinBomberFactor = 0.5f;

// Accepts -0.001 to 1.001. Adding 0.1 ten times as floats gives slightly more than 1, which must
// still pass; infinities and NaN do not.
bool IsFactor(float value)
{
    return std::isfinite(value) && value >= -kFactorSlack && value <= 1.0f + kFactorSlack;
}

// Both ends belong to the range.
bool IsWithin(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// A text the displays may take: bounded, no control characters. Resource names (the model's parts,
// the effects) go into the comma-separated model list and may hold no commas; the weapon's own
// name never does, so a player's "Boom, boom" is a fine name.
bool IsCleanText(const XString& text, bool resourceName = true)
{
    const char* s = text.c_str();
    // Reads at most one character beyond the limit, enough to tell a text that is too long without
    // walking through all of it.
    const size_t length = strnlen(s, kFactoryMaxText + 1);
    if (length > kFactoryMaxText)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // As unsigned, bytes from 0x80 up pass the test; as signed values they would be negative
        // and fall below 0x20.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f || (resourceName && c == ','))
            return false;
    }
    return true;
}

// The count is checked first, which bounds the loop. The texts are held to the rule for resource
// names, so a comma fails them.
bool AreCleanTexts(const MFieldArray<XString>& texts)
{
    if (texts.GetCount() > kFactoryMaxParts)
        return false;
    for (uint32_t i = 0; i < texts.GetCount(); ++i)
        if (!IsCleanText(texts[i]))
            return false;
    return true;
}

// If the list cannot be resized, the cameras stay as they were.
void SetOneCamera(PayloadWeaponPropertiesContainer* target, const char* camera)
{
    if (XString* cameras = target->m_CameraId.Edit(1))
        cameras[0] = camera;
}

void ClearCameras(PayloadWeaponPropertiesContainer* target)
{
    (void)target->m_CameraId.Edit(0); // an empty list cannot fail
}

void SetBounceDamping(PayloadWeaponPropertiesContainer* target)
{
    target->SetParallelMaxBounceDamping(0.8f);
    target->SetParallelMinBounceDamping(0.35f);
    target->SetTangentialMaxBounceDamping(0.8f);
    target->SetTangentialMinBounceDamping(0.7f);
}

// Sets every trigger for each known kind, so none is left over from the target's base values. An
// unknown kind changes only the adjustable fuse.
void ApplyDetonation(PayloadWeaponPropertiesContainer* t, const WeaponFactoryContainer& e)
{
    t->SetHasAdjustableFuse(false);
    // One impact flag drives land, object and Grib contact together.
    auto set = [t](bool expiry, bool rest, bool press, bool impact, int32_t life) {
        t->SetDetonatesOnExpiry(expiry);
        t->SetDetonatesAtRest(rest);
        t->SetDetonatesOnFirePress(press);
        t->SetDetonatesOnLandImpact(impact);
        t->SetDetonatesOnObjectImpact(impact);
        t->SetDetonatesOnGribImpact(impact);
        t->SetLifeTime(life);
    };
    switch (e.GetDetonate()) {
    case kWD_Impact:
        set(false, false, false, true, -1);
        break;
    // A fuse time of -1 stands for a fuse the player can adjust, starting at 6000 ms; any other
    // value is used as it is.
    case kWD_Fused:
        set(true, false, false, false, e.GetFuseTime() == -1 ? 6000 : e.GetFuseTime());
        if (e.GetFuseTime() == -1)
            t->SetHasAdjustableFuse(true);
        SetBounceDamping(t);
        break;
    // Goes off at the press of fire, or by itself after ten seconds if nobody presses.
    case kWD_FirePress:
        set(true, false, true, false, 10000);
        SetBounceDamping(t);
        break;
    case kWD_AtRest:
        set(false, true, false, false, 1);
        SetBounceDamping(t);
        break;
    default:
        break;
    }
}

const char* ExplosionEffect(const WeaponFactoryContainer& e, float scale, bool projectile, bool bigStrike)
{
    if (!projectile || bigStrike)
        return "ZNP_ExploCluster";
    const float damage = e.GetGribDamageMagnitude();
    const float push = e.GetPush();
    const float land = e.GetLandDamageRadius();
    const float x = (damage + push + land) / scale;
    const float largest = damage > push ? (damage > land ? damage : land) : (push > land ? push : land);
    const float y = largest / scale;
    if (x > 2.2f)
        return "ZNP_Wep_Donkey";
    if (y < 0.4f)
        return "ZNP_Explosion_Small";
    // Push must exceed both others; on a tie the size alone decides.
    if (push > land && push > damage)
        return "ZNP_Explosion_Mine";
    return y > 0.7f ? "ZNP_ExplosionX_Large" : "ZNP_ExplosionX_Med";
}

// Runs after ApplyDetonation, because with land avoidance it replaces the life time and turns on
// expiry, whatever kind of detonation was chosen.
void ApplyHoming(PayloadWeaponPropertiesContainer* t, const WeaponFactoryContainer& e)
{
    t->SetIsHoming(true);
    t->SetIsTargetingWeapon(true);
    // The homing values live in the homing record only.
    auto* homing = t->GetClass()->IsDerivedFrom(&HomingPayloadWeaponPropertiesContainer::sClass)
                       ? static_cast<HomingPayloadWeaponPropertiesContainer*>(t)
                       : nullptr;
    if (e.GetHomingAvoidLand()) {
        if (homing != nullptr) {
            homing->SetVerticalLandAvoidanceDistance(100.0f);
            homing->SetForwardLandAvoidanceDistance(100.0f);
            homing->SetVerticalLandAvoidanceForce(0.009f);
            homing->SetForwardLandAvoidanceForce(0.009f);
            homing->SetAvoidsLand(true);
            homing->SetStage2Duration(30000);
            homing->SetStage3Duration(1000);
            homing->SetMaxHomingSpeed(0.25f);
        }
        SetOneCamera(t, "HomingMissileChaseCamera");
        t->SetLifeTime(30000);
        t->SetDetonatesOnExpiry(true);
    } else {
        if (homing != nullptr)
            homing->SetAvoidsLand(false);
        SetOneCamera(t, "HomingMissileFlyCamera");
    }
}

void ApplyDelivery(PayloadWeaponPropertiesContainer* t, const WeaponFactoryContainer& e)
{
    // Runs from base power at factor 0 to full power at 1: base 0.2, maximum 1.0 and factor 0.5
    // give 0.6. It is worked out here because the branches below overwrite both ends.
    const float power = (t->GetMaxPower() - t->GetBasePower()) * e.GetProjectileMaxPower() + t->GetBasePower();
    switch (e.GetProjectileLaunchType()) {
    case kWL_Bomber: {
        t->SetIsBomberWeapon(true);
        t->SetBasePower(0.0f);
        t->SetMaxPower(0.0f);
        t->SetNumBomblets(0);
        // For a bomber the cluster count is the number of bombs in the strike, so there are no
        // bomblets.
        t->SetNumStrikeBombs(e.GetProjectileNumClusters());
        t->SetZNAnimAim("HoldAirstrike");
        t->SetZNAnimDraw("DrawAirstrike");
        t->SetZNAnimFire("FireAirstrike");
        t->SetIsAimedWeapon(false);
        t->SetIsDirectionalWeapon(false);
        t->SetIsTargetingWeapon(true);
        ClearCameras(t);
        t->SetLaunchSfx("BombWhistle");
        // More bombs are smaller bombs: 1 gives a factor of 1.95, 10 gives 1.5.
        float factor = 2.0f - 0.05f * float(e.GetProjectileNumClusters());
        if (!(factor >= kMinBomberFactor))
            factor = kMinBomberFactor;
        // Scales the radius that the caller has just taken from the record, so that must be set
        // before this function runs.
        t->SetRadius(t->GetRadius() * factor);
        t->SetScale(t->GetScale() * factor);
        t->SetWeaponType(kStrike);
        t->SetArielFx("");
        t->SetSpinSpeed(0.03f);
        t->SetOrientationOption(3);
        // Must come after ClearCameras above, which would empty the list again.
        if (e.GetDetonate() == kWD_AtRest)
            SetOneCamera(t, "FatkinsTrackCamera");
        break;
    }
    case kWL_Launched:
        t->SetIsBomberWeapon(false);
        t->SetIsPoweredWeapon(e.GetProjectilePowersUp());
        // Without powering up, base and maximum are the same, so each shot leaves with the chosen
        // power.
        if (!e.GetProjectilePowersUp())
            t->SetBasePower(power);
        t->SetMaxPower(power);
        t->SetZNAnimAim("AimBazooka");
        t->SetZNAnimHolding("HoldWFGun");
        t->SetZNAnimDraw("DrawWFGun");
        t->SetZNAnimFire("FireWFGun");
        t->SetZNAnimTaunt("TauntWFGun");
        t->SetLaunchSfx("RocketRelease");
        t->SetAttachedMesh("");
        t->SetWeaponType(kProjectile);
        break;
    case kWL_Thrown:
        t->SetIsBomberWeapon(false);
        t->SetMaxPower(power);
        t->SetIsPoweredWeapon(true);
        t->SetZNAnimAim("AimThrown");
        t->SetZNAnimDraw("DrawThrown");
        t->SetZNAnimFire("FireThrown");
        t->SetLaunchSfx("");
        t->SetSpinSpeed(0.1f);
        t->SetWeaponType(kThrown);
        break;
    default:
        break; // dropped: the dynamite's settings stay
    }
}

} // namespace

// Returns the text of the first fault found, or null. The enumerators are checked here because
// later code uses the payload id as an index into name tables.
const char* CheckWeaponFactoryRecord(const WeaponFactoryContainer& r)
{
    if (r.GetType() > kWT_Cluster)
        return "Type out of range";
    if (r.GetDetonate() > kWD_AtRest)
        return "Detonate out of range";
    if (r.GetPayloadResourceId() >= kWP_LAST)
        return "PayloadResourceId out of range";
    if (r.GetProjectileLaunchType() >= kWL_LauchLAST)
        return "ProjectileLaunchType out of range";
    if (r.GetProjectileNumClusters() > kFactoryMaxClusters)
        return "ProjectileNumClusters above 10";
    // -1 is let through because ApplyDetonation reads it as the adjustable fuse.
    if (r.GetFuseTime() < -1 || r.GetFuseTime() > kFactoryMaxFuse)
        return "FuseTime out of range";
    if (r.GetRetreatTime() < -1 || r.GetRetreatTime() > 6)
        return "RetreatTime out of range";
    if (!IsFactor(r.GetGribDamageRadius()) || !IsFactor(r.GetGribDamageMagnitude()) ||
        !IsFactor(r.GetLandDamageRadius()) || !IsFactor(r.GetPush()) || !IsFactor(r.GetProjectileMaxPower()) ||
        !IsFactor(r.GetClusterSpread()))
        return "a factor outside 0 to 1";
    if (!IsWithin(r.GetProjectileCollisionRadius(), 0.0f, 10.0f) || !IsWithin(r.GetClusterMaxSpeed(), 0.0f, 10.0f))
        return "a radius or speed out of range";
    if (!IsCleanText(r.GetName(), false) || !IsCleanText(r.GetLaunchFX()) || !IsCleanText(r.GetArielFX()) ||
        !IsCleanText(r.GetDetonationFX()))
        return "a name too long or with control characters";
    if (!AreCleanTexts(r.m_GraphicalResourceID) || !AreCleanTexts(r.m_GraphicalLocatorID))
        return "too many or unclean model parts";
    return nullptr;
}

// Checks the weapon part first, then the cluster part if the design uses it.
const char* CheckWeaponFactoryDesign(const WeaponFactoryContainer& weapon, const WeaponFactoryContainer& cluster)
{
    if (const char* fault = CheckWeaponFactoryRecord(weapon))
        return fault;
    if (weapon.GetType() != kWT_Projectile)
        return "the weapon part is no projectile";
    // Without clusters, or with a bomber, the second part plays no role, so faults in it do not
    // reject the design.
    if (weapon.GetProjectileNumClusters() == 0 || weapon.GetProjectileLaunchType() == kWL_Bomber)
        return nullptr; // the cluster part is not used
    if (const char* fault = CheckWeaponFactoryRecord(cluster))
        return fault;
    return cluster.GetType() == kWT_Cluster ? nullptr : "the cluster part is no cluster";
}

// Builds the resource name for a payload id; an id out of range gives an empty string.
std::string FactoryProjectileResourceName(uint32_t payload)
{
    static const char* const kGunProjectiles[] = {"Revolver", "Blaster", "Tank", "Ray"};
    if (payload >= kWP_LAST)
        return {};
    // The ids from kWP_Bullet up to kWP_LAST index the four names above, so a new payload in that
    // range needs a name there as well.
    if (payload >= kWP_Bullet)
        return std::string("Factory.Proj.") + kGunProjectiles[payload - kWP_Bullet];
    // The enumerator's name without its "kWP_".
    return std::string("Factory.Proj.") + (ZnEnumInfo<WeaponPayLoadEnum>().Names[payload] + 4);
}

// The divisor that spreads a bomber's strength over its bombs: 1 bomb gives 1, 4 give about 1.67,
// 10 give 3. Other launches are not reduced.
float FactoryDamageScale(const WeaponFactoryContainer& weapon)
{
    if (weapon.GetProjectileLaunchType() != kWL_Bomber)
        return 1.0f;
    return (float(weapon.GetProjectileNumClusters()) - 1.0f) / 9.0f * 2.0f + 1.0f;
}

// Writes one part of a design into t, with cluster telling the bomblet part from the main
// projectile. Homing, delivery and bomblets apply to the main projectile only.
void ApplyFactorySettings(PayloadWeaponPropertiesContainer* t, const WeaponFactoryContainer& e, float scale,
                          bool cluster, const FactorySettingsContext& context)
{
    // A scale that is no positive number would make every value below infinite or negative.
    const float s = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    const std::string projectile = FactoryProjectileResourceName(e.GetPayloadResourceId());

    // The model: each part adds its resource, a comma, its locator and a comma.
    std::string model;
    const uint32_t parts = e.m_GraphicalResourceID.GetCount();
    // Without parts the projectile's own model is used, with an empty locator. Parts A and B with
    // a single locator L give "A,L,B,,".
    if (parts == 0)
        model = projectile + ",,";
    for (uint32_t i = 0; i < parts; ++i) {
        model += e.m_GraphicalResourceID[i].c_str();
        model += ',';
        if (i < e.m_GraphicalLocatorID.GetCount())
            model += e.m_GraphicalLocatorID[i].c_str();
        model += ',';
    }
    t->SetWeaponGraphicsResourceID(model.c_str());

    const bool isProjectile = !cluster;
    const bool homing = isProjectile && e.GetHoming();
    const bool poison = e.GetPoison();
    const bool bomber = e.GetProjectileLaunchType() == kWL_Bomber;
    const bool bigStrike = isProjectile && bomber && e.GetProjectileNumClusters() >= 6;
    // A homing projectile ignores the wind, even when the match strengthens it.
    t->SetIsAffectedByWind(!homing && (context.WindEffectMore || e.GetEffectedByWind()));

    // The match set-up's scale arrives with the other peers' data: a broken one counts as none, a huge
    // one is held where the products stay finite.
    const float m = std::isfinite(context.SuperFactor) && context.SuperFactor >= 0.0f
                        ? std::fmin(context.SuperFactor, kFactoryMaxSuperFactor)
                        : 1.0f;
    // Dividing by k makes a factor equal to k give back the target's base value. With base 50, k
    // 0.65 and the other scales at 1, a factor of 0.65 gives 50 and a factor of 1 about 76.9.
    const float k = bomber ? 0.35f : 0.65f;
    t->SetLandDamageRadius(t->GetLandDamageRadius() / s / 0.65f * e.GetLandDamageRadius() * m);
    // The reach of the damage is left out of both the bomb scale and the match scale; its strength
    // below takes both.
    t->SetGribDamageRadius(t->GetGribDamageRadius() / k * e.GetGribDamageRadius());
    t->SetGribDamageMagnitude(t->GetGribDamageMagnitude() / s / k * e.GetGribDamageMagnitude() * m);
    const float push = isProjectile ? e.GetPush() * 0.8f : e.GetPush();
    t->SetImpulseMagnitude(t->GetImpulseMagnitude() / s / k * push * m);
    const float impulseRadius = t->GetImpulseRadius() / k * push;
    // The push reaches at least 48 units, however small the factor.
    t->SetImpulseRadius(impulseRadius > 48.0f ? impulseRadius : 48.0f);

    ApplyDetonation(t, e);

    const bool lazer = e.GetPayloadResourceId() == kWP_Lazer;
    // Later calls win: the poison trail replaces the record's effect, and the homing trail
    // replaces both. kWP_Lazer keeps the effect from the record.
    t->SetArielFx(e.GetArielFX());
    t->SetStopFxAtRest(poison && !lazer);
    if (poison && !lazer)
        t->SetArielFx("ZNP_ExplosionG_Tail");
    if (e.GetHoming() && !lazer)
        t->SetArielFx("ZNP_HomingMissileTrail");

    std::string effect = ExplosionEffect(e, s, isProjectile, bigStrike);
    if (poison)
        effect += ",ZNP_Explosion_Gas";
    t->SetDetonationFx(effect.c_str());

    if (homing)
        ApplyHoming(t, e);
    else
        t->SetIsHoming(false);

    // Has to precede ApplyDelivery, which multiplies this radius for a bomber.
    t->SetRadius(e.GetProjectileCollisionRadius());

    t->SetFxLocator("fuse");
    t->SetPayloadGraphicsResourceID(projectile.c_str());
    if (isProjectile) {
        ApplyDelivery(t, e);
        t->SetDisplayName("Q.Name");
    } else {
        t->SetAnimTravel("");
        t->SetScale(0.7f);
    }

    if (isProjectile && e.GetProjectileNumClusters() > 0 && !bomber) {
        t->SetNumBomblets(e.GetProjectileNumClusters());
        // The spread moves v from 0.3 to 0.8. At full spread the bomblets leave at about 0.114 to
        // 0.4, at none at about 0.043 to 0.15.
        const float v = e.GetClusterSpread() * 0.5f + 0.3f;
        t->SetBombletMaxSpeed(v / 2.0f);
        t->SetBombletMinSpeed(v / 7.0f);
        t->SetBombletMaxConeAngle(0.28f);
        t->SetBombletWeaponName("kWeaponFactoryCluster");
    } else {
        // Clears any count in the base values, so that a bomblet does not split again and a
        // bomber's count is not used twice.
        t->SetNumBomblets(0);
    }
}
