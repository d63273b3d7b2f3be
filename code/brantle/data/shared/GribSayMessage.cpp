/*
 * Resolves the "Grib.Say" id through one file-level handle that the constructor and the broadcast
 * share, then hands the record to the registration service.
 */
#include "code/brantle/data/shared/GribSayMessage.h"

#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

MessageNameHandle gGribSayName("Grib.Say", MessageNameHandle::kStatic);

} // namespace

GribSayMessage::GribSayMessage(const char* speech, int32_t gribSlot) : TaskMessage(uint16_t(gGribSayName.GetId(true)))
{
    s_Speech = speech != nullptr ? speech : "";
    s_GribSlot = gribSlot;
}

bool ZNBroadcastGribSay(const char* speech, int32_t gribSlot)
{
    // Tested before a record is built: the constructor overwrites the shared speech and slot, and
    // its cast would turn an id of -1 into 65535.
    if (gGribSayName.GetId(true) == -1 || MessageRegistrationService::Get() == nullptr)
        return false;
    if (GribSayMessage* record = ZefNewMessage<GribSayMessage>(speech, gribSlot))
        return ZefSucceeded(MessageRegistrationService::SendMessage(record));
    GribSayMessage local(speech, gribSlot);
    return ZefSucceeded(MessageRegistrationService::SendMessage(&local));
}
