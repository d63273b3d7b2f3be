/*
 * Maps a channel count to its speaker mask; unsupported counts, such as 3, give 0.
 */
#include "engine/sound/output/OutputBackEnd.h"

uint32_t OutputChannelMask(int32_t channels)
{
    switch (channels) {
    case 1:
        return 0x4;
    case 2:
        return 0x3;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    default:
        return 0;
    }
}
