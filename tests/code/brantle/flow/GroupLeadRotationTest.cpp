// Each game moves an allied group's lead to its next team in slot order, so every team of the
// group leads in turn, whichever slots the group's teams sit in.
#include "code/brantle/flow/GroupLeadRotation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t gDraw = 0;
uint32_t gDraws = 0;
uint32_t Draw()
{
    ++gDraws;
    return gDraw;
}

// The leads of a group over the next games, starting from the stored value.
std::vector<int32_t> Leads(int32_t stored, uint32_t group, const int32_t (&slotGroup)[4], int games)
{
    std::vector<int32_t> leads;
    for (int game = 0; game < games; ++game)
        leads.push_back(stored = NextGroupLead(stored, group, slotGroup, 4, Draw));
    return leads;
}

TEST(GroupLeadRotation, EveryTeamOfAGroupLeadsInTurn)
{
    struct Case
    {
        const char* Name;
        int32_t SlotGroup[4];
        uint32_t Group;
        int32_t Stored;
        std::vector<int32_t> Expected;
    };
    const Case cases[] = {
        // Two groups of two, teams alternating: each group's lead alternates too.
        {"group 0 of slots 0 and 2", {0, 1, 0, 1}, 0, 0, {2, 0, 2, 0}},
        {"group 1 of slots 1 and 3", {0, 1, 0, 1}, 1, 3, {1, 3, 1, 3}},
        // One team a group: it always leads.
        {"one team", {0, 1, 2, 3}, 2, 2, {2, 2, 2}},
        // Three teams in one group, one slot without Gribs.
        {"three of four slots", {0, -1, 0, 0}, 0, 0, {2, 3, 0, 2}},
        // A stored lead that names no team of the group steps on as a place in it.
        {"stale value", {0, 1, 0, 1}, 0, 1, {0, 2, 0}},
        // No team in the group.
        {"empty group", {0, 0, 1, 1}, 3, 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        gDraws = 0;
        EXPECT_EQ(Leads(c.Stored, c.Group, c.SlotGroup, int(c.Expected.size())), c.Expected);
        EXPECT_EQ(gDraws, 0u); // a stored lead draws nothing: every machine stays in step
    }
}

TEST(GroupLeadRotation, TheFirstLeadIsDrawnAmongTheGroupsTeams)
{
    const int32_t slotGroup[4] = {1, 0, 1, 1};
    for (const auto& [draw, lead] : std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {1, 2}, {2, 3}, {5, 3}}) {
        gDraw = draw;
        gDraws = 0;
        EXPECT_EQ(NextGroupLead(-1, 1, slotGroup, 4, Draw), lead) << draw;
        EXPECT_EQ(gDraws, 1u);
    }
}

} // namespace
