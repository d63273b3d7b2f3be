/*
 * Declares a record class that only holds data: 111 tuning values, numbered 0 to 110, and no
 * method of its own. One macro list is the single source for them. ZN_DECLARE_RECORD expands it
 * inside the class and ZN_IMPLEMENT_RECORD expands it again in the .cpp, so the two cannot
 * disagree about a name, type or default. The scoring, aiming and moving that use the values
 * happen elsewhere; a change here alters numbers, not rules.
 */
#pragma once
// AIParametersContainer: the tuning of one computer-controlled Grib ("AIParams.Grib%.2d"): how
// the planner weighs targets, shots and moves, the aiming errors it adds, its pauses, the
// crates it goes for and a preference factor per weapon, utility and weapon family. The
// skill sets "AIParams.CPU1" to "AIParams.CPU5" are records of the same class.
#include "code/brantle/data/records/GameRecord.h"

// Each FIELD row gives the number, the name, the type, the value a new record starts with and the
// schema default, in that order. The last two are equal in every row here, so a tuning change
// normally edits both: DelayAtStart has 3.0f twice. Numbers run from 0 without gaps, in row order.
// The rows form one macro joined by backslashes, so a line comment placed between them would
// swallow the rows that follow; notes on single values have to stay outside the list.
#define ZN_AI_PARAMETERS_FIELDS(FIELD, ARRAY)                                                                          \
    FIELD(0, WeightingThisGribValue, float, 1.0f, 1.0f)                                                                \
    FIELD(1, WeightingGribVital, float, 1000.0f, 1000.0f)                                                              \
    FIELD(2, WeightingGribHealth, float, 0.04f, 0.04f)                                                                 \
    FIELD(3, WeightingGribPoisoned, float, 0.08f, 0.08f)                                                               \
    FIELD(4, WeightingGribExchange, float, 0.5f, 0.5f)                                                                 \
    FIELD(5, WeightingGribLastInTeam, float, 2.0f, 2.0f)                                                               \
    FIELD(6, WeightingGribNearbyGribs, float, 0.02f, 0.02f)                                                            \
    FIELD(7, WeightingGribMilesAway, float, 0.1f, 0.1f)                                                                \
    FIELD(8, WeightingAttack, float, 2.0f, 2.0f)                                                                       \
    FIELD(9, WeightingExplosiveSecondaryDamage, float, 1.0f, 1.0f)                                                     \
    FIELD(10, WeightingExplosiveNearbyThreat, float, 4.0f, 4.0f)                                                       \
    FIELD(11, WeightingKillTarget, float, 200.0f, 200.0f)                                                              \
    FIELD(12, WeightingMultipleUse, float, 1.5f, 1.5f)                                                                 \
    FIELD(13, WeightingPunchThroughLand, float, 10.0f, 10.0f)                                                          \
    FIELD(14, WeightingPreferNearbyTargets, float, 0.0f, 0.0f)                                                         \
    FIELD(15, WeightingBestMissShotMultipleUse, float, 1.5f, 1.5f)                                                     \
    FIELD(16, WeightingPreferVariety, float, 0.2f, 0.2f)                                                               \
    FIELD(17, ShotErrorProjectile, float, 0.2f, 0.2f)                                                                  \
    FIELD(18, ShotErrorDirect, float, 0.1f, 0.1f)                                                                      \
    FIELD(19, ShotErrorDirectNonStrafe, float, 0.05f, 0.05f)                                                           \
    FIELD(20, DelayAtStart, float, 3.0f, 3.0f)                                                                         \
    FIELD(21, DelayBeforeFire, float, 1.0f, 1.0f)                                                                      \
    FIELD(22, ProjectileSweetSpotDistance, float, 10.0f, 10.0f)                                                        \
    FIELD(23, StrikeSweetSpotDistance, float, 2.0f, 2.0f)                                                              \
    FIELD(24, ClusterDistanceAboveTarget, float, 10.0f, 10.0f)                                                         \
    FIELD(25, MaximumDistanceTargetConsidered, float, 100000.0f, 100000.0f)                                            \
    FIELD(26, ForbidShotsWhenMightAffectAITrigger, float, 0.0f, 0.0f)                                                  \
    FIELD(27, WeightingPlanScoreRandomise, float, 0.2f, 0.2f)                                                          \
    FIELD(28, AddScoreMoveIfNotMoved, float, 10000.0f, 10000.0f)                                                       \
    FIELD(29, AddScoreMove, float, 10.0f, 10.0f)                                                                       \
    FIELD(30, DelayBeforeFirstMove, float, 2.0f, 2.0f)                                                                 \
    FIELD(31, DelayBeforeNonFirstMove, float, 0.0f, 0.0f)                                                              \
    FIELD(32, RandomSmallMoveRange, float, 100.0f, 100.0f)                                                             \
    FIELD(33, ReduceMoveScoreFurtherThan, float, 100.0f, 100.0f)                                                       \
    FIELD(34, AddScoreCollectSomething, float, 15000.0f, 15000.0f)                                                     \
    FIELD(35, WeightCollectWeapon, float, 1.0f, 1.0f)                                                                  \
    FIELD(36, WeightCollectHealth, float, 1.0f, 1.0f)                                                                  \
    FIELD(37, WeightCollectHealthWhenPoisoned, float, 3.0f, 3.0f)                                                      \
    FIELD(38, WeightCollectUtility, float, 1.0f, 1.0f)                                                                 \
    FIELD(39, AllowCollectNormalCrate, bool, true, true)                                                               \
    FIELD(40, LikeToCollectHealthWhenHealthBelow, float, 25.0f, 25.0f)                                                 \
    FIELD(41, ReduceMoveScoreIfTimeLeftLessThan, float, 20.0f, 20.0f)                                                  \
    FIELD(42, ForbidMoveIfWouldLeaveTimeLessThan, float, 10.0f, 10.0f)                                                 \
    FIELD(43, WeightingPreferAttackHumans, float, 1.0f, 1.0f)                                                          \
    FIELD(44, MemoryImproveAccuracyMatchRadius, float, 200.0f, 200.0f)                                                 \
    FIELD(45, MemoryImproveAccuracyEffect, float, 1.0f, 1.0f)                                                          \
    FIELD(46, TargetDetailObject, XString, "", "")                                                                     \
    FIELD(47, AddScoreTeleport, float, 1.0f, 1.0f)                                                                     \
    FIELD(48, WeightStrikeSecondaryTarget, float, 1.0f, 1.0f)                                                          \
    FIELD(49, ConsidersStrikeThrustDirection, bool, true, true)                                                        \
    FIELD(50, ShotErrorStrike, float, 0.0f, 0.0f)                                                                      \
    FIELD(51, StrafeProgressiveErrorScale, float, 0.98f, 0.98f)                                                        \
    FIELD(52, MovementJumpForwardAllowed, bool, true, true)                                                            \
    FIELD(53, MovementJumpBackflipAllowed, bool, true, true)                                                           \
    FIELD(54, MovementJumpError, float, 0.0f, 0.0f)                                                                    \
    FIELD(55, WeightTeleportDefensivePos, float, 1.0f, 1.0f)                                                           \
    FIELD(56, WeightTeleportOffensivePos, float, 1.0f, 1.0f)                                                           \
    FIELD(57, WeightRetreatDefensivePos, float, 1.0f, 1.0f)                                                            \
    FIELD(58, WeightRetreatOffensivePos, float, 0.0f, 0.0f)                                                            \
    FIELD(59, ImaginaryCrateDetailObject, XString, "", "")                                                             \
    FIELD(60, AttractorDetailObject, XString, "", "")                                                                  \
    FIELD(61, AttractorZoneRadius, float, 50.0f, 50.0f)                                                                \
    FIELD(62, MortarMaximumAimAngleAllowed, float, 1.6f, 1.6f)                                                         \
    FIELD(63, JetpackAboutToCrossLineLookAhead, float, 4.0f, 4.0f)                                                     \
    FIELD(64, PrefBazooka, float, 1.0f, 1.0f)                                                                          \
    FIELD(65, PrefGrenade, float, 1.0f, 1.0f)                                                                          \
    FIELD(66, PrefClusterGrenade, float, 1.0f, 1.0f)                                                                   \
    FIELD(67, PrefAirstrike, float, 1.0f, 1.0f)                                                                        \
    FIELD(68, PrefDynamite, float, 1.0f, 1.0f)                                                                         \
    FIELD(69, PrefRidoViriVavoziv, float, 1.0f, 1.0f)                                                                  \
    FIELD(70, PrefBananaBomb, float, 1.0f, 1.0f)                                                                       \
    FIELD(71, PrefLandmine, float, 1.0f, 1.0f)                                                                         \
    FIELD(72, PrefShotgun, float, 1.0f, 1.0f)                                                                          \
    FIELD(73, PrefBaseballBat, float, 1.0f, 1.0f)                                                                      \
    FIELD(74, PrefProd, float, 1.0f, 1.0f)                                                                             \
    FIELD(75, PrefFirePunch, float, 1.0f, 1.0f)                                                                        \
    FIELD(76, PrefHomingMissile, float, 1.0f, 1.0f)                                                                    \
    FIELD(77, PrefFlood, float, 1.0f, 1.0f)                                                                            \
    FIELD(78, PrefSheep, float, 1.0f, 1.0f)                                                                            \
    FIELD(79, PrefGasCanister, float, 1.0f, 1.0f)                                                                      \
    FIELD(80, PrefOldWoman, float, 1.0f, 1.0f)                                                                         \
    FIELD(81, PrefDaredidoRodaze, float, 1.0f, 1.0f)                                                                   \
    FIELD(82, PrefSuperSheep, float, 1.0f, 1.0f)                                                                       \
    FIELD(83, PrefGirder, float, 1.0f, 1.0f)                                                                           \
    FIELD(84, PrefBridgeKit, float, 1.0f, 1.0f)                                                                        \
    FIELD(85, PrefNinjaRope, float, 1.0f, 1.0f)                                                                        \
    FIELD(86, PrefParachute, float, 1.0f, 1.0f)                                                                        \
    FIELD(87, PrefLowGravity, float, 1.0f, 1.0f)                                                                       \
    FIELD(88, PrefTeleport, float, 1.0f, 1.0f)                                                                         \
    FIELD(89, PrefJetpack, float, 1.0f, 1.0f)                                                                          \
    FIELD(90, PrefSkipGo, float, 1.0f, 1.0f)                                                                           \
    FIELD(91, PrefSurrender, float, 1.0f, 1.0f)                                                                        \
    FIELD(92, PrefChangeGrib, float, 1.0f, 1.0f)                                                                       \
    FIELD(93, PrefRedbull, float, 1.0f, 1.0f)                                                                          \
    FIELD(94, PrefWeaponFactoryWeapon, float, 1.0f, 1.0f)                                                              \
    FIELD(95, PrefStarburst, float, 1.0f, 1.0f)                                                                        \
    FIELD(96, PrefAlienAbduction, float, 1.0f, 1.0f)                                                                   \
    FIELD(97, PrefFatkins, float, 1.0f, 1.0f)                                                                          \
    FIELD(98, PrefScouser, float, 1.0f, 1.0f)                                                                          \
    FIELD(99, PrefNoMoreNails, float, 1.0f, 1.0f)                                                                      \
    FIELD(100, PrefPipe, float, 1.0f, 1.0f)                                                                            \
    FIELD(101, PrefPoisonArrow, float, 1.0f, 1.0f)                                                                     \
    FIELD(102, PrefSentryGun, float, 1.0f, 1.0f)                                                                       \
    FIELD(103, PrefSniperRifle, float, 1.0f, 1.0f)                                                                     \
    FIELD(104, PrefSuperAirstrike, float, 1.0f, 1.0f)                                                                  \
    FIELD(105, PrefBubbleTrouble, float, 1.0f, 1.0f)                                                                   \
    FIELD(106, PrefWeaponProjectile, float, 1.0f, 1.0f)                                                                \
    FIELD(107, PrefWeaponDirect, float, 1.0f, 1.0f)                                                                    \
    FIELD(108, PrefWeaponStrike, float, 1.0f, 1.0f)                                                                    \
    FIELD(109, PrefWeaponMelee, float, 1.0f, 1.0f)                                                                     \
    FIELD(110, PrefWeaponAnimal, float, 1.0f, 1.0f)

// Of the fields, 104 are floats, four are bools (39, 49, 52 and 53) and three are strings that
// start empty (46, 59 and 60). ForbidShotsWhenMightAffectAITrigger sounds like a switch but is a
// float that starts at 0. The starting values lie on very different scales:
// AddScoreCollectSomething is 15000 and AddScoreMoveIfNotMoved is 10000, while AddScoreMove is 10
// and AddScoreTeleport is 1. Compare a value with its neighbours before changing it, since a step
// that is small for one is huge for another.
class AIParametersContainer : public XContainer
{
    // Fields 64 to 105 hold 42 factors for single items and fields 106 to 110 hold five for weapon
    // families; all 47 start at 1.0, so a new record prefers nothing over anything else. The item
    // names and their order match the Allow fields of GribDataContainer, except that AllowArmour
    // has no counterpart here. The numbers do not match: PrefBazooka is 64 and AllowBazooka is 59,
    // and after the armour row the distance drops from five to four, with PrefStarburst at 95 and
    // AllowStarburst at 91. Never carry a field number from one record to the other.
    ZN_DECLARE_RECORD(AIParametersContainer, XContainer, "{6A0DEE10-2E94-4844-B2D4-6C39CA979C90}",
                      ZN_AI_PARAMETERS_FIELDS)
};
