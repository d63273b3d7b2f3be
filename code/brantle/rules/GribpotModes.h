#pragma once
// The Gribpot's modes: the 37 modifiers a reel of the slot machine can stop on, by id (1 to 37),
// with the switch of "GribPot" each turns on and the data string names of its display and help
// texts. Ids 0 and above 37 have no mode.
#include <cstdint>

class GribPotContainer;

enum GribpotModeId : uint32_t
{
    kGribpotNothing = 1,
    kGribpotSuperExplosives,
    kGribpotSuperClusters,
    kGribpotSuperAnimals,
    kGribpotSuperFirearms,
    kGribpotSuperHand,
    kGribpotGribsOnlyDrown,
    kGribpotDavidAndGoliath,
    kGribpotFallingHurtsMore,
    kGribpotDoubleDamage,
    kGribpotLotsOfCrates,
    kGribpotSpecialistGribs,
    kGribpotNoRetreatTime,
    kGribpotDoubleHealthCrates,
    kGribpotWindEffectMore,
    kGribpotEnergyOrEnemy,
    kGribpotCratesOnly,
    kGribpotStickyMode,
    kGribpotSlippyMode,
    kGribpotPermanentGravity,
    kGribpotDisableFlips,
    kGribpotRopingArtilleryGribs,
    kGribpotWindAffectsGuns,
    kGribpotPermanentQuickWalk,
    kGribpotDisableBlimp,
    kGribpotSpawnMineEveryTurn,
    kGribpotGirdersDontEndTurn,
    kGribpotDeathTouch,
    kGribpotNoParachuteDrops,
    kGribpotVampireMode,
    kGribpotVitalGrib,
    kGribpotSecretSuperWeapons,
    kGribpotDonorCard,
    kGribpotGirdersOnly,
    kGribpotWindAffectsGribs,
    kGribpotGribsJumpOnly,
    kGribpotOneShotOneKill,
    kGribpotLastMode = kGribpotOneShotOneKill
};

// The key name of a mode ("SlippyMode"), null outside 1 to 37.
const char* GetGribpotModeKey(uint32_t mode);
// The display template of an index 0 to 37 ("FETXT.%s.Slippy"; index 0 is the empty reel's),
// null outside.
const char* GetGribpotModeTemplate(uint32_t index);
// The switch the mode turns on in the record, null for "Nothing" and outside 1 to 37.
bool* GetGribpotModeSwitch(GribPotContainer* record, uint32_t mode);
