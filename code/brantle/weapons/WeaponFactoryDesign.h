#pragma once
// A team's custom weapon as the factory assembles it: the check of a design that arrives from
// another player (a save game or a peer), and the rewriting of a stock weapon's property record
// by the design's main or cluster part. Everything here is plain data work; the factory entity
// finds the records and the data values. Main thread only.
#include <cstdint>
#include <string>

class PayloadWeaponPropertiesContainer;
class WeaponFactoryContainer;

// The editor's limits a design keeps.
constexpr uint32_t kFactoryMaxClusters = 10;
constexpr uint32_t kFactoryMaxParts = 4;
constexpr uint32_t kFactoryMaxText = 64;
constexpr int32_t kFactoryMaxFuse = 30000;
// The largest super-weapon factor the assembly applies.
constexpr float kFactoryMaxSuperFactor = 100.0f;

// Null when the record keeps every limit of the editor (the enumerations in range, at most ten
// clusters, finite factors within 0 to 1, bounded texts without control characters, resource
// names without commas, at most four model parts); else what is wrong, for the log line. The
// cluster part must say so when the main part has clusters.
const char* CheckWeaponFactoryRecord(const WeaponFactoryContainer& record);
const char* CheckWeaponFactoryDesign(const WeaponFactoryContainer& weapon, const WeaponFactoryContainer& cluster);

// "Factory.Proj." and the projectile's name; the gun families' own projectiles have theirs;
// empty for a value outside the table.
std::string FactoryProjectileResourceName(uint32_t payload);

// The bomber's scale for n bombs: 1 bomb 1.0, 10 bombs 3.0; the other launch types 1.0.
float FactoryDamageScale(const WeaponFactoryContainer& weapon);

// What the assembly reads besides the record.
struct FactorySettingsContext
{
    bool WindEffectMore = false; // the Gribpot makes every payload drift
    float SuperFactor = 1.0f;    // the team's secret super weapon is this one (NaN or below 0: 1)
};

// Rewrites the target (already reset from its stock weapon) by the record and the scale. A
// cluster part gets the cluster's look and never bomblets of its own (its bomblets would be
// itself again).
void ApplyFactorySettings(PayloadWeaponPropertiesContainer* target, const WeaponFactoryContainer& record, float scale,
                          bool cluster, const FactorySettingsContext& context);
