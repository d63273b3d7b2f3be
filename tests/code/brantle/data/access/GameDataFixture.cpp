/*
 * Registers numbered records for a match, one name pattern at a time, and then fills the game data
 * cache from them.
 */
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"

void GameDataFixture::AddMatch()
{
    AddRecords<GribDataContainer>("Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>("Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<AIParametersContainer>("AIParams.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>("Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>("Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<TeamPersistDataContainer>("TeamPersist.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>("Inventory.Alliance%.2d", kAlliedGroupCount);
    // Unpadded index: the first name is Inventory0.WeaponDelays, while %.2d above gives
    // Team.Data00.
    AddRecords<WeaponDelays>("Inventory%d.WeaponDelays", kTeamSlotCount);
    ASSERT_EQ(m_Manager->AddResource(XString("ActiveGribIndex"), int32_t(0), kMatchSection, 0), S_OK);
    // Comes last, as the handles are cached from what was added above; TearDown releases them
    // before it resets the manager.
    ZNCacheGameDataHandles();
}
