#include "engine/sound/core/SoundEnvironment.h"

SoundEnvironmentRecord SoundNoZoneEnvironment()
{
    return SoundEnvironmentRecord{};
}

int32_t SoundEnvironment::Initialise()
{
    Record = SoundEnvironmentRecord{};
    AppliedCount = 0;
    ProcessedBlocks = 0;
    return 0;
}

void SoundEnvironment::Apply(const SoundEnvironmentRecord& record)
{
    Record = record;
    SetRoom(record.Room);
    ++AppliedCount;
}

void SoundEnvironment::SetRoom(int32_t room)
{
    Record.Room = room < -10000 ? -10000 : room > 0 ? 0 : room;
}
