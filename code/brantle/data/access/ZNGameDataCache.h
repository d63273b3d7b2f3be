#pragma once
// The records of a match reached without a name lookup: per Grib slot (0 to 15) its record,
// inventory and computer-player parameters; per team slot (0 to 3) its record, inventory and
// persistent record; per allied group (0 to 3) its inventory. ZNCacheGameDataHandles looks the
// values up once, after every data bank has loaded; each read then goes through the cached
// value to whatever record it holds at that moment.
//
// Readers get the record lent (no reference). A slot out of range, a value that was missing
// when the cache was filled, or a value holding a record of another class answers null (the
// out-of-range case with one log line).
//
// Writers open the record through a GameDataWriteHandle: the record is changed in place, and
// the value's update hooks run once, when the same handle opens another value or is ended:
//
//   GameDataWriteHandle handle;
//   ZNGetGribDataForWrite(3, &handle)->SetEnergy(100);
//   ZNGetGribDataForWrite(5, &handle)->SetEnergy(80);   // Grib 3's hooks run here
//   handle.EndEdit();                                    // Grib 5's hooks run here
#include "engine/kernel/dataresources/XDataResource.h"

#include <cstdint>

class AIParametersContainer;
class GribDataContainer;
class TeamDataContainer;
class TeamPersistDataContainer;
class WeaponInventory;

using GameDataWriteHandle = DataResourceEdit;

constexpr int32_t kGribSlotCount = 16;
constexpr int32_t kTeamSlotCount = 4;
constexpr int32_t kAlliedGroupCount = 4;

// Fills the seven caches ("Grib.Data%.2d", "Inventory.Grib%.2d", "AIParams.Grib%.2d" per Grib;
// "Team.Data%.2d", "Inventory.Team%.2d", "TeamPersist.Data%.2d" per team;
// "Inventory.Alliance%.2d" per allied group), releasing what they held.
void ZNCacheGameDataHandles();
// Releases and empties every slot of the seven caches.
void ZNReleaseGameDataHandles();

GribDataContainer* ZNGetGribData(int32_t grib);
WeaponInventory* ZNGetGribInventory(int32_t grib);
AIParametersContainer* ZNGetGribAIParams(int32_t grib);
TeamDataContainer* ZNGetTeamData(int32_t team);
WeaponInventory* ZNGetTeamInventory(int32_t team);
TeamPersistDataContainer* ZNGetTeamPersistData(int32_t team);
WeaponInventory* ZNGetAllianceInventory(int32_t alliedGroup);

GribDataContainer* ZNGetGribDataForWrite(int32_t grib, GameDataWriteHandle* handle);
WeaponInventory* ZNGetGribInventoryForWrite(int32_t grib, GameDataWriteHandle* handle);
AIParametersContainer* ZNGetGribAIParamsForWrite(int32_t grib, GameDataWriteHandle* handle);
TeamDataContainer* ZNGetTeamDataForWrite(int32_t team, GameDataWriteHandle* handle);
WeaponInventory* ZNGetTeamInventoryForWrite(int32_t team, GameDataWriteHandle* handle);
TeamPersistDataContainer* ZNGetTeamPersistDataForWrite(int32_t team, GameDataWriteHandle* handle);
WeaponInventory* ZNGetAllianceInventoryForWrite(int32_t alliedGroup, GameDataWriteHandle* handle);
