#pragma once
// The colours of the allied groups, and the front-end text colours of a team. The front end
// owns its colour styles: it installs the provider that turns a style into its two colours, so
// the data side never includes presentation code.
#include "code/brantle/data/records/ZNFE_GradientColours.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// The styles of the teams' text are the front end's colour styles kGC_Team_Red to
// kGC_Team_Yellow and kGC_Disabled_Grey.

// Writes a style's top and bottom colours.
using ZNGradientColourProvider = ZefResult (*)(uint32_t style, Color4ub* top, Color4ub* bottom);
void ZNSetGradientColourProvider(ZNGradientColourProvider provider);

// The colour of an allied group (0 to 3); E_INVALIDARG and the colour untouched beyond.
ZefResult ZNGetAllianceColour(uint32_t alliedGroup, Color4ub* colour);
// The team whose colour a team's labels and scanner marks show: the data value "AllianceColourMap"
// (an IntegerArray of one team index per team slot) maps it; the team itself where the map is
// missing, too short or names no team slot.
int32_t ZNGetColourGivingTeam(int32_t team);
// The colour of a team's allied group; E_INVALIDARG for a team or group that is not there.
ZefResult ZNGetTeamAllianceColour(Color4ub* colour, int32_t team);
// The colour of the allied group of a Grib's team.
ZefResult ZNGetGribAllianceColour(Color4ub* colour, int32_t grib);
// The style of a team's text: its allied group's, grey once it has surrendered.
ZefResult ZNGetTeamTextStyle(int32_t team, uint32_t* style);
// The two colours of the team's style; E_FAIL while no provider is installed.
ZefResult ZNGetTeamTextColours(int32_t team, Color4ub* top, Color4ub* bottom);
