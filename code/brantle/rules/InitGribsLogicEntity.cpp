/*
 * Fills the shared Grib, team and inventory records with built-in test values when the initialise
 * message arrives. SetUpGribs clears the Grib slots and copies their default inventories, then
 * walks the teams, handing consecutive slots to SetUpGrib, and finishes with the alliance
 * inventories. SetUpGrib asks the landscape for a place by message and reads the answer from a
 * data value that SetUpGribs has looked up beforehand, so the lookup must stay first. Record
 * writes go through a GameDataWriteHandle, and SetUpGribs ends its edit before SetUpGrib opens a
 * handle of its own.
 */
#include "code/brantle/rules/InitGribsLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/land/LandRequests.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(InitGribsLogicEntity, LogicEntity)

namespace {

const char* const kTeamNames[kTeamSlotCount] = {"Red Rovers", "Blue Boots", "Green Gang", "Gold Guard"};
const char* const kGribNames[kGribSlotCount] = {"Ash",   "Bramble", "Cobble", "Dapple",  "Ember",   "Fennel",
                                                "Gorse", "Hazel",   "Ivy",    "Juniper", "Kestrel", "Linnet",
                                                "Moss",  "Nettle",  "Oakley", "Pebble"};

// The data value may hold a container of another class, so the class is checked before the cast.
// Null means missing or of the wrong class; SetUpGribs then skips the copy and leaves those
// inventories as they are.
WeaponInventory* FindInventory(const char* name)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponInventory::sClass))
        return nullptr;
    return static_cast<WeaponInventory*>(record);
}

// An inventory the defaults could not be copied into whole starts the match with other weapons.
void ReportUncopied(ZefResult copied, const char* owner)
{
    if (ZefFailed(copied))
        *ZefGetLog() << "InitGribsLogicEntity: the " << owner << " inventory could not be set to its defaults\n";
}

} // namespace

int32_t InitGribsLogicEntity::Update(uint32_t)
{
    return -1;
}

ZefResult InitGribsLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class has to accept the message first; if it fails, no record has been touched.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUpGribs();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void InitGribsLogicEntity::SetUpGribs()
{
    (void)ZNGetDataResource("Detail.Position", &m_DetailPosition);
    (void)ZNGetDataResource("Detail.Orientation", &m_DetailOrientation);
    const WeaponInventory* gribDefault = FindInventory("Inventory.Grib.Default");
    const WeaponInventory* teamDefault = FindInventory("Inventory.Team.Default");
    const WeaponInventory* allianceDefault = FindInventory("Inventory.Alliance.Default");

    GameDataWriteHandle handle;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        // Every slot is switched off before the teams are filled, so slots no team takes stay
        // inactive. With teams of 3, 3, 0 and 0 those are the slots from 6 on.
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
            grib->m_Active = false;
        WeaponInventory* inventory = ZNGetGribInventoryForWrite(slot, &handle);
        if (inventory != nullptr && gribDefault != nullptr)
            ReportUncopied(XContainer::CopyFields(inventory, gribDefault), "Grib");
    }
    handle.EndEdit();

    // The slot counter runs on across the teams: the first team gets slots 0 to 2, the second 3 to
    // 5, and a team without Gribs uses none.
    int32_t slot = 0;
    for (int32_t team = 0; team < kTeamSlotCount; ++team) {
        if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &handle)) {
            // A team with no Gribs is marked inactive but still gets its name, colour and
            // inventory.
            data->m_Active = kTeamGribs[team] != 0;
            data->m_Name = kTeamNames[team];
            data->m_TeamColour = uint8_t(team);
        }
        handle.EndEdit();
        // The slot bound keeps SetUpGrib inside the Grib records and kGribNames if the team counts
        // are ever raised.
        for (int i = 0; i < kTeamGribs[team] && slot < kGribSlotCount; ++i)
            SetUpGrib(slot++, team);
        WeaponInventory* inventory = ZNGetTeamInventoryForWrite(team, &handle);
        if (inventory != nullptr && teamDefault != nullptr)
            ReportUncopied(XContainer::CopyFields(inventory, teamDefault), "team");
    }
    for (int32_t group = 0; group < kAlliedGroupCount; ++group) {
        WeaponInventory* inventory = ZNGetAllianceInventoryForWrite(group, &handle);
        if (inventory != nullptr && allianceDefault != nullptr)
            ReportUncopied(XContainer::CopyFields(inventory, allianceDefault), "alliance");
    }
    handle.EndEdit();
}

void InitGribsLogicEntity::SetUpGrib(int32_t slot, int32_t team)
{
    // The landscape answers the search by writing "Detail.Position" and "Detail.Orientation".
    const int32_t id = ZNFindMessageId("Land.GetDetailInfo");
    // An unknown message name gives -1, which the cast below would turn into id 65535, so no
    // search is sent then.
    if (id != -1) {
        DetailObjectSearch search(uint16_t(id), "spawn", uint32_t(slot));
        // the landscape's answer is the detail values read below
        (void)MessageRegistrationService::SendMessage(&search);
    }
    XVector3 position{0.0f, 0.0f, 0.0f};
    // The raw pointer may be read as an XVector3 only when the value is of the vector kind;
    // otherwise the Grib is put at the origin.
    if (m_DetailPosition && m_DetailPosition->GetValuePtr() != nullptr && m_DetailPosition->GetKind() == kDRK_Vector)
        position = *static_cast<const XVector3*>(m_DetailPosition->GetValuePtr());

    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle)) {
        grib->m_Active = true;
        grib->m_Name = kGribNames[slot];
        grib->m_Position = position;
        grib->m_Orientation = XVector3{0.0f, 0.0f, 0.0f};
        grib->m_TeamIndex = uint8_t(team);
        grib->m_Energy = 100;
        grib->m_WeaponIndex = kWeaponBazooka;
        grib->m_WeaponFuse = 3;
        grib->m_WeaponIsBounceMax = false;
        grib->m_WeaponHerd = 3;
    }
    handle.EndEdit();
}
