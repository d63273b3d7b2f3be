/*
 * Forwards the reported deeds to the one installed ZNStatsSources and broadcasts the updates that
 * ZNSendStatsUpdate is given. The shared state is gSources: while it is null, the reports do
 * nothing and return a fixed result. The broadcast does not look at gSources, so it needs no
 * installed object.
 */
#include "code/brantle/data/stats/ZNStatsSources.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"

namespace {

ZNStatsSources* gSources = nullptr;

MessageNameHandle sStatsUpdate("Stats.Update", MessageNameHandle::kStatic);

} // namespace

void ZNSetStatsSources(ZNStatsSources* sources)
{
    // Only the pointer is kept and nothing here deletes the object, so it must outlive its
    // installation or be replaced by null first.
    gSources = sources;
}

bool ZNSendStatsUpdate(int32_t kind, int32_t value, int32_t source)
{
    // The message order differs from the parameter order: kind 3, value 1, source 5 goes out as 1,
    // 5, 3.
    return ZNBroadcastMessage<ThreeIntMessage>(sStatsUpdate, value, source, kind);
}

int32_t ZNStatsRecordShot()
{
    return gSources != nullptr ? gSources->RecordShot() : kStatsNoUpdate;
}

int32_t ZNStatsRecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask)
{
    return gSources != nullptr ? gSources->RecordDamage(amount, recipientGrib, recipientTask) : kStatsNoUpdate;
}

int32_t ZNStatsRecordDeath(int32_t grib)
{
    return gSources != nullptr ? gSources->RecordDeath(grib) : kStatsNoUpdate;
}

int32_t ZNStatsRecordTurnTime(int32_t grib)
{
    return gSources != nullptr ? gSources->RecordTurnTime(grib) : kStatsNoUpdate;
}

int32_t ZNStatsRecordBatIntoWater(int32_t grib)
{
    // The fallback is 0 here, not 1 as in the other reports, in keeping with the fixed result the
    // header promises.
    return gSources != nullptr ? gSources->RecordBatIntoWater(grib) : kStatsUpdateSent;
}

void ZNStatsSetKillCreditSuspended(bool suspended)
{
    if (gSources != nullptr)
        gSources->SetKillCreditSuspended(suspended);
}

int32_t ZNStatsRecordCrate(int32_t crateType)
{
    return gSources != nullptr ? gSources->RecordCrate(crateType) : kStatsNoUpdate;
}

int32_t ZNStatsRecordLandmine()
{
    return gSources != nullptr ? gSources->RecordLandmine() : kStatsNoUpdate;
}

int32_t ZNStatsRecordBarrel()
{
    return gSources != nullptr ? gSources->RecordBarrel() : kStatsNoUpdate;
}

int32_t ZNStatsRecordSkipGo(int32_t grib)
{
    return gSources != nullptr ? gSources->RecordSkipGo(grib) : kStatsNoUpdate;
}

int32_t ZNStatsRecordJetpackFuel(int32_t grib, int32_t startFuel, int32_t endFuel)
{
    return gSources != nullptr ? gSources->RecordJetpackFuel(grib, startFuel, endFuel) : kStatsNoUpdate;
}
