/*
 * Keeps the match records at hand by slot number, in caches of one template that differ in record
 * class, slot count and name form. Filling turns slot numbers into names and stores counted
 * references to the values; reads and writes index those slots and check the class of the record
 * held now before casting it. The caches are globals without a generation check, so a resource
 * newly created under a name is seen only after another fill.
 */
#include "code/brantle/data/access/ZNGameDataCache.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefPtr.h"

namespace {

// One cache: the values of one record kind, by slot.
template <class Record, int32_t N> struct RecordCache
{
    RecordCache(const char* nameForm, const char* what) : NameForm(nameForm), What(what) {}

    const char* NameForm;
    const char* What;
    ZefPtr<XDataResource> Slots[N];

    // With i = 3, "Grib.Data%.2d" gives "Grib.Data03": the leading zero is part of the name.
    // ZNGetDataResource empties the slot before its lookup, so a refill leaves no old value behind
    // for a name that has gone.
    void Fill()
    {
        for (int32_t i = 0; i < N; ++i) {
            char name[64];
            ZNFormatString(name, sizeof(name), NameForm, int(i));
            // A name the banks lack leaves its slot empty; users check the slot.
            (void)ZNGetDataResource(name, &Slots[i]);
        }
    }
    void Release()
    {
        for (ZefPtr<XDataResource>& slot : Slots)
            slot.Reset();
    }
    // The cached value of a slot; null (with a log line) for a slot out of range.
    XDataResource* Resource(int32_t slot) const
    {
        // Slot N itself is refused: 16 in a cache of 16, logged as out of range 0 to 15. An empty
        // slot passes this test and answers null without a log line.
        if (slot < 0 || slot >= N) {
            ZefReportErrorF("%s - slot %d out of range 0 to %d\r\n", What, int(slot), int(N - 1));
            return nullptr;
        }
        return Slots[slot].Get();
    }
    // The cast checks nothing itself, so the class is tested first; a derived class passes, and a
    // value without a record gives null.
    static Record* OfClass(XContainer* record)
    {
        return record != nullptr && record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&Record::sClass)
                   ? static_cast<Record*>(record)
                   : nullptr;
    }
    Record* Read(int32_t slot) const
    {
        XDataResource* r = Resource(slot);
        return r != nullptr ? OfClass(r->GetContainer()) : nullptr;
    }
    Record* Write(int32_t slot, GameDataWriteHandle* handle) const
    {
        XDataResource* r = Resource(slot);
        // Tested before BeginEdit, so a refused write does not touch the handle: an edit it
        // already has open stays open, and that value's hooks wait for the next successful open or
        // the end.
        if (r == nullptr || handle == nullptr || OfClass(r->GetContainer()) == nullptr)
            return nullptr;
        return static_cast<Record*>(r->BeginEdit(handle));
    }
};

// The second text names the reader in the log line, for writes too: ZNGetGribDataForWrite(16,
// &handle) reports ZNGetGribData.
RecordCache<GribDataContainer, kGribSlotCount> gGribs{"Grib.Data%.2d", "ZNGetGribData"};
RecordCache<WeaponInventory, kGribSlotCount> gGribInventories{"Inventory.Grib%.2d", "ZNGetGribInventory"};
RecordCache<AIParametersContainer, kGribSlotCount> gGribAIParams{"AIParams.Grib%.2d", "ZNGetGribAIParams"};
RecordCache<TeamDataContainer, kTeamSlotCount> gTeams{"Team.Data%.2d", "ZNGetTeamData"};
RecordCache<WeaponInventory, kTeamSlotCount> gTeamInventories{"Inventory.Team%.2d", "ZNGetTeamInventory"};
RecordCache<TeamPersistDataContainer, kTeamSlotCount> gTeamPersist{"TeamPersist.Data%.2d", "ZNGetTeamPersistData"};
RecordCache<WeaponInventory, kAlliedGroupCount> gAllianceInventories{"Inventory.Alliance%.2d",
                                                                     "ZNGetAllianceInventory"};

} // namespace

void ZNCacheGameDataHandles()
{
    gGribs.Fill();
    gGribInventories.Fill();
    gGribAIParams.Fill();
    gTeams.Fill();
    gTeamInventories.Fill();
    gTeamPersist.Fill();
    gAllianceInventories.Fill();
}

// Until this runs the caches hold their references, even to values since deleted from the manager.
// Afterwards reads of slots in range answer null, without a log line, until the next fill.
void ZNReleaseGameDataHandles()
{
    gGribs.Release();
    gGribInventories.Release();
    gGribAIParams.Release();
    gTeams.Release();
    gTeamInventories.Release();
    gTeamPersist.Release();
    gAllianceInventories.Release();
}

GribDataContainer* ZNGetGribData(int32_t grib)
{
    return gGribs.Read(grib);
}

WeaponInventory* ZNGetGribInventory(int32_t grib)
{
    return gGribInventories.Read(grib);
}

AIParametersContainer* ZNGetGribAIParams(int32_t grib)
{
    return gGribAIParams.Read(grib);
}

TeamDataContainer* ZNGetTeamData(int32_t team)
{
    return gTeams.Read(team);
}

WeaponInventory* ZNGetTeamInventory(int32_t team)
{
    return gTeamInventories.Read(team);
}

TeamPersistDataContainer* ZNGetTeamPersistData(int32_t team)
{
    return gTeamPersist.Read(team);
}

WeaponInventory* ZNGetAllianceInventory(int32_t alliedGroup)
{
    return gAllianceInventories.Read(alliedGroup);
}

GribDataContainer* ZNGetGribDataForWrite(int32_t grib, GameDataWriteHandle* handle)
{
    return gGribs.Write(grib, handle);
}

WeaponInventory* ZNGetGribInventoryForWrite(int32_t grib, GameDataWriteHandle* handle)
{
    return gGribInventories.Write(grib, handle);
}

AIParametersContainer* ZNGetGribAIParamsForWrite(int32_t grib, GameDataWriteHandle* handle)
{
    return gGribAIParams.Write(grib, handle);
}

TeamDataContainer* ZNGetTeamDataForWrite(int32_t team, GameDataWriteHandle* handle)
{
    return gTeams.Write(team, handle);
}

WeaponInventory* ZNGetTeamInventoryForWrite(int32_t team, GameDataWriteHandle* handle)
{
    return gTeamInventories.Write(team, handle);
}

TeamPersistDataContainer* ZNGetTeamPersistDataForWrite(int32_t team, GameDataWriteHandle* handle)
{
    return gTeamPersist.Write(team, handle);
}

WeaponInventory* ZNGetAllianceInventoryForWrite(int32_t alliedGroup, GameDataWriteHandle* handle)
{
    return gAllianceInventories.Write(alliedGroup, handle);
}
