/*
 * Starts a channel for each entry; the play-through is reported when at least one of them started.
 */
#include "engine/sound/banks/SoundSampleGroupInstance.h"

#include "engine/sound/banks/SoundObject.h"

bool SoundSampleGroupInstance::StartPlayThrough()
{
    BeginPlayThrough();
    bool loop = (m_object->Flags & kSoundObjectGroupLoops) != 0;
    bool any = false;
    for (int32_t i = 0; i < m_object->EntryCount; ++i) {
        const SoundObjectEntry& e = m_object->Entries[i];
        // StartChannel comes first, so short-circuiting cannot skip it.
        any = StartChannel(e.BankId, e.Index, 1.0f, loop, i) || any;
    }
    if (any)
        ReportPlayThrough();
    return any;
}
