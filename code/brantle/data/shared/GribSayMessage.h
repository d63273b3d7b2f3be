#pragma once
// "Grib.Say": a weapon asks the Grib manager to make a Grib speak (the melee weapon's "Punch"). The
// record carries only its id; the speech name and the Grib slot are one class-wide pair, which
// every new record overwrites, so two records built before the first is handled both say what the
// second was built with. A negative slot means the active Grib. The name is kept as given: only
// texts that outlive the record (literals) are passed.
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

class GribSayMessage : public TaskMessage
{
public:
    // The id is that of "Grib.Say" (reported when no registry knows the name).
    GribSayMessage(const char* speech, int32_t gribSlot);

    static const char* GetSpeechName() { return s_Speech; }
    static int32_t GetGribSlot() { return s_GribSlot; }

private:
    static inline const char* s_Speech = "";
    static inline int32_t s_GribSlot = -1;
};

// Builds the record in the message ring (on the stack when the ring is full) and broadcasts it;
// false when nothing was sent.
bool ZNBroadcastGribSay(const char* speech, int32_t gribSlot);
