/*
 * Collects the state of a running match into one text and writes it to a file. MatchStateText
 * reads the game's global services and data, so it describes the moment of the call;
 * WriteMatchState puts a heading before it and moves the finished file into place. Sections come
 * in a fixed order, which lets two dumps be compared line by line.
 */
#include "tools/brantlematch/MatchStateDump.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/land/LandChecksum.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdio>
#include <fstream>

namespace {

// Padded to eight digits, so 255 becomes 000000ff and values line up between dumps.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string RecordXml(ZefObjectBase* record)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
    if (!stream || !writer)
        return "(no memory)\n";
    // The writer needs its stream before it can write the record; a failure becomes text in the
    // dump, so the other sections are still written.
    if (ZefFailed(writer->SetStream(stream.Get())) || ZefFailed(writer->WriteReference(record, "Grib")))
        return "(the record could not be written)\n";
    void* buffer = nullptr;
    uint32_t capacity = 0;
    (void)stream->GetBuffer(&buffer, &capacity); // an empty stream leaves the buffer null
    // The length comes from the stream's size, because the buffer is raw bytes and its capacity is
    // not the amount written.
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : std::string();
}

std::string InventoryText(const WeaponInventory* inventory)
{
    if (inventory == nullptr)
        return "(none)";
    XString text;
    inventory->ToString(&text);
    return text.GetText();
}

} // namespace

std::string MatchStateText()
{
    std::string text = "land checksum " + Hex(ComputeLandChecksum()) + "\n";
    text += "logic random " + Hex(ZefGetLogicRandom().GetState()) + "\n";
    XString schedule;
    // Without a task manager the time line is left out and the schedule text stays empty, but its
    // heading is still written.
    if (const TaskManager* manager = ZefGetTaskManager()) {
        text += "time " + std::to_string(manager->GetCurrentTime()) + "\n";
        if (ZefFailed(manager->GetScheduleText(schedule)))
            schedule = "(no schedule text)";
    }
    // The match's schedule, as the turn-end record compares it.
    text += "schedule\n" + ZNMatchScheduleText(schedule.GetText()) + "\n";
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        // An empty or inactive slot is skipped together with its inventory, whereas teams and
        // alliances always get a line, "(none)" if they have no inventory.
        GribDataContainer* grib = ZNGetGribData(slot);
        if (grib == nullptr || !grib->m_Active)
            continue;
        text += "grib " + std::to_string(slot) + "\n" + RecordXml(grib);
        text += "inventory grib " + std::to_string(slot) + " " + InventoryText(ZNGetGribInventory(slot)) + "\n";
    }
    for (int32_t team = 0; team < 4; ++team)
        text += "inventory team " + std::to_string(team) + " " + InventoryText(ZNGetTeamInventory(team)) + "\n";
    for (int32_t group = 0; group < 4; ++group)
        text +=
            "inventory alliance " + std::to_string(group) + " " + InventoryText(ZNGetAllianceInventory(group)) + "\n";
    return text;
}

bool WriteMatchState(const std::string& path, const std::string& heading)
{
    const std::string temporary = path + ".part";
    {
        // Binary mode keeps line ends as written on each platform. The enclosing block closes the
        // file before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << heading << "\n" << MatchStateText();
        // A failed open or an earlier failed write also shows here, since the stream keeps its
        // error state.
        if (!out.flush()) {
            ZefReportErrorF("The match state could not be written to %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ZefReportErrorF("The match state could not be moved to %s\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
