// The weapon factory: each press of a left or right arrow in the factory list posts
// "ZNMsg.AdjustFactoryList" with a property and a direction, and changes one field of the weapon
// being built ("ZND.EditWeapon": its main part and its cluster part) within the factory's
// choices; the weapon's cost is kept, and only a weapon that costs at most 1.0 can be accepted.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Half of the 0.1 step used by StepWithWrap: wide enough to absorb float rounding at a limit,
// narrow enough that a full step past the limit still wraps.
constexpr float kFactoryStepTolerance = 0.05f;
// The highest payload number; stepping runs from 0 to 52 and round again.
constexpr int32_t kFactoryLastPayload = 52;
constexpr int32_t kHomingFuseMs = 15000;

// The order matters: position plus 1 is the family number that CycleGunPart returns, and both
// SetLocators and the projectile table in AdjustFactoryList are laid out by it.
const char* const kGunFamilies[] = {"Tank", "Ray", "Revolver", "Blaster"};
const char* const kGunParts[] = {"Body", "Barrel", "Butt", "Sight"};

// Looks the edit weapon up anew on each call and checks its class before the cast. The two parts
// inside it may still be null, so callers test them separately.
StoreWeaponFactory* FindEditWeapon()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("ZND.EditWeapon", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&StoreWeaponFactory::sClass)) {
        TeamValues::LogLine("Failed to load data resource : ZND.EditWeapon\n");
        return nullptr;
    }
    return static_cast<StoreWeaponFactory*>(record);
}

// An integer stepped within low to high: below low gives high, above high gives low.
int32_t FactoryWrapInt(int64_t value, int32_t low, int32_t high)
{
    // The value arrives as 64 bits so that a step from the edge of the 32-bit range cannot
    // overflow before it is compared. With limits 0 and 5, -1 gives 5 and 6 gives 0; a value far
    // outside also lands on a limit.
    if (value < low)
        return high;
    if (value > high)
        return low;
    return int32_t(value);
}

void StepFloat(float& value, float low, float high, bool down)
{
    value = TeamControlService::StepWithWrap(value, low, high, kFactoryStepTolerance, down);
}

// The cluster bonus: fire on goes off (poison follows the direction), else poison toggles.
void StepBonusDamage(WeaponFactoryContainer* part, bool down)
{
    // Fire is only ever switched off here, so after the first press the choice alternates between
    // poison and no bonus. From fire, "+" leads to poison and "-" to none.
    if (part->m_FireOnGround) {
        part->m_FireOnGround = false;
        part->m_Poison = !down;
    } else {
        part->m_Poison = !part->m_Poison;
    }
    part->m_DetonationFX = "ZNP_ExplosionX_Med";
}

// Returns the next fuse time in milliseconds, with -1 standing for adjustable. Positive times are
// cut to whole seconds first, while -1 is used as it is, so that it sits just below the gap at 0
// and 1.
int32_t FuseStepped(int32_t fuseMs, bool down)
{
    // The fuse steps are adjustable (-1), 2, 3, 4 and 5 seconds, round in either direction.
    const int64_t seconds = (fuseMs > 0 ? fuseMs / 1000 : fuseMs) + (down ? -1 : 1);
    // Stepping down from adjustable gives -2, which wraps to five seconds.
    if (seconds < -1)
        return 5000;
    // 5000 stepped up gives 6 and so returns to adjustable. A homing fuse of 15000 also lands here
    // in either direction, as 16 or 14.
    if (seconds > 5)
        return -1;
    if (seconds == -1)
        return -1;
    // The steps 0 and 1 are not offered, so they are jumped in the direction of travel: adjustable
    // stepped up gives 0 and becomes 2000, and 2000 stepped down gives 1 and becomes -1.
    if (seconds == 0 || seconds == 1)
        return down ? -1 : 2000;
    return int32_t(seconds * 1000);
}

// Puts one part back to common starting values, so that no homing, bonus, fuse or cluster choice
// of the former launch type carries over. Name, payload and Grib damage are left as they are.
void ResetForLaunchType(WeaponFactoryContainer* part, bool cluster)
{
    part->m_Homing = false;
    part->m_EffectedByWind = false;
    part->m_FireOnGround = false;
    part->m_Poison = false;
    part->m_HomingAvoidLand = false;
    part->m_FuseTime = -1;
    part->m_ProjectileCollisionRadius = 1.0f;
    part->m_Detonate = kWD_Impact;
    part->m_ProjectileNumClusters = 0;
    part->m_ClusterMaxSpeed = 0.0f;
    part->m_ClusterSpread = 0.3f;
    part->m_LandDamageRadius = 0.6f;
    part->m_Push = 0.6f;
    part->m_DetonationFX = "ZNP_ExplosionX_Med";
    part->m_RetreatTime = -1;
    // These lines must follow the common values, because they overwrite the retreat time and the
    // explosion effect for the cluster part.
    if (cluster) {
        part->m_ProjectilePowersUp = false;
        part->m_ProjectileMaxPower = 0.0f;
        part->m_RetreatTime = 0;
        part->m_DetonationFX = "ZNP_ExploCluster";
    }
}

// Names the four attachment points for the gun family of the body, in the order body, barrel,
// butt, sight. The family is numbered from 1 as CycleGunPart returns it.
void SetLocators(WeaponFactoryContainer* weapon, uint32_t family)
{
    // Edit gives a writable list of four entries; when it yields none, the weapon's locators are
    // not filled.
    XString* locators = weapon->m_GraphicalLocatorID.Edit(4);
    if (locators == nullptr)
        return;
    // The Blaster names differ in letter case and carry "Root" in all four entries, so they cannot
    // be built from a prefix like the others.
    if (family == 4) {
        locators[0] = "BLASTER_body_Root_locator";
        locators[1] = "BLASTER_Barrel_Root_locator";
        locators[2] = "BLASTER_Butt_Root_locator";
        locators[3] = "BLASTER_sight_Root_locator";
        return;
    }
    static const char* const kPrefixes[] = {"TANK", "RAY_GUN", "REVOLVER_GUN"};
    // A family outside 1 to 3 falls back to the first prefix, which keeps the index inside the
    // table.
    const std::string prefix = kPrefixes[family >= 1 && family <= 3 ? family - 1 : 0];
    locators[0] = (prefix + "_body_locator").c_str();
    locators[1] = (prefix + "_barrel_root_locator").c_str();
    locators[2] = (prefix + "_butt_root_locator").c_str();
    locators[3] = (prefix + "_sight_root_locator").c_str();
}

} // namespace

// Moves a value by 0.1 and wraps it at the limits. Between 0 and 1, 1.0 stepped up gives 1.1,
// which is above 1.05 and returns 0; 0.0 stepped down gives -0.1, which is below -0.05 and returns
// 1.
float TeamControlService::StepWithWrap(float value, float low, float high, float tolerance, bool down)
{
    // The NaN test has to come before the range tests: every comparison with NaN is false, so it
    // would otherwise fall through and be returned.
    const float v = value + (down ? -0.1f : 0.1f);
    // A value from a hostile record (NaN) starts again at the bottom.
    if (std::isnan(v))
        return low;
    if (v < low - tolerance)
        return high;
    // The second half catches a value just under the bottom, such as -0.00001 left by rounding,
    // and pins it to low instead of wrapping to high.
    if (v > high + tolerance || v < low)
        return low;
    // Likewise a value slightly over the top is pinned: 0.92 stepped up gives 1.02 and returns
    // 1.0, so the next press wraps from the exact limit.
    if (v > high)
        return high;
    return v;
}

// Finds the mesh name among the eight variants of its part and writes the neighbouring one to
// next. The result is the new family from 1 to 4, or 0 for an unknown name, in which case next
// repeats the mesh. A direction of 0 counts as forward.
uint32_t TeamControlService::CycleGunPart(const std::string& mesh, int32_t direction, std::string* next)
{
    *next = mesh;
    for (uint32_t f = 0; f < 4; ++f) {
        for (const char* part : kGunParts) {
            const std::string plain = std::string("Factory.") + kGunFamilies[f] + "Gun" + part;
            const bool isPlain = mesh == plain;
            const bool isOne = mesh == plain + "1";
            if (!isPlain && !isOne)
                continue;
            // The eight variants of a part in order: Tank, Tank1, Ray, Ray1, ... Blaster1.
            const uint32_t index = f * 2 + (isOne ? 1 : 0);
            // Adding 7 modulo 8 is a step back without a negative number: from Tank, index 0, it
            // gives 7, which is Blaster1.
            const uint32_t stepped = (index + (direction < 0 ? 7u : 1u)) % 8;
            // Two variants make up each family, so halving gives the family and the lowest bit
            // says whether the name ends in "1". "Factory.RayGunBarrel1" is index 3; forward gives
            // 4, hence "Factory.RevolverGunBarrel" and a result of 3.
            const uint32_t family = stepped / 2;
            *next = std::string("Factory.") + kGunFamilies[family] + "Gun" + part + ((stepped & 1) != 0 ? "1" : "");
            return family + 1;
        }
    }
    return 0;
}

// Adds up the price of a weapon from the rate table of its launch type: flat amounts for switches,
// and rate times value times 10 for the sliding settings. The sum is also published for display.
// An unknown launch type or an absent table leaves it at 0.
float TeamControlService::ComputeWeaponCost(const WeaponFactoryContainer& w, const WeaponFactoryContainer& c)
{
    auto table = [](const char* name, const void* cls) -> const XContainer* {
        XContainer* record = nullptr;
        // The table is looked up by name and its class tested, because each case casts the result
        // to its own table type without a further check.
        if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
            !record->GetClass()->IsDerivedFrom(static_cast<const ZefClass*>(cls)))
            return nullptr;
        return record;
    };
    float cost = 0.0f;
    auto damage = [&](float land, float push, float grib, float wl, float wp, float wg) {
        // The factor 10 turns a setting into its number of 0.1 steps, so a rate is the price of
        // one step. With a rate of 0.02, a land radius of 0.6 adds 0.6 * 0.02 * 10 = 0.12.
        cost += land * wl * 10.0f;
        cost += push * wp * 10.0f;
        cost += grib * wg * 10.0f;
    };
    switch (w.GetProjectileLaunchType()) {
    case kWL_Bomber: {
        const auto* t = static_cast<const WeaponFactoryAirstrikeCostContainer*>(
            table("WeaponFactoryAirstrikeCost", &WeaponFactoryAirstrikeCostContainer::sClass));
        if (t == nullptr)
            break;
        // The bomblet price is charged once, whatever the number of bomblets, and the cluster part
        // plays no role in an air strike's cost.
        cost += t->m_BombletCost;
        if (w.m_EffectedByWind)
            cost += t->m_WindCost;
        if (w.m_Detonate == kWD_Impact)
            cost += t->m_DetonateImpactCost;
        else if (w.m_Detonate == kWD_AtRest)
            cost += t->m_DetonateAtRestCost;
        if (w.m_Poison)
            cost += t->m_PoisonCost;
        damage(t->m_LandDamageRadiusCost, t->m_PushCostCost, t->m_GribDamageCost, w.m_LandDamageRadius, w.m_Push,
               w.m_GribDamageMagnitude);
        break;
    }
    case kWL_Launched: {
        const auto* t = static_cast<const WeaponFactoryLanchedCostContainer*>(
            table("WeaponFactoryLaunchedCost", &WeaponFactoryLanchedCostContainer::sClass));
        if (t == nullptr)
            break;
        if (w.m_ProjectilePowersUp)
            cost += t->m_PowersUpCost;
        cost += t->m_MaxPowerCost * w.m_ProjectileMaxPower * 10.0f;
        // Homing and wind exclude each other in the price: a homing weapon pays nothing for wind
        // even when that switch is on, and avoiding land is charged only together with homing.
        if (w.m_Homing) {
            cost += t->m_HomingCost;
            if (w.m_HomingAvoidLand)
                cost += t->m_HomingAvoidLandCost;
        } else if (w.m_EffectedByWind) {
            cost += t->m_WindCost;
        }
        if (w.m_Poison)
            cost += t->m_PoisonCost;
        damage(t->m_LandDamageRadiusCost, t->m_PushCostCost, t->m_GribDamageCost, w.m_LandDamageRadius, w.m_Push,
               w.m_GribDamageMagnitude);
        // The cluster part is priced only when the weapon releases clusters; its settings cost
        // nothing while the number is 0. The number itself does not scale the price.
        if (w.m_ProjectileNumClusters != 0) {
            cost += t->m_ClustersCost;
            cost += t->m_ClusterSpreadCost * c.m_ClusterSpread * 10.0f;
            if (c.m_Detonate == kWD_Impact)
                cost += t->m_ClusterDetonateImpactCost;
            else if (c.m_Detonate == kWD_AtRest)
                cost += t->m_ClusterDetonateRest;
            damage(t->m_ClusterLandDamageRadiusCost, t->m_ClusterPushCostCost, t->m_ClusterGribDamageCost,
                   c.m_LandDamageRadius, c.m_Push, c.m_GribDamageMagnitude);
        }
        break;
    }
    case kWL_Thrown:
    case kWL_Dropped: {
        const auto* t = static_cast<const WeaponFactoryThrownCostContainer*>(
            table("WeaponFactoryThrownCost", &WeaponFactoryThrownCostContainer::sClass));
        if (t == nullptr)
            break;
        cost += t->m_MaxPowerCost * w.m_ProjectileMaxPower * 10.0f;
        if (w.m_EffectedByWind)
            cost += t->m_WindCost;
        // Each detonation mode has its own price here, unlike a launched weapon, whose main
        // detonation mode is not charged.
        if (w.m_Detonate == kWD_Impact)
            cost += t->m_DetonateImpactCost;
        else if (w.m_Detonate == kWD_Fused)
            cost += t->m_FuseAdjustableCost;
        else if (w.m_Detonate == kWD_FirePress)
            cost += t->m_DetonateUserCost;
        else if (w.m_Detonate == kWD_AtRest)
            cost += t->m_DetonateAtRestCost;
        if (w.m_Poison)
            cost += t->m_PoisonCost;
        damage(t->m_LandDamageRadiusCost, t->m_PushCostCost, t->m_GribDamageCost, w.m_LandDamageRadius, w.m_Push,
               w.m_GribDamageMagnitude);
        if (w.m_ProjectileNumClusters != 0) {
            cost += t->m_ClustersCost;
            cost += t->m_ClusterSpreadCost * c.m_ClusterSpread * 10.0f;
            if (c.m_Detonate == kWD_Impact)
                cost += t->m_ClusterDetonateImpactCost;
            else if (c.m_Detonate == kWD_AtRest)
                cost += t->m_ClusterDetonateRest;
            damage(t->m_ClusterLandDamageRadiusCost, t->m_ClusterPushCostCost, t->m_ClusterGribDamageCost,
                   c.m_LandDamageRadius, c.m_Push, c.m_GribDamageMagnitude);
        }
        break;
    }
    default:
        break;
    }
    (void)ZNSetDataFloat("ZNFE.WFCost", cost); // without the display value the cost is only returned
    return cost;
}

// Compares the edit weapon with its backup and returns true only when it differs and is
// affordable. "Q.WeaponChanged" reports the difference alone, while the value named by dataName
// gets the combined result. When a record or an edit part is missing, neither value is written.
bool TeamControlService::CheckWeaponChanged(const char* dataName)
{
    StoreWeaponFactory* edit = FindEditWeapon();
    const auto* backup =
        static_cast<StoreWeaponFactory*>(TeamValues::FindRecord("ZND.BackupWeapon", &StoreWeaponFactory::sClass));
    if (edit == nullptr || backup == nullptr || edit->m_Weapon.Get() == nullptr || edit->m_Cluster.Get() == nullptr)
        return false;
    auto differs = [](const WeaponFactoryContainer* a, const WeaponFactoryContainer* b) {
        // Two absent parts count as equal and a single absent one as a difference, so a backup
        // without a part makes the weapon read as changed.
        if (a == nullptr || b == nullptr)
            return a != b;
        if (!(a->m_Name == b->m_Name.c_str()) || a->m_Type != b->m_Type || a->m_Detonate != b->m_Detonate ||
            a->m_Homing != b->m_Homing || a->m_HomingAvoidLand != b->m_HomingAvoidLand ||
            a->m_EffectedByWind != b->m_EffectedByWind || a->m_FireOnGround != b->m_FireOnGround ||
            a->m_Poison != b->m_Poison || a->m_RetreatTime != b->m_RetreatTime ||
            a->m_GribDamageRadius != b->m_GribDamageRadius || a->m_GribDamageMagnitude != b->m_GribDamageMagnitude ||
            a->m_LandDamageRadius != b->m_LandDamageRadius ||
            a->m_ProjectileCollisionRadius != b->m_ProjectileCollisionRadius || a->m_Push != b->m_Push ||
            a->m_FuseTime != b->m_FuseTime || !(a->m_LaunchFX == b->m_LaunchFX.c_str()) ||
            !(a->m_ArielFX == b->m_ArielFX.c_str()) || !(a->m_DetonationFX == b->m_DetonationFX.c_str()) ||
            a->m_PayloadResourceId != b->m_PayloadResourceId ||
            a->m_ProjectileLaunchType != b->m_ProjectileLaunchType ||
            a->m_ProjectilePowersUp != b->m_ProjectilePowersUp ||
            a->m_ProjectileNumClusters != b->m_ProjectileNumClusters ||
            a->m_ProjectileMaxPower != b->m_ProjectileMaxPower || a->m_ClusterSpread != b->m_ClusterSpread ||
            a->m_ClusterMaxSpeed != b->m_ClusterMaxSpeed ||
            a->m_GraphicalResourceID.GetCount() != b->m_GraphicalResourceID.GetCount())
            return true;
        // The counts were found equal above, so one index serves both lists.
        for (uint32_t i = 0; i < a->m_GraphicalResourceID.GetCount(); ++i)
            if (!(a->m_GraphicalResourceID[i] == b->m_GraphicalResourceID[i].c_str()))
                return true;
        return false;
    };
    const bool changed = differs(edit->m_Weapon.Get(), backup->m_Weapon.Get()) ||
                         differs(edit->m_Cluster.Get(), backup->m_Cluster.Get());
    SetDataNumber("Q.WeaponChanged", changed ? 1 : 0);
    // The cost is worked out only for a changed weapon; an unchanged one yields false whatever it
    // costs.
    const bool result = changed && ComputeWeaponCost(*edit->m_Weapon.Get(), *edit->m_Cluster.Get()) <= 1.0f;
    if (dataName != nullptr && dataName[0] != '\0')
        SetDataNumber(dataName, result ? 1 : 0);
    return result;
}

// Applies one press to the main part w or the cluster part c, depending on the property name. An
// argument of "-" steps down and anything else steps up; the payload also accepts a number.
// Afterwards the list, the mesh and the changed state are refreshed, even when the property was
// not recognised.
void TeamControlService::AdjustFactoryList(const char* property, const char* argument)
{
    // Set before the checks, so the flag is raised even when the press ends up changing nothing.
    m_ChangedTeam = true;
    StoreWeaponFactory* edit = FindEditWeapon();
    if (edit == nullptr || property == nullptr)
        return;
    WeaponFactoryContainer* w = edit->m_Weapon.Get();
    WeaponFactoryContainer* c = edit->m_Cluster.Get();
    if (w == nullptr || c == nullptr) {
        TeamValues::LogLine("Failed to load data resource : ZND.EditWeapon\n");
        return;
    }
    const std::string p = property;
    const std::string arg = argument != nullptr ? argument : "";
    const bool down = arg == "-";
    const int32_t step = down ? -1 : 1;
    // Read once before any change, so the branches below judge by the type the weapon had when the
    // key was pressed.
    const int32_t launch = int32_t(w->GetProjectileLaunchType());
    // The text after "LaunchType" names the wanted type. Without a known name the type moves on
    // from Launched to Thrown to Bomber and back to Launched, whatever the direction; Dropped
    // leads to Bomber and is reached only by name.
    if (p.compare(0, 10, "LaunchType") == 0) {
        const std::string kind = p.substr(10);
        int32_t wanted = kind == "Launched"       ? kWL_Launched
                         : kind == "Thrown"       ? kWL_Thrown
                         : kind == "Dropped"      ? kWL_Dropped
                         : kind == "Airstrike"    ? kWL_Bomber
                         : launch == kWL_Bomber   ? kWL_Launched
                         : launch == kWL_Launched ? kWL_Thrown
                                                  : kWL_Bomber;
        // Choosing the current type again must not reset the weapon, so it leaves before the
        // reset, the load and the refresh.
        if (wanted == launch)
            return;
        w->SetProjectileLaunchType(WeaponFactoryLaunchEnum(wanted));
        ResetForLaunchType(w, false);
        ResetForLaunchType(c, true);
        // The name and the two text values are copied before the load and put back after it, so
        // the player's naming outlasts the switch. A std::string is needed, as a pointer into the
        // old part could dangle once that part is replaced.
        const std::string name = w->m_Name.c_str();
        const std::string newName = TeamValues::Text("Q.WeaponNewName");
        const std::string nameWeapon = TeamValues::Text("Q.NameWeapon");
        if (wanted == kWL_Bomber) {
            LoadWeapon("1");
        } else if (wanted == kWL_Launched) {
            LoadWeapon("");
        } else if (wanted == kWL_Thrown) {
            LoadWeapon("2");
        } else {
            for (WeaponFactoryContainer* part : {w, c})
                part->SetPayloadResourceId(kWP_Classic);
            w->m_ProjectilePowersUp = false;
            w->m_ProjectileMaxPower = 0.01f;
            w->m_Detonate = kWD_Fused;
            w->m_FuseTime = -1;
            c->m_Detonate = kWD_Impact;
            c->m_FuseTime = -1;
            w->m_ArielFX = "ZNP_FuseLarge";
            (void)w->m_GraphicalResourceID.Edit(0); // an empty list cannot fail
            (void)w->m_GraphicalLocatorID.Edit(0);
            LoadWeapon("FETXT.ChatterBomb");
        }
        // Loading replaced the edit copy's parts.
        if (WeaponFactoryContainer* loaded = edit->m_Weapon.Get())
            loaded->m_Name = name.c_str();
        TeamValues::SetText("Q.WeaponNewName", newName.c_str());
        TeamValues::SetText("Q.NameWeapon", nameWeapon.c_str());
        edit->m_StockWeapon = false;
    } else if (p == "NoOfCluster") {
        // Widened to 64 bits before the step, since the stored count is unsigned and 0 stepped
        // down must become -1. An air strike runs from 1 to 10, so it always keeps a bomblet; the
        // other types run from 0 to 5, where 0 means no clusters.
        const int64_t value = int64_t(w->m_ProjectileNumClusters) + step;
        w->m_ProjectileNumClusters =
            uint32_t(launch == kWL_Bomber ? FactoryWrapInt(value, 1, 10) : FactoryWrapInt(value, 0, 5));
    } else if (p == "RetreatTime") {
        // The range includes -1, the value ResetForLaunchType gives the main part, so a press can
        // return to it: 6 stepped up gives -1.
        w->m_RetreatTime = FactoryWrapInt(int64_t(w->m_RetreatTime) + step, -1, 6);
    } else if (p == "EffectedByWind" || p == "XXXXXXXXXX") {
        w->m_EffectedByWind = !w->m_EffectedByWind;
    } else if (p == "EffectedByWindCluster") {
        c->m_EffectedByWind = !c->m_EffectedByWind;
    } else if (p == "PowerUp") {
        w->m_ProjectilePowersUp = !w->m_ProjectilePowersUp;
    } else if (p == "Homing") {
        if (w->m_Homing) {
            w->m_Homing = false;
        } else {
            // Switching homing on also fixes the fuse at 15 seconds and starts with land avoidance
            // off, so that an earlier choice of it is not carried over.
            w->m_Homing = true;
            w->m_FuseTime = kHomingFuseMs;
            w->m_HomingAvoidLand = false;
        }
    } else if (p == "AvoidLand") {
        w->m_HomingAvoidLand = !w->m_HomingAvoidLand;
    } else if (p == "HomingCluster") {
        if (c->m_Homing) {
            c->m_Homing = false;
        } else {
            // A homing cluster drops wind and goes off on impact, which replaces any detonation
            // mode chosen before.
            c->m_Homing = true;
            c->m_EffectedByWind = false;
            c->m_Detonate = kWD_Impact;
            c->m_FuseTime = kHomingFuseMs;
        }
    } else if (p == "ClusterSpread") {
        StepFloat(c->m_ClusterSpread, 0.0f, 1.0f, down);
        // The spread is kept equal in both parts; the cost reads the cluster part's copy.
        w->m_ClusterSpread = c->m_ClusterSpread;
    } else if (p == "MaxPower") {
        StepFloat(w->m_ProjectileMaxPower, 0.0f, 1.0f, down);
    } else if (p == "MaxPowerCluster") {
        // The bottom is 0.1 rather than 0, so a cluster's power never steps to nothing: 0.1
        // stepped down wraps to 1.0.
        StepFloat(c->m_ProjectileMaxPower, 0.1f, 1.0f, down);
    } else if (p == "Payload") {
        // A launched weapon takes its projectile from the barrel instead, so this property leaves
        // it alone.
        if (launch != kWL_Launched) {
            int64_t payload = 0;
            // A leading digit selects a payload directly. Nine digits fit a 32-bit long; a longer
            // text is replaced by 53, which is past the last payload and wraps to 0, just as "60"
            // does.
            if (!arg.empty() && arg[0] >= '0' && arg[0] <= '9')
                payload = arg.size() <= 9 ? std::atol(arg.c_str()) : int64_t(kFactoryLastPayload) + 1;
            else
                payload = int64_t(w->GetPayloadResourceId()) + step;
            const int32_t chosen = FactoryWrapInt(payload, 0, kFactoryLastPayload);
            w->SetPayloadResourceId(WeaponPayLoadEnum(chosen));
            c->SetPayloadResourceId(WeaponPayLoadEnum(chosen));
        }
    } else if (p == "Detonation") {
        // The four modes are stepped in a ring from 0 to 3. For an air strike the loop keeps
        // stepping in the same direction until it meets one of its two allowed modes.
        int32_t detonate = FactoryWrapInt(int64_t(w->m_Detonate) + step, 0, 3);
        // An air strike's bombs go off on impact or at rest only.
        while (launch == kWL_Bomber && detonate != kWD_Impact && detonate != kWD_AtRest)
            detonate = FactoryWrapInt(int64_t(detonate) + step, 0, 3);
        w->m_Detonate = WeaponFactoryDetonateEnum(detonate);
        if (launch == kWL_Dropped)
            w->m_ArielFX = "ZNP_FuseLarge";
        // The fuse follows the mode at once, so a time set for the former mode does not linger: 7
        // seconds for fire press, 2 at rest, and -1 for the others.
        w->m_FuseTime = detonate == kWD_FirePress ? 7000 : detonate == kWD_AtRest ? 2000 : -1;
    } else if (p == "DetonationCluster") {
        // Clusters of launched and thrown weapons alternate between impact and at rest, the two
        // modes the cost tables price for them. Any other mode goes to impact first.
        if (launch == kWL_Launched || launch == kWL_Thrown)
            c->m_Detonate = c->m_Detonate == kWD_Impact ? kWD_AtRest : kWD_Impact;
        else
            c->m_Detonate = WeaponFactoryDetonateEnum(FactoryWrapInt(int64_t(c->m_Detonate) + step, 0, 3));
        const int32_t d = c->m_Detonate;
        c->m_FuseTime = d == kWD_Fused ? 5000 : d == kWD_FirePress ? 6000 : d == kWD_AtRest ? 2000 : -1;
    } else if (p == "FuseLengthCluster") {
        // Cluster fuses have no adjustable step and run from 2 to 5 seconds: 5000 stepped up gives
        // 6 and returns 2000, 2000 stepped down gives 1 and returns 5000. A fuse of -1 divides to
        // 0, so either direction gives 5000.
        const int64_t seconds = int64_t(c->m_FuseTime / 1000) + step;
        c->m_FuseTime = int32_t(seconds < 2 ? 5 : seconds > 5 ? 2 : seconds) * 1000;
    } else if (p == "FuseLength") {
        w->m_FuseTime = FuseStepped(w->m_FuseTime, down);
    } else if (p == "BonusDamage") {
        StepBonusDamage(w, down);
    } else if (p == "BonusDamageCluster") {
        StepBonusDamage(c, down);
    } else if (p == "LandDamage" || p == "LandDamageCluster") {
        WeaponFactoryContainer* part = p == "LandDamage" ? w : c;
        StepFloat(part->m_LandDamageRadius, 0.0f, 1.0f, down);
    } else if (p == "GribDamage" || p == "GribDamageCluster") {
        WeaponFactoryContainer* part = p == "GribDamage" ? w : c;
        StepFloat(part->m_GribDamageMagnitude, 0.0f, 1.0f, down);
    } else if (p == "BlastStrength" || p == "BlastStrengthCluster") {
        WeaponFactoryContainer* part = p == "BlastStrength" ? w : c;
        StepFloat(part->m_Push, 0.0f, 1.0f, down);
    } else if (p == "WeaponBody" || p == "WeaponBarrel" || p == "WeaponButt" || p == "WeaponSight") {
        // The entry numbers follow the order in which SetLocators writes its names: body, barrel,
        // butt, sight.
        const uint32_t entry = p == "WeaponBody" ? 0 : p == "WeaponBarrel" ? 1 : p == "WeaponButt" ? 2 : 3;
        // A weapon without its four parts (a dropped one) has none to cycle.
        if (entry < w->m_GraphicalResourceID.GetCount()) {
            std::string next;
            const uint32_t family = CycleGunPart(w->m_GraphicalResourceID[entry].c_str(), step, &next);
            XString* parts = w->m_GraphicalResourceID.Edit(w->m_GraphicalResourceID.GetCount());
            if (parts != nullptr)
                parts[entry] = next.c_str();
            // The body decides the locators for all four parts, and the barrel decides the
            // projectile; butt and sight change only their own mesh. Family 0, an unknown mesh,
            // must be kept out because family - 1 indexes the projectile table.
            if (entry == 0 && family != 0) {
                SetLocators(w, family);
            } else if (entry == 1 && family != 0) {
                static const WeaponPayLoadEnum kFamilyProjectiles[] = {kWP_Rocket, kWP_Lazer, kWP_Bullet, kWP_Bomb};
                w->SetPayloadResourceId(kFamilyProjectiles[family - 1]);
                // Only a launched weapon shows a trail, with a plasma one for the Ray barrel,
                // family 2; for the other types the effect is cleared.
                if (launch == kWL_Launched)
                    w->m_ArielFX = family == 2 ? "LOC^ZNP_PlasmaBomb" : "ZNP_BazookaTrailPack";
                else
                    w->m_ArielFX = "";
            }
        }
    } else if (p == "PageNext") {
        // Pages stop at both ends instead of wrapping.
        if (m_FactoryPage < m_FactoryPageCount - 1)
            ++m_FactoryPage;
    } else if (p == "PagePrev") {
        if (m_FactoryPage > 0)
            --m_FactoryPage;
    }
    // This comes after the change, since the list, the mesh and the check that follows all have to
    // see the new values. That check also brings the displayed cost up to date for a changed
    // weapon.
    RebuildFactoryList();
    TeamValues::Broadcast("ZNMsg.BuildFactoryMesh");
    (void)CheckWeaponChanged("Q.Changed");
    // The drive tests press the next key once the change is logged.
    TeamValues::LogLine("The weapon factory adjusts " + p.substr(0, 40) + " " + arg.substr(0, 40) + "\n");
}
