// The project's own tuning of the weapons and utilities: what each one looks like (the held
// mesh, the payload's model, the Grib's clips), and for the guns, melee weapons and the sentry
// gun the values that make them do something (bullets, range, damage, reach, health). The
// values are chosen for this game's world: a Grib stands 20 units tall and counts as a sphere of
// radius 10 for damage, gravity pulls at -0.0005 units per square millisecond, a payload leaves
// at BasePower + MaxPower x power units per millisecond, and an impulse of 0.3 throws a Grib
// about 90 units high. Each record gets a note that the bank file carries as a comment.
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "tools/databanks/DataBank.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The Grib's clips for holding a weapon (names of clips of "KQ.Grib").
struct AnimSet
{
    const char* Draw;
    // Empty for the sets that have no aiming pose, such as kPlaced and kPunch. The empty string is
    // still written to the record by ApplyLook, so it replaces any aim clip the record had before.
    const char* Aim;
    const char* Fire;
    const char* Holding;
    // Only the gun, the bat and the punch have a clip for the end of the firing; the other sets
    // leave this empty.
    const char* EndFire;
    const char* Taunt;
};

// The initialisers are positional: draw, aim, fire, hold, end of fire, taunt. Adding or moving a
// field in AnimSet shifts the clips in all of these sets without a compile error, because the
// fields are all plain strings.
const AnimSet kThrown = {"DrawThrown", "AimThrown", "FireThrown", "HoldThrown", "", "TauntThrown"};
const AnimSet kLauncher = {"DrawBazooka", "AimBazooka", "FireBazooka", "HoldBazooka", "", "TauntBazooka"};
const AnimSet kGun = {"DrawGun", "AimGun", "FireGun", "HoldGun", "EndFireGun", "TauntGun"};
const AnimSet kPlaced = {"DrawPlace", "", "FirePlace", "HoldPlace", "", "TauntPlace"};
const AnimSet kRadio = {"DrawRadio", "AimRadio", "FireRadio", "HoldRadio", "", "TauntRadio"};
const AnimSet kBat = {"DrawBat", "AimBat", "FireBat", "HoldBat", "EndFireBat", "TauntBat"};
const AnimSet kPunch = {"DrawPunch", "", "FirePunch", "HoldPunch", "EndFirePunch", "TauntPunch"};
const AnimSet kProd = {"DrawProd", "", "FireProd", "HoldProd", "", "TauntProd"};
const AnimSet kNails = {"DrawNails", "", "FireNails", "HoldNails", "", "TauntNails"};
const AnimSet kBow = {"DrawBow", "AimBow", "FireBow", "HoldBow", "", "TauntBow"};
const AnimSet kFlood = {"DrawFlood", "", "FireFlood", "HoldFlood", "", "TauntFlood"};
const AnimSet kLighter = {"DrawStarburst", "AimStarburst", "FireStarburst", "HoldStarburst", "", "TauntStarburst"};
// The factory weapon has its own draw, fire, hold and taunt clips but borrows the bazooka's aim
// clip.
const AnimSet kFactory = {"DrawWFGun", "AimBazooka", "FireWFGun", "HoldWFGun", "", "TauntWFGun"};
const AnimSet kRope = {"DrawRope", "AimRope", "FireRope", "HoldRope", "", ""};
const AnimSet kSkipGo = {"DrawSkipGo", "", "FireSkipGo", "HoldSkipGo", "", ""};
const AnimSet kSurrender = {"DrawSurrender", "", "FireSurrender", "HoldSurrender", "", ""};
const AnimSet kDrink = {"DrawRedbull", "", "FireRedbull", "HoldRedbull", "", ""};
const AnimSet kBubble = {"DrawBubble", "", "FireBubble", "HoldBubble", "", ""};
// For records that are given no clips at all. ApplyLook still copies the six empty strings, so
// using this set clears a record's clips rather than leaving them alone.
const AnimSet kNone = {"", "", "", "", "", ""};

// What a weapon looks like: the mesh in the Grib's hand, the model of its payload, its clips.
struct Look
{
    // The record name, compared whole and case-sensitively by LookOf. ApplyLook also tests it to
    // pick out the dynamite.
    const char* Name;
    const char* Held;
    // Copied only when the record's class derives from the payload container; for other classes
    // the value here has no effect.
    const char* Payload;
    // Must point at one of the sets above. ApplyLook dereferences it without a check, so a row
    // that left it null would crash.
    const AnimSet* Anims;
};

// One row per record name, since LookOf stops at the first match. Models may be shared: both
// airstrikes and the doctor's strike drop the same payload model, and four rows hold the radio. A
// record without a row keeps the graphics and clips it came with.
const Look kLooks[] = {
    {"kWeaponBazooka", "Bazooka.Weapon", "Bazooka.Payload", &kLauncher},
    {"kWeaponGrenade", "Grenade.Weapon", "Grenade.Payload", &kThrown},
    {"kWeaponClusterGrenade", "ClusterGrenade.Weapon", "ClusterGrenade.Payload", &kThrown},
    {"kWeaponAirstrike", "Radio.Weapon", "Airstrike.Payload", &kRadio},
    {"kWeaponDynamite", "Dynamite.Weapon", "Dynamite.Payload", &kPlaced},
    {"kWeaponRidoViriVavoziv", "RidoViriVavoziv.Weapon", "RidoViriVavoziv.Payload", &kThrown},
    {"kWeaponBananaBomb", "BananaBomb.Weapon", "BananaBomb.Payload", &kThrown},
    {"kWeaponLandmine", "Landmine.Weapon", "Landmine", &kPlaced},
    {"kWeaponShotgun", "Shotgun.Weapon", "", &kGun},
    {"kWeaponBaseballBat", "BaseballBat.Weapon", "", &kBat},
    {"kWeaponProd", "", "", &kProd},
    {"kWeaponFirePunch", "", "", &kPunch},
    {"kWeaponHomingMissile", "HomingMissile.Weapon", "HomingMissile.Payload", &kLauncher},
    {"kWeaponFlood", "Flood.Weapon", "", &kFlood},
    {"kWeaponSheep", "Sheep.Weapon", "Sheep.Payload", &kPlaced},
    {"kWeaponGasCanister", "GasCanister.Weapon", "GasCanister.Payload", &kThrown},
    {"kWeaponOldWoman", "OldWoman.Weapon", "OldWoman.Payload", &kPlaced},
    {"kWeaponDaredidoRodaze", "Radio.Weapon", "DaredidoRodaze.Payload", &kRadio},
    {"kWeaponSuperSheep", "SuperSheep.Weapon", "SuperSheep.Payload", &kPlaced},
    {"kWeaponStarburst", "Starburst.Weapon", "Starburst.Payload", &kLighter},
    {"kWeaponFactoryWeapon", "Bazooka.Weapon,WeaponLocator,", "Bazooka.Payload", &kFactory},
    {"kWeaponAlienAbduction", "Radio.Weapon", "", &kRadio},
    {"kWeaponFatkins", "", "Fatkins.Food", &kNone},
    {"kWeaponScouser", "Scouser.Weapon", "Scouser.Payload", &kPlaced},
    {"kWeaponNoMoreNails", "NoMoreNails.Weapon", "", &kNails},
    {"kWeaponPoisonArrow", "PoisonArrow.Weapon", "PoisonArrow.Payload", &kBow},
    {"kWeaponSentryGun", "SentryGun.Weapon", "SentryGun", &kPlaced},
    {"kWeaponSniperRifle", "SniperRifle.Weapon", "", &kGun},
    {"kWeaponSuperAirstrike", "Radio.Weapon", "Airstrike.Payload", &kRadio},
    {"kWeaponClusterBomb", "", "ClusterBomb.Payload", &kNone},
    {"kWeaponBananette", "", "Bananette.Payload", &kNone},
    {"kUtilityGirder", "", "", &kNone},
    {"kUtilityNinjaRope", "NinjaRope.Weapon", "", &kRope},
    {"kUtilitySkipGo", "SkipGo.Weapon", "", &kSkipGo},
    {"kUtilitySurrender", "Surrender.Weapon", "", &kSurrender},
    {"kUtilityRedbull", "Redbull.Weapon", "", &kDrink},
    {"kUtilityBubbleTrouble", "BubbleTrouble.Weapon", "", &kBubble},
    {"kWeaponHomingPidgeon", "", "HomingPidgeon.Payload", &kNone},
    {"kWeaponMadCow", "", "MadCow.Payload", &kNone},
    {"kWeaponFactoryHoming", "", "HomingMissile.Payload", &kNone},
    {"kWeaponFactoryCluster", "", "ClusterBomb.Payload", &kNone},
    {"ZND.DefaultCluster", "", "ClusterBomb.Payload", &kNone},
    {"kWeaponLandmineCluster", "", "Landmine", &kNone},
    {"kWeaponDoctorsStrike", "", "Airstrike.Payload", &kNone},
};

// The cameras that follow a weapon's payload (the camera records are the CamTwk bank's); a payload
// without one leaves the view on the Grib that fired it while the shot lands out of sight.
struct PayloadCamera
{
    const char* Name;
    const char* Camera;
};

// Weapons not listed here, the sheep and the airstrike for instance, keep whatever camera their
// record already has. The homing missile alone gets a chase camera instead of the tracking one.
const PayloadCamera kPayloadCameras[] = {
    {"kWeaponBazooka", "PayloadTrackCamera"},
    {"kWeaponGrenade", "PayloadTrackCamera"},
    {"kWeaponClusterGrenade", "PayloadTrackCamera"},
    {"kWeaponBananaBomb", "PayloadTrackCamera"},
    {"kWeaponGasCanister", "PayloadTrackCamera"},
    {"kWeaponRidoViriVavoziv", "PayloadTrackCamera"},
    {"kWeaponHomingMissile", "HomingMissileChaseCamera"},
};

void ApplyPayloadCamera(const std::string& name, PayloadWeaponPropertiesContainer* p)
{
    // Only the first entry of the record's camera list is written. If Edit gives back null the
    // write is skipped, and the weapon is left without this camera rather than failing the whole
    // bank.
    for (const PayloadCamera& c : kPayloadCameras)
        if (name == c.Name)
            if (XString* cameras = p->m_CameraId.Edit(1))
                cameras[0] = XString(c.Camera);
}

// Explosions that differ from the plain payload's (45 damage within 40, land 30, impulse 0.3
// within 55).
struct Blast
{
    const char* Name;
    // Damage is taken from a Grib and the two damage radii are for Gribs and land. Impulse is a
    // launch speed, so the height of a throw grows with its square: with gravity at 0.0005, 0.5
    // gives 0.5 x 0.5 / 0.001 = 250 units straight up, while 0.1 gives only 10.
    float Damage, GribRadius, LandRadius, Impulse, ImpulseRadius;
};

// In each row the land radius is smaller than the Grib radius, and the impulse radius is at least
// as large as the Grib radius. With the sheep, a Grib 70 units away is outside the damage (60) but
// still inside the push (80).
const Blast kBlasts[] = {
    {"kWeaponRidoViriVavoziv", 100.0f, 90.0f, 70.0f, 0.5f, 110.0f},
    {"kWeaponSheep", 70.0f, 60.0f, 45.0f, 0.4f, 80.0f},
    {"kWeaponSuperSheep", 75.0f, 60.0f, 45.0f, 0.4f, 80.0f},
    {"kWeaponOldWoman", 50.0f, 50.0f, 40.0f, 0.35f, 70.0f},
    {"kWeaponScouser", 60.0f, 55.0f, 40.0f, 0.35f, 75.0f},
    {"kWeaponMadCow", 50.0f, 50.0f, 40.0f, 0.35f, 70.0f},
    {"kWeaponDaredidoRodaze", 75.0f, 60.0f, 45.0f, 0.45f, 80.0f},
    {"kWeaponStarburst", 50.0f, 45.0f, 35.0f, 0.35f, 60.0f},
    {"kWeaponGasCanister", 10.0f, 30.0f, 10.0f, 0.1f, 30.0f},
    {"kWeaponPoisonArrow", 15.0f, 15.0f, 8.0f, 0.1f, 20.0f},
    {"kWeaponAirstrike", 30.0f, 30.0f, 25.0f, 0.25f, 45.0f},
    {"kWeaponSuperAirstrike", 30.0f, 30.0f, 25.0f, 0.25f, 45.0f},
    {"kWeaponDoctorsStrike", 30.0f, 30.0f, 25.0f, 0.25f, 45.0f},
    {"kWeaponFatkins", 40.0f, 35.0f, 30.0f, 0.3f, 50.0f},
    {"kWeaponLandmine", 50.0f, 45.0f, 35.0f, 0.35f, 60.0f},
};

void ApplyBlast(const std::string& name, PayloadWeaponPropertiesContainer* p)
{
    // A weapon without a row falls through untouched and keeps the plain payload's values. The
    // loop does not stop at a match, so if a name were listed twice the later row would win.
    for (const Blast& b : kBlasts)
        if (name == b.Name) {
            p->m_GribDamageMagnitude = b.Damage;
            p->m_GribDamageRadius = b.GribRadius;
            p->m_LandDamageRadius = b.LandRadius;
            // The class tuners that run later do not write any of these five fields, so what is
            // set here is what PayloadNote prints.
            p->m_ImpulseMagnitude = b.Impulse;
            p->m_ImpulseRadius = b.ImpulseRadius;
        }
}

const Look* LookOf(const std::string& name)
{
    // A linear search is enough for a table this small. The pointer returned is into the constant
    // table, so the caller does not own it and it stays valid for the whole run.
    for (const Look& look : kLooks)
        if (name == look.Name)
            return &look;
    // Not an error: TuneWeapon then skips ApplyLook and carries on with the rest of the tuning.
    return nullptr;
}

std::string Number(float value)
{
    char text[32];
    // "%g" keeps six significant digits and drops trailing zeros, so 0.3f reads "0.3" and 45.0f
    // reads "45". std::to_string would write "0.300000" and "45.000000" into the notes.
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Guns: hit-scan bullets along the aim.

std::string TuneGun(const std::string& name, GunWeaponPropertiesContainer* g)
{
    // Everything down to the name test is shared by all guns. The branches below may overwrite it,
    // so the shared values have to be set first.
    g->m_IsAimedWeapon = true;
    g->m_MinAimAngle = -80.0f; // degrees
    g->m_MaxAimAngle = 80.0f;
    g->m_bCanDamageLand = true;
    g->m_BulletRadius = 1.0f;
    g->m_WaitForSoundDelay = 500;
    g->m_PostLaunchDelay = 1000;
    g->m_LogicalLaunchYOffset = 0.0f;
    g->m_ImpulseDirection = {10.0f, 0.0f, 0.0f};
    g->m_RumbleLight = 60;
    g->m_RumbleHeavy = 120;
    g->m_DischargeFX = "ZNP_Wep_MuzzleFlash";
    g->m_LandCollisionFX = "ZNP_BulletHitLand";
    g->m_GribCollisionFX = "ZNP_BulletHitGrib";
    g->m_WaterCollisionFX = "ZNP_BulletHitWater";
    g->m_DischargeSoundFX = "GunFire";
    if (name == "kWeaponShotgun") {
        // Two shots in one turn, walking allowed between them.
        g->m_NumberOfBullets = 2;
        g->m_DischargeTime = 0;
        g->m_bCanMoveBetweenShots = true;
        g->m_Range = 1200;
        g->m_GribDamageMagnitude = 25.0f;
        g->m_GribDamageRadius = 12.0f;
        g->m_ImpulseMagnitude = 0.25f;
        g->m_ImpulseRadius = 25.0f;
        g->m_LandDamageMagnitude = 15.0f;
        g->m_LandDamageRadius = 8.0f;
        g->m_ImpulseIsNormal = true;
    } else {
        // The sniper rifle: one long, precise shot that takes half of what is left.
        g->m_Sniper = true;
        g->m_LaserEffect = true;
        g->m_NumberOfBullets = 1;
        g->m_DischargeTime = 0;
        g->m_Range = 4000;
        // Turns the magnitude below from points into a percentage: a Grib with 80 health left
        // loses 40, and one with 30 left loses 15. The note adds "percent" for the same reason.
        g->m_DamageIsPercentage = true;
        g->m_GribDamageMagnitude = 50.0f;
        g->m_GribDamageRadius = 10.0f;
        g->m_ImpulseMagnitude = 0.15f;
        g->m_ImpulseRadius = 20.0f;
        g->m_LandDamageMagnitude = 15.0f;
        g->m_LandDamageRadius = 6.0f;
        // Widens the 80 degrees set for all guns above, which works only because this runs after
        // the shared block.
        g->m_MinAimAngle = -85.0f;
        g->m_MaxAimAngle = 85.0f;
    }
    // Built from the record and not from constants, so the note follows any change of the values.
    // The shotgun gives "2 bullet(s), range 1200, Grib damage 25, impulse 0.25, land damage 15 per
    // bullet".
    return std::to_string(g->m_NumberOfBullets) + " bullet(s), range " + std::to_string(g->m_Range) + ", Grib damage " +
           Number(g->m_GribDamageMagnitude) + (g->m_DamageIsPercentage ? " percent" : "") + ", impulse " +
           Number(g->m_ImpulseMagnitude) + ", land damage " + Number(g->m_LandDamageMagnitude) + " per bullet";
}

// ---------------------------------------------------------------------------------------------
// Melee: a blow in front of the Grib.

std::string TuneMelee(const std::string& name, MeleeWeaponPropertiesContainer* m)
{
    // The aim limits are set for every melee weapon, but only the bat is marked as aimed below;
    // the punch, the prod and the nails also have no aim clip in their AnimSet.
    m->m_MinAimAngle = -45.0f;
    m->m_MaxAimAngle = 60.0f;
    m->m_LogicalLaunchYOffset = 10.0f;
    m->m_LogicalPositionOffset = {0.0f, 0.0f, 12.0f};
    m->m_PostLaunchDelay = 1000;
    m->m_RumbleLight = 80;
    m->m_RumbleHeavy = 160;
    m->m_GribCollisionFX = "ZNP_MeleeHit";
    m->m_DischargeSoundFX = "MeleeSwing";
    if (name == "kWeaponBaseballBat") {
        m->m_MeleeType = kMeleeBaseballBat;
        m->m_IsAimedWeapon = true;
        m->m_Radius = 15.0f;
        m->m_GribDamageMagnitude = 30.0f;
        m->m_GribDamageRadius = 15.0f;
        m->m_ImpulseMagnitude = 0.45f;
        m->m_ImpulseRadius = 20.0f;
        // The x component is an angle in degrees, as the note at the end prints it, and not a part
        // of a direction vector. The bat strikes at 35 degrees, the fire punch much steeper at 70
        // and the prod nearly flat at 15.
        m->m_ImpulseDirection = {35.0f, 0.0f, 0.0f};
        m->m_ZNAnimWindup = "WindupBat";
    } else if (name == "kWeaponFirePunch") {
        m->m_MeleeType = kMeleeFirepunch;
        m->m_Radius = 14.0f;
        m->m_GribDamageMagnitude = 30.0f;
        m->m_GribDamageRadius = 14.0f;
        m->m_ImpulseMagnitude = 0.35f;
        m->m_ImpulseRadius = 20.0f;
        m->m_ImpulseDirection = {70.0f, 0.0f, 0.0f};
        m->m_ZNAnimWindup = "WindupPunch";
    } else if (name == "kWeaponProd") {
        m->m_MeleeType = kMeleeProd;
        m->m_AccuracyMeter = false;
        m->m_Radius = 12.0f;
        // The prod does no damage of its own; its whole effect is the small impulse below, which
        // can still push a Grib off a ledge.
        m->m_GribDamageMagnitude = 0.0f;
        m->m_GribDamageRadius = 12.0f;
        m->m_ImpulseMagnitude = 0.12f;
        m->m_ImpulseRadius = 15.0f;
        m->m_ImpulseDirection = {15.0f, 0.0f, 0.0f};
    } else {
        // No more nails: the Grib is nailed to the ground by its tail; it takes no damage.
        m->m_MeleeType = kMeleeTailNail;
        m->m_AccuracyMeter = false;
        m->m_Radius = 10.0f;
        m->m_GribDamageMagnitude = 5.0f;
        m->m_GribDamageRadius = 10.0f;
        // Without an impulse there is no throw, so this branch sets no impulse direction; the
        // angle in the note is then whatever the record already held.
        m->m_ImpulseMagnitude = 0.0f;
        m->m_ImpulseRadius = 10.0f;
    }
    // For the bat this gives "reach 15, Grib damage 30, impulse 0.45 at 35 degrees".
    return "reach " + Number(m->m_Radius) + ", Grib damage " + Number(m->m_GribDamageMagnitude) + ", impulse " +
           Number(m->m_ImpulseMagnitude) + " at " + Number(m->m_ImpulseDirection.x) + " degrees";
}

// ---------------------------------------------------------------------------------------------
// The sentry gun: a turret that shoots at the Gribs of other teams in range each turn.

std::string TuneSentry(SentryGunWeaponPropertiesContainer* s)
{
    s->m_WeaponHealth = 60.0f;
    s->m_CollisionRadius = 10.0f;
    // With the maximum below, this makes a ring from 20 to 400 units around the gun. A Grib counts
    // as a sphere of radius 10, so one that stands right against the gun is closer than the
    // minimum.
    s->m_MinWeaponRange = 20.0f;
    s->m_MaxWeaponRange = 400.0f;
    s->m_WeaponReloadTime = 3000;
    // At this speed a half turn takes about 3.14 / 0.004 = 785 ms, well inside the 3000 ms reload
    // time.
    s->m_TurretRotationalVelocity = 0.004f; // radians per millisecond
    s->m_MaxWeaponTemp = 100.0f;
    // A tenth of the maximum temperature above, so ten such steps cover the whole scale.
    s->m_TempDelta = 10.0f;
    s->m_LogicalLaunchZOffset = 8.0f;
    s->m_ShotGribDamageMagnitude = 10.0f;
    s->m_ShotGribDamageRadius = 12.0f;
    s->m_ShotImpulseMagnitude = 0.1f;
    s->m_ShotImpulseRadius = 15.0f;
    s->m_ShotLandDamageMagnitude = 5.0f;
    s->m_ShotLandDamageRadius = 5.0f;
    s->m_WeaponDamageMagnitude = 10.0f;
    s->m_WeaponDamageRadius = 12.0f;
    // The Death values describe the blast of the gun itself, apart from the Shot values for its
    // bullets: 30 damage within 40 units against 10 within 12.
    s->m_DeathGribDamageMagnitude = 30.0f;
    s->m_DeathGribDamageRadius = 40.0f;
    s->m_DeathLandDamageRadius = 30.0f;
    s->m_DeathImpulseMagnitude = 0.3f;
    s->m_DeathImpulseRadius = 50.0f;
    s->m_PostLaunchDelay = 1000;
    s->m_LaunchDelay = 500;
    s->m_ExplosionFx = "ZNP_ExplosionX_Med";
    s->m_FireFx = "ZNP_Wep_Sentry_Fire";
    s->m_DamageFx = "ZNP_Smoke_ThinBase_Light";
    s->m_ExplosionSfx = "ExplosionLarge";
    s->m_FireSfx = "SentryFire";
    // Reads "health 60, range 20 to 400, 10 damage a shot every 3000 ms".
    return "health " + Number(s->m_WeaponHealth) + ", range " + Number(s->m_MinWeaponRange) + " to " +
           Number(s->m_MaxWeaponRange) + ", " + Number(s->m_ShotGribDamageMagnitude) + " damage a shot every " +
           std::to_string(s->m_WeaponReloadTime) + " ms";
}

// ---------------------------------------------------------------------------------------------
// Payload kinds: what the payload base leaves to each kind.

void TuneJumping(const std::string& name, JumpingPayloadWeaponPropertiesContainer* j)
{
    // Speeds are in units per millisecond, so a jump rises by its vertical speed squared over
    // 0.001. Small jumps reach about 6 to 14 units (0.08 to 0.12), less than a Grib's height of
    // 20; big ones reach about 62 to 90 (0.25 to 0.3) and clear a Grib easily.
    j->m_SmallJumpHorizontalSpeed = 0.08f;
    j->m_SmallJumpMinVerticalSpeed = 0.08f;
    j->m_SmallJumpMaxVerticalSpeed = 0.12f;
    j->m_BigJumpHorizontalSpeed = 0.1f;
    j->m_BigJumpMinVerticalSpeed = 0.25f;
    j->m_BigJumpMaxVerticalSpeed = 0.3f;
    j->m_MaxDrop = 200.0f;
    // Only the old woman gets a chance to turn back; every other jumping payload is given zero.
    j->m_ReturnProbability = name == "kWeaponOldWoman" ? 0.3f : 0.0f;
    j->m_MinTimeForSafeJump = 400;
    j->m_AnimTravel = "Walk";
    j->m_AnimSmallJump = "SmallJump";
    j->m_AnimBigJump = "BigJump";
    j->m_DetonatesOnFirePress = true;
    j->m_DetonatesOnExpiry = true;
    j->m_DetonatesWhenCantJump = true;
    // These payloads touch the ground after each jump, so going off on land impact would end them
    // at the first landing. They end by the fire button, by the fuse or when they can no longer
    // jump.
    j->m_DetonatesOnLandImpact = false;
    j->m_DetonatesOnGribImpact = false;
    j->m_LifeTime = 10000;
    j->m_IsFuseDisplayed = true;
}

void TuneFlying(FlyingPayloadWeaponPropertiesContainer* f)
{
    // Over the 15000 ms lifetime below this speed covers at most 0.35 x 15000 = 5250 units.
    f->m_FlyingSpeed = 0.35f;
    f->m_MaxPitchSpeed = 0.004f;
    // Each acceleration here is 1/200 of its maximum speed, so pitch, yaw and roll all take 200 ms
    // to go from rest to full rate. Changing one number of a pair changes how quickly the controls
    // answer.
    f->m_PitchAcceleration = 0.00002f;
    f->m_MaxYawSpeed = 0.004f;
    f->m_YawAcceleration = 0.00002f;
    f->m_MaxRollSpeed = 0.004f;
    f->m_RollAcceleration = 0.00002f;
    f->m_MaxWorldYawSpeed = 0.003f;
    f->m_Inertia = 0.9f;
    f->m_BlendTowardsHorizontal = 0.02f;
    f->m_BlendTowardsVertical = 0.02f;
    f->m_MaxAutoRollSpeed = 0.002f;
    f->m_AutoRollAcceleration = 0.00001f;
    f->m_AutoRollDelay = 500;
    f->m_YawAnimSpeed = 0.004f;
    f->m_RollAnimSpeed = 0.004f;
    f->m_AnimYaw = "AnimYaw";
    f->m_AnimRoll = "AnimRoll";
    f->m_AnimFly = "AnimFly";
    f->m_AnimFall = "AnimFall";
    f->m_FlyingGraphicsResourceID = "SuperSheep.Flying";
    f->m_LifeTime = 15000;
    f->m_DetonatesOnFirePress = true;
    f->m_DetonatesOnExpiry = true;
}

void TuneHoming(HomingPayloadWeaponPropertiesContainer* h)
{
    h->m_IsHoming = true;
    h->m_OrientationProportion = 0.2f;
    // The three stages add up to 600 + 800 + 4000 = 5400 ms. No lifetime is set here, so the fuse
    // stays as the record has it.
    h->m_Stage1Duration = 600;
    h->m_Stage2Duration = 800;
    h->m_Stage3Duration = 4000;
    h->m_MaxHomingSpeed = 0.6f;
    // From rest the full homing speed is reached after 0.6 / 0.0008 = 750 ms.
    h->m_HomingAcceleration = 0.0008f;
    h->m_AvoidsLand = true;
    h->m_VerticalLandAvoidanceDistance = 40.0f;
    h->m_ForwardLandAvoidanceDistance = 60.0f;
    // Both avoidance forces have the same size as gravity, 0.0005.
    h->m_VerticalLandAvoidanceForce = 0.0005f;
    h->m_ForwardLandAvoidanceForce = 0.0005f;
}

// The starburst is a rocket: it flies from the start, on its own model, and never walks. It closes
// its shot itself when it ends (the weapon closing it too would start the retreat clock while the
// Grib still rides it, and count the shot twice). Its fuse runs from the moment the pack is
// strapped on, 3.5 s before it takes off, and it goes off on whatever it flies into.
constexpr int32_t kStarburstTakeOffMs = 3500;
constexpr int32_t kStarburstFlightMs = 10000;

void TuneStarburst(StarburstPayloadWeaponPropertiesContainer* s)
{
    s->m_EndTurnImmediate = false;
    // Clears the walk and jump clips that TuneJumping gives, for the record must not keep them
    // when both tuners have run on it.
    s->m_AnimTravel = "";
    s->m_AnimSmallJump = "";
    s->m_AnimBigJump = "";
    s->m_DetonatesWhenCantJump = false;
    s->m_FlyingGraphicsResourceID = "Starburst.Payload";
    s->m_InitialVelocity = {0.0f, 0.2f, 0.0f};
    // The sum is 13500 ms. With the flight time alone the rocket would go off 6500 ms after taking
    // off, because the 3500 ms on the ground count too.
    s->m_LifeTime = kStarburstTakeOffMs + kStarburstFlightMs;
    s->m_DetonatesOnExpiry = true;
    // The opposite of TuneJumping, which turns land and Grib impacts off; this tuner must
    // therefore run after it.
    s->m_DetonatesOnLandImpact = true;
    s->m_DetonatesOnGribImpact = true;
    s->m_DetonatesOnObjectImpact = true;
}

void ApplyLook(const Look& look, BaseWeaponContainer* w)
{
    w->m_WeaponGraphicsResourceID = look.Held;
    w->m_ZNAnimDraw = look.Anims->Draw;
    w->m_ZNAnimAim = look.Anims->Aim;
    w->m_ZNAnimFire = look.Anims->Fire;
    w->m_ZNAnimHolding = look.Anims->Holding;
    w->m_ZNAnimEndFire = look.Anims->EndFire;
    w->m_ZNAnimTaunt = look.Anims->Taunt;
    // A stick of dynamite smoulders in the Grib's hand.
    if (std::strcmp(look.Name, "kWeaponDynamite") == 0)
        w->m_HoldParticleFX = "ZNP_FuseLarge";
    // The payload fields exist only in this family of classes, so the class test has to come
    // before the cast.
    if (w->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
        auto* p = static_cast<PayloadWeaponPropertiesContainer*>(w);
        p->m_PayloadGraphicsResourceID = look.Payload;
        // Fills the effect in only where the record names none, so a weapon's own choice is kept.
        // The size follows the damage, which is why ApplyBlast must run first: Fatkins with
        // exactly 40 gets the medium explosion, the airstrike with 30 the small one. A payload
        // without damage gets neither effect nor sound.
        if (p->m_DetonationFx.IsEmpty() && p->m_GribDamageMagnitude > 0.0f)
            p->m_DetonationFx = p->m_GribDamageMagnitude >= 40.0f ? "ZNP_ExplosionX_Med" : "ZNP_Explosion_Small";
        if (p->m_DetonationSfx.IsEmpty() && p->m_GribDamageMagnitude > 0.0f)
            p->m_DetonationSfx = "Explosion";
    }
}

// The shells a player follows across the sky leave a white smoke trail between the points their
// models name "trail1" and "trail2".
void ApplyTrail(const std::string& name, PayloadWeaponPropertiesContainer* p)
{
    static const char* const kTrailed[] = {"kWeaponBazooka", "kWeaponGrenade", "kWeaponClusterGrenade"};
    // The value searched for is a std::string, so the entries are compared by their text and not
    // by pointer.
    if (std::find(std::begin(kTrailed), std::end(kTrailed), name) == std::end(kTrailed))
        return;
    p->m_TrailBitmap = "Particle.TrailSprite_W";
    p->m_TrailLocator1 = "trail1";
    p->m_TrailLocator2 = "trail2";
    // Any length above zero also makes PayloadNote mention the trail, counted in frames.
    p->m_TrailLength = 24;
}

std::string PayloadNote(const PayloadWeaponPropertiesContainer* p)
{
    // Must be called after all the tuning, as it reports what the record holds at that moment. For
    // the sheep it starts "Grib damage 70 within 60, land radius 45, impulse 0.4 within 80"; the
    // clauses below are added only where the feature is in use.
    std::string note = "Grib damage " + Number(p->m_GribDamageMagnitude) + " within " + Number(p->m_GribDamageRadius) +
                       ", land radius " + Number(p->m_LandDamageRadius) + ", impulse " + Number(p->m_ImpulseMagnitude) +
                       " within " + Number(p->m_ImpulseRadius);
    // The speed at launch is the base plus the maximum times the player's power, so a payload that
    // is not powered has no such range to show.
    if (p->m_IsPoweredWeapon)
        note += ", speed " + Number(p->m_BasePower) + " + " + Number(p->m_MaxPower) + " x power";
    if (p->m_LifeTime > 0)
        note += ", fuse " + std::to_string(p->m_LifeTime) + " ms";
    if (p->m_NumBomblets > 0)
        note += ", " + std::to_string(p->m_NumBomblets) + " x " + p->m_BombletWeaponName.c_str();
    if (p->m_NumStrikeBombs > 0)
        note += ", " + std::to_string(p->m_NumStrikeBombs) + " bombs";
    if (p->m_TrailLength > 0)
        note += "; a white smoke trail " + std::to_string(p->m_TrailLength) + " frames long";
    return note;
}

} // namespace

// The tuning of one weapon or utility record, after the payload defaults; returns the record's
// note for the bank file.
std::string TuneWeapon(const std::string& name, BaseWeaponContainer* w)
{
    ZefClass* cls = w->GetClass();
    // These go by name and come first, because ApplyLook below reads the Grib damage to choose the
    // explosion effect.
    if (cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
        ApplyBlast(name, static_cast<PayloadWeaponPropertiesContainer*>(w));
        ApplyPayloadCamera(name, static_cast<PayloadWeaponPropertiesContainer*>(w));
        ApplyTrail(name, static_cast<PayloadWeaponPropertiesContainer*>(w));
    }
    if (const Look* look = LookOf(name))
        ApplyLook(*look, w);
    // Guns, melee weapons and the sentry gun each return their own note at once, so none of the
    // payload steps further down are applied to them.
    if (cls->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass))
        return TuneGun(name, static_cast<GunWeaponPropertiesContainer*>(w));
    if (cls->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass))
        return TuneMelee(name, static_cast<MeleeWeaponPropertiesContainer*>(w));
    if (cls->IsDerivedFrom(&SentryGunWeaponPropertiesContainer::sClass))
        return TuneSentry(static_cast<SentryGunWeaponPropertiesContainer*>(w));
    // From here on the tests do not exclude each other: a class derived from several kinds is
    // tuned by each in turn, and the later one wins where they set the same field. The lifetime,
    // for example, is 10000 from jumping, 15000 from flying and 13500 from the starburst.
    if (cls->IsDerivedFrom(&JumpingPayloadWeaponPropertiesContainer::sClass))
        TuneJumping(name, static_cast<JumpingPayloadWeaponPropertiesContainer*>(w));
    if (cls->IsDerivedFrom(&FlyingPayloadWeaponPropertiesContainer::sClass))
        TuneFlying(static_cast<FlyingPayloadWeaponPropertiesContainer*>(w));
    if (cls->IsDerivedFrom(&HomingPayloadWeaponPropertiesContainer::sClass))
        TuneHoming(static_cast<HomingPayloadWeaponPropertiesContainer*>(w));
    // Kept last of the kinds, so that its cleared clips, its own flying model and its impact
    // settings are not overwritten by the jumping and flying values.
    if (cls->IsDerivedFrom(&StarburstPayloadWeaponPropertiesContainer::sClass))
        TuneStarburst(static_cast<StarburstPayloadWeaponPropertiesContainer*>(w));
    // Every payload ends here, including plain ones that none of the kinds above matched; those
    // have only the blast, camera, trail and look applied.
    if (cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass))
        return PayloadNote(static_cast<PayloadWeaponPropertiesContainer*>(w));
    // Utilities: their tuning is in data values of the Tweak bank ("Ninja.", "Jetpack." ...).
    w->m_PostLaunchDelay = 500;
    return "utility: tuned by data values of the Tweak bank";
}
