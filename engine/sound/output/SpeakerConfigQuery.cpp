/*
 * Turns the platform's default channel count into a speaker mode word, asked for on Open when
 * audio is available.
 */
#include "engine/sound/output/SpeakerConfigQuery.h"

#include "engine/platform/audio/PlatAudioOutput.h"

bool SpeakerConfigQuery::Open()
{
    if (!PlatAudioAvailable())
        return false;
    return Query();
}

bool SpeakerConfigQuery::Query()
{
    m_mode = ModeForChannels(PlatAudioDefaultChannels());
    // True even for an unmapped count, such as 3, which gives the unknown mode.
    return true;
}

int32_t SpeakerConfigQuery::ModeForChannels(int32_t channels)
{
    switch (channels) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 8;
    case 6:
        return 64;
    case 8:
        return 128;
    default:
        return kSpeakerModeUnknown;
    }
}
