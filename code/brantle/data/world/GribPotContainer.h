/*
 * Declares one flat record with 47 numbered fields: the six float factors come first, as 0 to 5,
 * and the 41 switches follow, as 6 to 46. The class declaration here and the implementation in the
 * source file both expand the same list, so a modifier is added by one new entry. The record only
 * stores values. It does not link a switch to the factor that goes with it, so code that applies a
 * modifier has to read both and make that link itself.
 */
#pragma once
// GribPotContainer ("GribPot"): the game modifiers the Gribpot slot machine turns on before a match,
// one switch each, and the six factors those modifiers apply (power, super weapons, falling damage,
// slippy and sticky surfaces, wind).
#include "code/brantle/data/records/GameRecord.h"

// No factor is listed as 1, the value that would leave a quantity unchanged: the first four are
// 2.0 and the last two 0.5. Multiplying 50 by them gives 100 or 25, so a factor has to be applied
// only when its switch is on, or it would alter a match with no modifiers. The switches are all
// listed as false. Each is a separate bool, so the record itself lets SlippyMode and StickyMode be
// on together, and the code reading them must settle what that means; multiplying both factors
// into one quantity, 2.0 times 0.5, would cancel out to 1.
#define ZN_GRIB_POT_CONTAINER_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(0, PowerScale, float, 2.0f, 2.0f)                                                                            \
    FIELD(1, SuperScale, float, 2.0f, 2.0f)                                                                            \
    FIELD(2, FallingScale, float, 2.0f, 2.0f)                                                                          \
    FIELD(3, SlippyModeScale, float, 2.0f, 2.0f)                                                                       \
    FIELD(4, StickyModeScale, float, 0.5f, 0.5f)                                                                       \
    FIELD(5, WindScale, float, 0.5f, 0.5f)                                                                             \
    FIELD(6, SuperExplosives, bool, false, false)                                                                      \
    FIELD(7, SuperClusters, bool, false, false)                                                                        \
    FIELD(8, SuperFirearms, bool, false, false)                                                                        \
    FIELD(9, SuperAnimals, bool, false, false)                                                                         \
    FIELD(10, SuperHand, bool, false, false)                                                                           \
    FIELD(11, DavidAndGoliath, bool, false, false)                                                                     \
    FIELD(12, FallingHurtsMore, bool, false, false)                                                                    \
    FIELD(13, DoubleDamage, bool, false, false)                                                                        \
    FIELD(14, LotsOfCrates, bool, false, false)                                                                        \
    FIELD(15, SpecialistGribs, bool, false, false)                                                                     \
    FIELD(16, NoRetreatTime, bool, false, false)                                                                       \
    FIELD(17, DoubleHealthCrates, bool, false, false)                                                                  \
    FIELD(18, WindEffectMore, bool, false, false)                                                                      \
    FIELD(19, OneShotOneKill, bool, false, false)                                                                      \
    FIELD(20, EnergyOrEnemy, bool, false, false)                                                                       \
    FIELD(21, CratesOnly, bool, false, false)                                                                          \
    FIELD(22, SlippyMode, bool, false, false)                                                                          \
    FIELD(23, StickyMode, bool, false, false)                                                                          \
    FIELD(24, GribsOnlyDrown, bool, false, false)                                                                      \
    FIELD(25, PermanentGravity, bool, false, false)                                                                    \
    FIELD(26, DisableFlips, bool, false, false)                                                                        \
    FIELD(27, RopingArtilleryGribs, bool, false, false)                                                                \
    FIELD(28, WindAffectsGuns, bool, false, false)                                                                     \
    FIELD(29, PermanentQuickWalk, bool, false, false)                                                                  \
    FIELD(30, DisableBlimp, bool, false, false)                                                                        \
    FIELD(31, SpawnMineEveryTurn, bool, false, false)                                                                  \
    FIELD(32, RandomDestrucibleTerrain, bool, false, false)                                                            \
    FIELD(33, HighPowerPetrolBombs, bool, false, false)                                                                \
    FIELD(34, JusticeMode, bool, false, false)                                                                         \
    FIELD(35, JetpackEndsTurn, bool, false, false)                                                                     \
    FIELD(36, GirdersDontEndTurn, bool, false, false)                                                                  \
    FIELD(37, DeathTouch, bool, false, false)                                                                          \
    FIELD(38, NoParachuteDrops, bool, false, false)                                                                    \
    FIELD(39, MemeroyMode, bool, false, false)                                                                         \
    FIELD(40, VampireMode, bool, false, false)                                                                         \
    FIELD(41, VitalGrib, bool, false, false)                                                                           \
    FIELD(42, SecretSuperWeapons, bool, false, false)                                                                  \
    FIELD(43, DonorCard, bool, false, false)                                                                           \
    FIELD(44, GirdersOnly, bool, false, false)                                                                         \
    FIELD(45, WindAffectsGribs, bool, false, false)                                                                    \
    FIELD(46, GribsJumpOnly, bool, false, false)

// The class body is just the declaration macro, so its data members come from the list above and
// not from lines written here. That list is one logical line: each row but the last ends in a
// backslash, which must be the final character of its row. A new row at the end would take number
// 47, and the row before it would then need a backslash. A double-slash comment inside the list
// would swallow all the rows after it, because rows are joined before comments are removed.
class GribPotContainer : public XContainer
{
    // The class name, base class and field list given here match those passed to
    // ZN_IMPLEMENT_RECORD in the source file, and a change to one of them has to be made in both
    // places. The string in braces differs from that of the other records, so a new record copied
    // from this one needs a string of its own.
    ZN_DECLARE_RECORD(GribPotContainer, XContainer, "{D448836E-4812-4081-ADE8-37DF51A315FF}",
                      ZN_GRIB_POT_CONTAINER_FIELDS)
};
