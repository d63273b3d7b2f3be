// The Grib manager: spawning from the match records, the turn order over allied groups, teams
// and Gribs, surrender and removal, the accessors, the turn reaction, and hostile numbers.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/land/DetailEntityStore.h"
#include "tests/code/brantle/grib/GribTestSupport.h"

#include <cmath>

namespace {

// Fills the match's team, Grib and setup records, starts the Grib manager on them, and checks who
// plays when, where Gribs are placed and what the accessors answer. A test first builds ground or
// loads its own land, because starting the match places the Gribs on it. From then on it drives
// the manager by messages and reads the result from shared named integers, the Grib records or the
// messages the fixture has heard. Two tests skip the match: one runs without the manager, the
// other with a manager alone.
class GribManager : public GribFixture
{
protected:
    // Two Gribs per team: team t has slots 2t and 2t + 1. Teams 0 and 2 in allied group 0,
    // teams 1 and 3 in group 1.
    void SetUpMatch(int32_t allyToStart, int32_t allyTeam0 = 0, int32_t allyTeam1 = 1)
    {
        BuildGround();
        StartMatch(allyToStart, allyTeam0, allyTeam1);
    }
    // The match records and the manager on the land already built.
    void StartMatch(int32_t allyToStart, int32_t allyTeam0 = 0, int32_t allyTeam1 = 1)
    {
        // The records have to be complete before the manager is told to reinitialise, since it
        // spawns from them. Teams 0 to 3 get groups 0, 1, 0, 1 by t % 2.
        for (int t = 0; t < kTeamSlotCount; ++t) {
            GameDataWriteHandle edit;
            TeamDataContainer* team = ZNGetTeamDataForWrite(t, &edit);
            team->SetActive(true);
            team->SetAlliedGroup(uint8_t(t % 2));
        }
        // Slot i belongs to team i / 2, so slots 4 and 5 are team 2's. The name "spawn" matches no
        // decoration on the lands built here, which leaves the first placement to chance.
        for (int i = 0; i < 8; ++i) {
            GameDataWriteHandle edit;
            GribDataContainer* d = ZNGetGribDataForWrite(i, &edit);
            d->SetActive(true);
            d->SetTeamIndex(uint8_t(i / 2));
            d->SetEnergy(100);
            d->SetSpawn("spawn");
        }
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        auto* init = static_cast<GameInitData*>(record);
        init->SetAllyToStart(allyToStart);
        init->SetAllyTeam0(allyTeam0);
        init->SetAllyTeam1(allyTeam1);
        AddManager();
        Pass(m_Time);
        Send("GribManager.Reinitialise");
    }
    // The teams of the next n turns.
    std::vector<int32_t> NextTeams(int n)
    {
        // Plays n whole turns: the team is read between activation and the end of the turn. The
        // last turn is ended too, so a second call carries on with the team that is next in the
        // order.
        std::vector<int32_t> teams;
        for (int i = 0; i < n; ++i) {
            Send("GameLogic.ActivateNextGrib");
            teams.push_back(Int("CurrentTeamIndex"));
            Send("GameLogic.EndTurn");
        }
        return teams;
    }
};

TEST_F(GribManager, AlliedGroupsAlternateAndTeamsWithinThem)
{
    SetUpMatch(0);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(GetGrib(i), nullptr) << i;
    EXPECT_EQ(GetGrib(8), nullptr);
    // Group 0 holds teams 0 and 2, group 1 holds 1 and 3. The groups take turns and each steps
    // through its own teams, so the fifth turn is back at team 0.
    EXPECT_EQ(NextTeams(5), (std::vector<int32_t>{0, 1, 2, 3, 0}));
    // Five activations give four of these messages, as the first turn of a match sends none.
    EXPECT_EQ(Count("GameLogic.DecrementWeaponDelays"), 4);
}

TEST_F(GribManager, TheSecondGroupMayStart)
{
    SetUpMatch(1);
    // Group 1 leads with team 1, group 0 answers with team 0, then come 3 and 2 before team 1 is
    // due again.
    EXPECT_EQ(NextTeams(5), (std::vector<int32_t>{1, 0, 3, 2, 1}));
}

TEST_F(GribManager, GribsOfATeamTakeTurnsAndTheSameTeamCanPlayAgain)
{
    SetUpMatch(0);
    Send("GameLogic.ActivateNextGrib");
    EXPECT_EQ(Int("ActiveGribIndex"), 0);
    EXPECT_EQ(GetActiveGrib(), GetGrib(0));
    EXPECT_EQ(GetActiveGribEntityId(), GetGrib(0)->GetTaskId());
    // Positions in a team count from 1, unlike slots, which count from 0.
    EXPECT_EQ(Grib(0)->GetPositionInTeam(), 1);
    EXPECT_EQ(Grib(1)->GetPositionInTeam(), 2);
    // Selection stays inside the current team and wraps round: slot 0 goes to 1 and then back to
    // 0, not on to team 1's slot 2.
    Send("GribManager.SelectNextGrib");
    EXPECT_EQ(Int("ActiveGribIndex"), 1);
    Send("GribManager.SelectNextGrib");
    EXPECT_EQ(Int("ActiveGribIndex"), 0);
    // Two selections were made; the activation before them does not count as one.
    EXPECT_EQ(Count("GribSelect.GribSelected"), 2);
    // The flag keeps the turn with team 0, whose next Grib is slot 1. It is used up by that one
    // activation, hence the 0 read back, and a repeated turn lowers no weapon delays.
    ASSERT_EQ(ZNSetDataInt("SameTeamNextTurn", 1), S_OK);
    Send("GameLogic.ActivateNextGrib");
    EXPECT_EQ(Int("ActiveGribIndex"), 1);
    EXPECT_EQ(Int("SameTeamNextTurn"), 0);
    EXPECT_EQ(Count("GameLogic.DecrementWeaponDelays"), 0);
}

TEST_F(GribManager, SurrenderedAndEmptiedTeamsLeaveTheOrder)
{
    SetUpMatch(0);
    // A team can leave the order in two ways: by surrender, as team 2 does while its Gribs are
    // still there, or by losing its last Grib, as team 1 does next. That leaves team 0 in group 0
    // and team 3 in group 1.
    SendInt("GribManager.SurrenderTeamById", 2);
    // Team 1 loses both its Gribs.
    SendInt("ZNGribManager.UnspawnGrib", 2);
    SendInt("ZNGribManager.UnspawnGrib", 3);
    EXPECT_EQ(GetGrib(2), nullptr);
    EXPECT_EQ(NextTeams(4), (std::vector<int32_t>{0, 3, 0, 3}));
    // The message puts its answer into "AllianceCount", so it has to be sent again after each
    // change before the number is read.
    Send("GribManager.GetActiveAlliances");
    EXPECT_EQ(Int("AllianceCount"), 2);
    for (int i : {0, 1})
        SendInt("ZNGribManager.UnspawnGrib", i);
    // Only group 1 is left, with team 3: it plays every turn.
    EXPECT_EQ(NextTeams(3), (std::vector<int32_t>{3, 3, 3}));
    Send("GribManager.GetActiveAlliances");
    EXPECT_EQ(Int("AllianceCount"), 1);
}

TEST_F(GribManager, EmptyQueuesAndBadNumbersChangeNothing)
{
    SetUpMatch(0, 7, -5);
    // "AllyTeam0" 7 and "AllyTeam1" -5 name no team: the groups hold their teams in team order.
    EXPECT_EQ(NextTeams(4), (std::vector<int32_t>{0, 1, 2, 3}));
    // Negative numbers, large ones and the smallest integer go through each message that takes a
    // slot or team number. None may disturb the match.
    for (int32_t bad : {-1, 16, 1000000, INT32_MIN}) {
        SendInt("ZNGribManager.SpawnGrib", bad);
        SendInt("Grib.Respawn", bad);
        SendInt("ZNGribManager.UnspawnGrib", bad);
        SendInt("GribManager.SurrenderTeamById", bad);
    }
    SendInt("Grib.Respawn", 0); // alive: refused
    // With no Grib left, activation finds no one to play: the active index is -1, the accessors
    // answer none and no alliance is counted.
    for (int i = 0; i < 8; ++i)
        SendInt("Grib.DieQuietly", i);
    Send("GameLogic.ActivateNextGrib");
    EXPECT_EQ(Int("ActiveGribIndex"), -1);
    EXPECT_EQ(GetActiveGrib(), nullptr);
    EXPECT_EQ(GetActiveGribEntityId(), -1);
    Send("GribManager.GetActiveAlliances");
    EXPECT_EQ(Int("AllianceCount"), 0);
    // A Grib that comes back brings its team back into the order.
    {
        // The record is made active by hand before the respawn. The inner scope ends the write
        // handle's life before the message is sent.
        GameDataWriteHandle edit;
        ZNGetGribDataForWrite(5, &edit)->SetActive(true);
    }
    SendInt("Grib.Respawn", 5);
    EXPECT_NE(GetGrib(5), nullptr);
    // Slot 5 is team 5 / 2 = 2, now the one team in the order, so it plays both turns.
    EXPECT_EQ(NextTeams(2), (std::vector<int32_t>{2, 2}));
}

TEST_F(GribManager, RandomPlacementKeepsGribsApart)
{
    SetUpMatch(0);
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            // Compares the 28 pairs of eight Gribs by squared distance, which needs no square
            // root; the bound is just under 20 units.
            const XVector3 d = Grib(a)->GetPosition() - Grib(b)->GetPosition();
            EXPECT_GE(d.LengthSquared(), 19.9f * 19.9f) << a << " " << b;
        }
}

TEST_F(GribManager, NamedSpawnPointsPlaceGribsAndAMissingOneFallsBackToRandomPlacement)
{
    // Flat ground with two decorations named "Pad"; Gribs 0 and 1 ask for them, Grib 2 for a name
    // the level lacks, which must not leave it on the last pad found.
    ZefPtr<LandFrameStore> ground = MakeStore("ground", 30, 1, 30, 1);
    // 30 cells at scale 10, centred on the origin, reach from -150 to 150 in x and z, which the
    // last checks of this test rely on. The pads are 20 cells apart in x.
    ground->m_Scale = {10, 10, 10};
    ground->m_Position = {0, -5, 0};
    for (float x : {5.0f, 25.0f}) {
        ZefPtr<DetailEntityStore> pad(static_cast<DetailEntityStore*>(DetailEntityStore::sClass.CreateInstance()));
        pad->m_Name = "Pad";
        pad->m_Position = {x, 1, 15};
        pad->m_VoxelPos = {x, 0, 15};
        pad->m_Scale = {1, 1, 1};
        (void)ground->m_Details.Append(pad.Get());
    }
    ZefPtr<LandFrameStore> root = MakeRoot("Level", {ground.Get()});
    ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    StartMatch(0);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(GetGrib(i), nullptr) << i;
    {
        // The match has already placed the Gribs by chance. Their spawn names are changed now and
        // the first three are placed once more.
        GameDataWriteHandle edit;
        ZNGetGribDataForWrite(0, &edit)->SetSpawn("Pad");
        ZNGetGribDataForWrite(1, &edit)->SetSpawn("Pad");
        ZNGetGribDataForWrite(2, &edit)->SetSpawn("Nowhere");
    }
    for (int i = 0; i < 3; ++i)
        m_GribManager->PlaceGribAtSpawnPoint(i);
    const XVector3 pad0 = Grib(0)->GetPosition(), pad1 = Grib(1)->GetPosition();
    // Both Gribs ask for the same name, so the second has to pass over the pad already taken; a
    // shared pad would give a distance near 0.
    EXPECT_GE((pad1 - pad0).LengthSquared(), 100.0f) << "each Grib takes its own pad";
    const XVector3 randomPlace = Grib(2)->GetPosition();
    EXPECT_GE((randomPlace - pad0).LengthSquared(), 1.0f);
    EXPECT_GE((randomPlace - pad1).LengthSquared(), 1.0f);
    // Placed on the ground within the land, as a random placement does.
    EXPECT_LT(std::fabs(randomPlace.x), 150.0f);
    EXPECT_LT(std::fabs(randomPlace.z), 150.0f);
    EXPECT_GT(randomPlace.y, 0.0f);
}

TEST_F(GribManager, TheRulesFindAGribByItsTaskAndPlayItsClips)
{
    SetUpMatch(0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ZNGetGribSlotOfTask(GetGrib(i)->GetTaskId()), i);
    // The manager is a live task too, but no Grib, so it has no slot.
    EXPECT_EQ(ZNGetGribSlotOfTask(m_GribManager->GetTaskId()), -1);
    EXPECT_EQ(ZNGetGribSlotOfTask(kNoTask), -1);
    ZNPlayGribAnimation(GetGrib(5)->GetTaskId(), "TelepadAppear");
    EXPECT_STREQ(GetGrib(5)->GetRequestedClip().c_str(), "TelepadAppear");
    // The clip goes to the Grib of the given task alone; its team mate in slot 4 has none
    // requested.
    EXPECT_STREQ(GetGrib(4)->GetRequestedClip().c_str(), "");
    ZNPlayGribAnimation(kNoTask, "TelepadAppear"); // nobody's: nothing happens
}

TEST_F(GribManager, AccessorsAnswerNoneWithoutTheService)
{
    // No manager has been added here, so the accessors have nothing to ask and must still return.
    EXPECT_EQ(ZNGetGribSlotOfTask(1), -1);
    ZNPlayGribAnimation(1, "TelepadAppear");
    EXPECT_EQ(GetActiveGrib(), nullptr);
    EXPECT_EQ(GetActiveGribData(), nullptr);
    GameDataWriteHandle edit;
    EXPECT_EQ(EditActiveGribData(&edit), nullptr);
    EXPECT_EQ(GetManagedGribData(0), nullptr);
    EXPECT_EQ(GetGrib(0), nullptr);
    EXPECT_FALSE(CanGribsSeeEachOther(0, 99));
    EXPECT_FALSE(IsActiveGribBusy());
    TaskMessage message(Id("Input.JumpPressed"));
    // These two sends have no result to check; coming back without a manager is the test.
    SendMessageToActiveGrib(&message);
    SendMessageToGrib(3, &message);
}

TEST_F(GribManager, TheTurnReactionPicksOneSceneAndResetsTheCounters)
{
    AddManager();
    Pass(m_Time);
    struct Reaction
    {
        int32_t FirstBlood, MaxDamage, Boring, PayloadFired, Enemy, Friendly, Mistake;
        const char* Heard;
    };
    // Friendly damage counts as too much above a third of the enemy's: 11 is above 30 / 3 = 10,
    // while 10 is not. Row four sets two counters and shows that the damage record goes before the
    // boring turn. In the last row a fired payload silences the boring scene.
    const Reaction reactions[] = {
        {0, 0, 0, 0, 30, 11, 4, "Acting.Trigger 13"},
        {0, 0, 0, 0, 30, 10, 4, "Acting.Trigger 10"}, // 10 is not above 30 / 3
        {1, 0, 0, 0, 30, 0, 127, "Acting.Trigger 21"},
        {0, 1, 1, 0, 30, 0, 127, "Acting.Trigger 22"},
        {0, 0, 1, 0, 0, 0, 127, "Acting.Trigger 12"},
        {0, 0, 1, 1, 0, 0, 127, ""},
    };
    for (const Reaction& r : reactions) {
        m_Heard.clear();
        for (const auto& [name, value] :
             {std::pair{"Turn.FirstBlood", r.FirstBlood}, std::pair{"Turn.MaxDamage", r.MaxDamage},
              std::pair{"Turn.Boring", r.Boring}, std::pair{"Turn.PayloadFired", r.PayloadFired},
              std::pair{"Turn.EnemyDamage", r.Enemy}, std::pair{"Turn.FriendlyDamage", r.Friendly},
              std::pair{"Turn.Mistake", r.Mistake}})
            ASSERT_EQ(ZNSetDataInt(name, value), S_OK);
        Send("GameLogic.ApplyDamage");
        // The whole list is compared, so a second scene in the same turn would fail. An empty
        // string in the table stands for no scene.
        const std::vector<std::string> expected =
            r.Heard[0] ? std::vector<std::string>{r.Heard} : std::vector<std::string>{};
        EXPECT_EQ(m_Heard, expected) << r.Heard;
        EXPECT_EQ(Int("Turn.EnemyDamage"), 0);
        // The resting value of this counter is 127, not 0, which is why the rows without a mistake
        // set 127.
        EXPECT_EQ(Int("Turn.Mistake"), 127);
    }
}

} // namespace

namespace {

// A match's Gribs start on the land apart from one another, never two on one spot, also where
// much of the place they may start in is open sea.
TEST_F(GribManager, AMatchPlacesItsGribsApartOnTheLandAcrossTheSea)
{
    std::vector<ZefPtr<LandFrameStore>> islands;
    for (float x : {-250.0f, 250.0f}) {
        ZefPtr<LandFrameStore> island = MakeStore(x < 0.0f ? "west" : "east", 10, 1, 30, 1);
        // Ten cells at scale 10 make each island 100 wide, so with centres at -250 and 250 the
        // land covers 200 to 300 on either side and the 400 units between are sea.
        island->m_Scale = {10, 10, 10};
        island->m_Position = {x, -5, 0};
        islands.push_back(island);
    }
    ZefPtr<LandFrameStore> root = MakeRoot("Level", {islands[0].Get(), islands[1].Get()});
    ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    StartMatch(0);
    for (int i = 0; i < 8; ++i) {
        const XVector3 a = Grib(i)->GetPosition();
        // The shore is at 200; five units of slack are allowed.
        EXPECT_GE(std::fabs(a.x), 195.0f) << "Grib " << i << " starts over the sea at x " << a.x;
        for (int j = i + 1; j < 8; ++j) {
            const XVector3 b = Grib(j)->GetPosition();
            // Height is left out, so two Gribs one above the other would count as being on one
            // spot. The bound of 100 is ten units squared.
            const float dx = a.x - b.x, dz = a.z - b.z;
            EXPECT_GE(dx * dx + dz * dz, 100.0f) << "Gribs " << i << " and " << j;
        }
    }
}

} // namespace
