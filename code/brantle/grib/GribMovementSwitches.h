#pragma once
// The Grib movement variants the command line turns on ("/ALTJUMP", "/JUMP2", "/CLIFFSTOP"). They
// change the match, so a network game's guests take the host's (the host's set-up carries them).
// Computer players plan for the standard moves: the variants steer only the people's Gribs.
#include "code/brantle/data/access/AppData.h"

// The charged jump and the flips on a second press.
inline bool GribAltJumpOn()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr && app->AltJump;
}

// A second jump, straight up, on a jump press in the air after a jump or a step off an edge.
inline bool GribJump2On()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr && app->Jump2;
}

// A walking Grib stops at an edge higher than a step instead of walking off it.
inline bool GribCliffStopOn()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr && app->CliffStop;
}
