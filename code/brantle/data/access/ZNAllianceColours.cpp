/*
 * Turns an allied group, a team or a Grib into a display colour, and a team into its text style
 * and gradient. Grib lookups go through the team and team lookups through the allied group, so the
 * range check on the group guards both. Text colours take a second path: the team gives a style,
 * and the installed provider turns that into two colours.
 */
#include "code/brantle/data/access/ZNAllianceColours.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "engine/runtime/base/ZefReportError.h"

namespace {

constexpr Color4ub kAllianceColours[kAlliedGroupCount] = {
    {255, 78, 60, 255},
    {108, 127, 255, 255},
    {59, 244, 123, 255},
    {255, 218, 77, 255},
};

ZNGradientColourProvider gProvider = nullptr;

} // namespace

void ZNSetGradientColourProvider(ZNGradientColourProvider provider)
{
    gProvider = provider;
}

ZefResult ZNGetAllianceColour(uint32_t alliedGroup, Color4ub* colour)
{
    if (colour == nullptr)
        return E_POINTER;
    if (alliedGroup >= uint32_t(kAlliedGroupCount)) {
        ZefReportErrorF("ZNGetAllianceColour - allied group %u out of range 0 to 3\r\n", alliedGroup);
        return E_INVALIDARG;
    }
    *colour = kAllianceColours[alliedGroup];
    return S_OK;
}

int32_t ZNGetColourGivingTeam(int32_t team)
{
    XContainer* record = nullptr;
    // A negative team is turned away before the lookup, and the class is checked before the cast
    // below, since the data value may hold another kind of record.
    if (team < 0 || ZefFailed(ZNGetDataContainer("AllianceColourMap", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&IntegerArray::sClass))
        return team;
    const auto& mapped = static_cast<const IntegerArray*>(record)->m_Integers;
    // With a map of 1, 0, 2, 3, team 0 shows team 1's colour, while team 4 lies past the end and
    // keeps its own.
    if (uint32_t(team) >= mapped.GetCount() || mapped[uint32_t(team)] >= uint32_t(kTeamSlotCount))
        return team;
    return int32_t(mapped[uint32_t(team)]);
}

ZefResult ZNGetTeamAllianceColour(Color4ub* colour, int32_t team)
{
    const TeamDataContainer* t = ZNGetTeamData(team);
    return t != nullptr ? ZNGetAllianceColour(t->m_AlliedGroup, colour) : E_INVALIDARG;
}

ZefResult ZNGetGribAllianceColour(Color4ub* colour, int32_t grib)
{
    const GribDataContainer* g = ZNGetGribData(grib);
    return g != nullptr ? ZNGetTeamAllianceColour(colour, g->m_TeamIndex) : E_INVALIDARG;
}

ZefResult ZNGetTeamTextStyle(int32_t team, uint32_t* style)
{
    const TeamDataContainer* t = ZNGetTeamData(team);
    if (t == nullptr || style == nullptr)
        return E_INVALIDARG;
    // Tested before the group, so a surrendered team gets grey even if its group is out of range.
    if (t->m_Surrendered) {
        *style = kGC_Disabled_Grey;
        return S_OK;
    }
    // The style is the red style plus the group, group 2 being red plus 2, so the team styles must
    // stay consecutive and in group order.
    if (t->m_AlliedGroup >= kAlliedGroupCount) {
        ZefReportErrorF("ZNGetTeamTextStyle - allied group %u out of range 0 to 3\r\n", unsigned(t->m_AlliedGroup));
        return E_INVALIDARG;
    }
    *style = kGC_Team_Red + t->m_AlliedGroup;
    return S_OK;
}

ZefResult ZNGetTeamTextColours(int32_t team, Color4ub* top, Color4ub* bottom)
{
    uint32_t style = 0;
    ZefResult r = ZNGetTeamTextStyle(team, &style);
    if (ZefFailed(r))
        return r;
    return gProvider != nullptr ? gProvider(style, top, bottom) : E_FAIL;
}
