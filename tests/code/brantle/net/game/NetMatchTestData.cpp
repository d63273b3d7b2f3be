/*
 * Builds a small two-team match in a data manager for tests to run against. It first adds numbered
 * records and a few single values, then caches the game's data handles, and only then edits chosen
 * slots through write handles. The setters edit those same records and values, so
 * AddNetMatchRecords has to run before them.
 */
#include "tests/code/brantle/net/game/NetMatchTestData.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The form must hold exactly one integer conversion, which receives the index: "Grib.Data%.2d"
// with i = 3 gives "Grib.Data03". A failed add is reported with its name and the loop goes on.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, form, i);
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        EXPECT_EQ(data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK) << name;
    }
}

} // namespace

void AddNetMatchRecords(XDataResourceManager* data)
{
    AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<AIParametersContainer>(data, "AIParams.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<TeamPersistDataContainer>(data, "TeamPersist.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    AddRecords<WeaponDelays>(data, "Inventory%d.WeaponDelays", kTeamSlotCount);
    // Each index starts at -1, which matches no slot, until SetNetMatchTurn at the end sets two of
    // them to 0; LastActiveGribIndex stays -1.
    for (const char* name : {"ActiveGribIndex", "LastActiveGribIndex", "CurrentTeamIndex"})
        EXPECT_EQ(data->AddResource(XString(name), int32_t(-1), 0, 0), S_OK) << name;
    EXPECT_EQ(data->AddResource(XString("HotSeatTimeRemaining"), int32_t(0), 0, 0), S_OK);
    // Runs after the adds, so that the records exist, and before the slot accessors used below.
    ZNCacheGameDataHandles();
    const char* const names[] = {"Reds", "Blues"};
    for (int32_t slot = 0; slot < 2; ++slot) {
        GameDataWriteHandle team;
        TeamDataContainer* record = ZNGetTeamDataForWrite(slot, &team);
        // A failed ASSERT returns from this function alone, leaving later slots and the turn unset
        // while the caller carries on.
        ASSERT_NE(record, nullptr);
        record->m_Name = XString(names[slot]);
        record->m_Active = true;
        // Slot 0 gets group 0 and slot 1 group 1, so the two teams are not allied.
        record->m_AlliedGroup = uint8_t(slot);
        team.EndEdit();
        GameDataWriteHandle grib;
        GribDataContainer* data = ZNGetGribDataForWrite(slot, &grib);
        ASSERT_NE(data, nullptr);
        data->m_Active = true;
        data->m_TeamIndex = uint8_t(slot);
        data->m_Energy = 100;
        data->m_InitialEnergy = 100;
        // Spaces the Gribs ten units apart: x is 0 for slot 0 and 10 for slot 1.
        data->m_Position = XVector3{float(slot) * 10.0f, 2.0f, 3.0f};
        grib.EndEdit();
    }
    GameDataWriteHandle inventory;
    ZNGetGribInventoryForWrite(0, &inventory)->SetAmount(kWeaponBazooka, WeaponInventory::kUnlimited);
    inventory.EndEdit();
    SetNetMatchTurn(0);
}

void SetNetMatchTurn(int32_t team)
{
    EXPECT_EQ(ZNSetDataInt("CurrentTeamIndex", team), S_OK);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", team), S_OK); // each team's one Grib has its slot
}

// Changes current energy only; m_InitialEnergy keeps its 100.
void SetNetMatchGribEnergy(int32_t slot, uint16_t energy)
{
    GameDataWriteHandle handle;
    GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle);
    ASSERT_NE(grib, nullptr);
    grib->m_Energy = energy;
    handle.EndEdit();
}

void SetNetMatchTeamComputer(int32_t team, bool computer)
{
    GameDataWriteHandle handle;
    TeamDataContainer* record = ZNGetTeamDataForWrite(team, &handle);
    ASSERT_NE(record, nullptr);
    record->m_IsAIControlled = computer;
    handle.EndEdit();
}
