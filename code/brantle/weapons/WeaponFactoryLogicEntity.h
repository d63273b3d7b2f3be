#pragma once
// WeaponFactoryLogicEntity: the team's custom weapon. Selected, it copies the active Grib's team
// design, checks it (a design from another player that leaves the editor's limits is replaced
// by the stock design, one log line), rewrites the property records "kWeaponFactoryWeapon" or
// "kWeaponFactoryHoming" (and "kWeaponFactoryCluster" for its bomblets) from a stock weapon
// scaled by the design, and hands the shot to an ordinary payload weapon bound to the assembled
// record, its child task, which aims and fires like any payload weapon. Main thread only.
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/tasks/LogicEntity.h"

class PayloadWeaponPropertiesContainer;
class WeaponFactoryContainer;

class WeaponFactoryLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(WeaponFactoryLogicEntity, LogicEntity, ZN_CLASS_GUID_WEAPON_FACTORY)
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    void BuildWeapon();
    // The active Grib's team design into the two records; they keep their values for a team
    // index outside 0 to 3 or a team without a design. False (and the stock design) when the
    // design fails its check.
    static bool CopyTeamStore(WeaponFactoryContainer* weapon, WeaponFactoryContainer* cluster);
    static void AssembleWeapons(const WeaponFactoryContainer& weapon, const WeaponFactoryContainer& cluster);
    // The stock weapon's values into the record: the homing missile for a homing record, the
    // default cluster for a cluster, else by launch type.
    static bool ResetFromBaseWeapon(PayloadWeaponPropertiesContainer* record, bool cluster, uint32_t launchType);
};
