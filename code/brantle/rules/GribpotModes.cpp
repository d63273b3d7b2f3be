/*
 * Maps a mode id to its key, text template and record switch through one constant table whose row
 * number is the id. The lookups check the range before they index and return null outside it, so
 * callers may pass an unchecked id. They differ at 0: the template lookup accepts it, while the
 * key and switch lookups start at 1. The table holds no state, and a switch is found only when a
 * record is supplied.
 */
#include "code/brantle/rules/GribpotModes.h"

#include "code/brantle/data/world/GribPotContainer.h"

#include <iterator>

namespace {

// One row serves whichever record is passed in, because Switch names a member and not an address.
struct ModeRow
{
    // Null only in row 0.
    const char* Key;
    // A printf format with a single %s, which the caller fills with the kind of text it wants.
    const char* Template;
    // Null marks a row that turns nothing on.
    bool GribPotContainer::*Switch;
};

// By mode id; row 0 is the empty reel, which has only a template.
const ModeRow kModes[] = {
    {nullptr, "FETXT.%s.Empty", nullptr},
    {"Nothing", "FETXT.%s.Empty", nullptr},
    {"SuperExplosives", "FETXT.%s.SuperExplos", &GribPotContainer::m_SuperExplosives},
    {"SuperClusters", "FETXT.%s.SuperCluster", &GribPotContainer::m_SuperClusters},
    {"SuperAnimals", "FETXT.%s.SuperAnimals", &GribPotContainer::m_SuperAnimals},
    {"SuperFirearms", "FETXT.%s.SuperFirearms", &GribPotContainer::m_SuperFirearms},
    {"SuperHand", "FETXT.%s.SuperMelee", &GribPotContainer::m_SuperHand},
    {"GribsOnlyDrown", "FETXT.%s.GribsDrown", &GribPotContainer::m_GribsOnlyDrown},
    {"DavidAndGoliath", "FETXT.%s.Goliath", &GribPotContainer::m_DavidAndGoliath},
    {"FallingHurtsMore", "FETXT.%s.MaxFall", &GribPotContainer::m_FallingHurtsMore},
    {"DoubleDamage", "FETXT.%s.DoubleDamage", &GribPotContainer::m_DoubleDamage},
    {"LotsOfCrates", "FETXT.%s.CrateShower", &GribPotContainer::m_LotsOfCrates},
    {"SpecialistGribs", "FETXT.%s.Specialist", &GribPotContainer::m_SpecialistGribs},
    {"NoRetreatTime", "FETXT.%s.NoCowards", &GribPotContainer::m_NoRetreatTime},
    {"DoubleHealthCrates", "FETXT.%s.Max Health", &GribPotContainer::m_DoubleHealthCrates},
    {"WindEffectMore", "FETXT.%s.WindAll", &GribPotContainer::m_WindEffectMore},
    {"EnergyOrEnemy", "FETXT.%s.Energy", &GribPotContainer::m_EnergyOrEnemy},
    {"CratesOnly", "FETXT.%s.CrateDrops", &GribPotContainer::m_CratesOnly},
    {"StickyMode", "FETXT.%s.Sticky", &GribPotContainer::m_StickyMode},
    {"SlippyMode", "FETXT.%s.Slippy", &GribPotContainer::m_SlippyMode},
    {"PermanentGravity", "FETXT.%s.Lowgravity", &GribPotContainer::m_PermanentGravity},
    {"DisableFlips", "FETXT.%s.NoJumping", &GribPotContainer::m_DisableFlips},
    {"RopingArtilleryGribs", "FETXT.%s.TugOGribs", &GribPotContainer::m_RopingArtilleryGribs},
    {"WindAffectsGuns", "FETXT.%s.WindGuns", &GribPotContainer::m_WindAffectsGuns},
    {"PermanentQuickWalk", "FETXT.%s.QuickWalk", &GribPotContainer::m_PermanentQuickWalk},
    {"DisableBlimp", "FETXT.%s.BlimpView", &GribPotContainer::m_DisableBlimp},
    {"SpawnMineEveryTurn", "FETXT.%s.MineRespawn", &GribPotContainer::m_SpawnMineEveryTurn},
    {"GirdersDontEndTurn", "FETXT.%s.MUltiGirder", &GribPotContainer::m_GirdersDontEndTurn},
    {"DeathTouch", "FETXT.%s.DimMak", &GribPotContainer::m_DeathTouch},
    {"NoParachuteDrops", "FETXT.%s.NoBombing", &GribPotContainer::m_NoParachuteDrops},
    {"VampireMode", "FETXT.%s.Vampire", &GribPotContainer::m_VampireMode},
    {"VitalGrib", "FETXT.%s.VitalGrib", &GribPotContainer::m_VitalGrib},
    {"SecretSuperWeapons", "FETXT.%s.SecretWeap", &GribPotContainer::m_SecretSuperWeapons},
    {"DonorCard", "FETXT.%s.DonorCard", &GribPotContainer::m_DonorCard},
    {"GirdersOnly", "FETXT.%s.GirdersOnly", &GribPotContainer::m_GirdersOnly},
    {"WindAffectsGribs", "FETXT.%s.WindGribs", &GribPotContainer::m_WindAffectsGribs},
    {"GribsJumpOnly", "FETXT.%s.JumpingOnly", &GribPotContainer::m_GribsJumpOnly},
    {"OneShotOneKill", "FETXT.%s.OneShot", &GribPotContainer::m_OneShotOneKill},
};
// 37 modes and row 0 make 38 rows. The check catches a missing or an extra row but not two swapped
// ones, so rows have to follow the order of the enum.
static_assert(std::size(kModes) == kGribpotLastMode + 1);

} // namespace

const char* GetGribpotModeKey(uint32_t mode)
{
    // Id 19 gives "SlippyMode"; 0 and 38 fail the test before the table is touched.
    return mode >= kGribpotNothing && mode <= kGribpotLastMode ? kModes[mode].Key : nullptr;
}

const char* GetGribpotModeTemplate(uint32_t index)
{
    // The index is unsigned, so the upper bound is enough: a negative number converted to it
    // becomes huge and gives null.
    return index <= kGribpotLastMode ? kModes[index].Template : nullptr;
}

bool* GetGribpotModeSwitch(GribPotContainer* record, uint32_t mode)
{
    // The range tests must stand before the table access. Mode 1 passes them and is stopped by its
    // null switch.
    if (record == nullptr || mode < kGribpotNothing || mode > kGribpotLastMode || kModes[mode].Switch == nullptr)
        return nullptr;
    // Points into the caller's record, so it must not be kept longer than the record lives.
    return &(record->*kModes[mode].Switch);
}
