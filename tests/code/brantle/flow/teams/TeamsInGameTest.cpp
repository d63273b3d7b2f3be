// Teams in a game: stored teams fill the four slots of the next game within the Grib places,
// leave with the later teams moving down (rounds won and weapons with them), the start check and
// the team-list commands of the set-up screen.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"

#include <gtest/gtest.h>

namespace {

class TeamsInGameTest : public TeamControlTest
{
protected:
    void TearDown() override
    {
        (void)SetGameScope(kGameScopeLocal);
        TeamControlTest::TearDown();
    }
    // Stored teams joined one after another with the given Grib counts afterwards.
    void JoinWithGribs(const std::vector<uint32_t>& gribs)
    {
        for (size_t i = 0; i < gribs.size(); ++i) {
            const std::string name = "Joined " + std::to_string(i + 1);
            StoreTeam(name);
            SendText("FE.AddLTeamToGame", name.c_str());
            ASSERT_EQ(m_Init->m_NumberOfTeams, i + 1) << name;
            m_Init->SetTeamNumOfGribs(uint32_t(i), gribs[i]);
        }
    }
};

TEST_F(TeamsInGameTest, AJoiningTeamGetsTheGribPlacesLeftUpToFour)
{
    struct GribPlacesCase
    {
        std::vector<uint32_t> Used;
        bool Network;
        uint32_t MaxPlayers;
        uint32_t Expected;
    };
    const GribPlacesCase cases[] = {
        {{4, 4, 4}, false, 0, 4}, {{4, 4, 6}, false, 0, 2}, {{6, 6, 4}, false, 0, 0}, {{4, 4}, true, 4, 4},
        {{8, 7}, true, 4, 0},     {{8, 7}, true, 3, 1},     {{8, 6}, true, 4, 1},     {{}, false, 0, 4},
    };
    for (const GribPlacesCase& c : cases) {
        (void)SetGameScope(c.Network ? kGameScopeLan : kGameScopeLocal);
        SetNumber("ZNNET.Value.MaxPlayers", int32_t(c.MaxPlayers));
        m_Init->m_NumberOfTeams = uint32_t(c.Used.size());
        for (size_t i = 0; i < c.Used.size(); ++i)
            m_Init->SetTeamNumOfGribs(uint32_t(i), c.Used[i]);
        EXPECT_EQ(m_Service->GribsForNewTeam(), c.Expected) << c.Used.size() << " teams, network " << c.Network;
    }
}

TEST_F(TeamsInGameTest, AddingFillsTheNextSlotFromTheStoredTeam)
{
    StoredTeamData* team = StoreTeam("Reds");
    team->m_SWeapon = 3;
    team->m_Speech = "vonowhere";
    team->m_Hat = "Hat.Top:2";
    team->m_Grave = 4;
    EXPECT_EQ(m_Service->AddTeamToGame(team, "Barracks", TeamControlService::kAnyAlliedGroup), 0u);
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(m_Init->m_T1_Name, "Reds");
    EXPECT_EQ(m_Init->m_T1_SWeapon, 19); // the fourth choice is the super sheep
    EXPECT_EQ(m_Init->m_T1_NumOfGribs, 4u);
    EXPECT_EQ(m_Init->m_T1_W6_Name, "Reds 6");
    EXPECT_EQ(m_Init->m_T1_HatAttachment, "Hat.Top:2");
    EXPECT_EQ(m_Init->m_T1_Grave, 4);
    EXPECT_TRUE(m_Init->m_T1_IsLocal);
    EXPECT_TRUE(team->m_InGame);
    // An unknown speech bank joins as the classic one, in the barracks too.
    EXPECT_EQ(m_Init->m_T1_Speech, "voclassi");
    EXPECT_EQ(team->m_Speech, "voclassi");
    // Already in: 1, and nothing changes, not even the speech bank.
    team->m_Speech = "vonowhere";
    EXPECT_EQ(m_Service->AddTeamToGame(team, "Barracks", 0), 1u);
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(team->m_Speech, "vonowhere");
    // The first free allied group follows.
    StoredTeamData* blues = StoreTeam("Blues");
    EXPECT_EQ(m_Service->AddTeamToGame(blues, "Barracks", 99), 0u);
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 1u);
}

TEST_F(TeamsInGameTest, InANetworkGameTheSlotSharesTheTeamsSpecialWeaponRecords)
{
    (void)SetGameScope(kGameScopeLan);
    StoredTeamData* team = StoreTeam("Netters");
    team->m_SecretWeapon.Set(nullptr); // added from the edit values: none yet
    team->m_CustomWeapon = "FETXT.Banger";
    AddValue("FETXT.Banger", "Banger");
    EXPECT_EQ(m_Service->AddTeamToGame(team, "Barracks", 99), 0u);
    const StoreWeaponFactory* slot = m_Init->GetTeamCustomWeapon(0);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(team->m_SecretWeapon.Get(), nullptr);
    EXPECT_EQ(slot->m_Weapon.Get(), team->m_SecretWeapon.Get());
    EXPECT_EQ(slot->m_Cluster.Get(), team->m_SecretWeaponCluster.Get());
    EXPECT_EQ(slot->m_Weapon.Get()->m_Name, "Banger");
}

// Teams of the other players in a network game, as the game browser passes them on: a record
// that cannot name a team stays out; every other field is brought within its bounds before the
// slot takes it, and only a team of this player's nickname plays here.
TEST_F(TeamsInGameTest, APeersTeamIsRefusedOrPutInOrderBeforeItTakesASlot)
{
    (void)SetGameScope(kGameScopeLan);
    SetText("GS.Login.Nick", "Ann");
    auto peerTeam = [](const std::string& name) {
        ZefPtr<NetworkTeamData> team(static_cast<NetworkTeamData*>(NetworkTeamData::sClass.CreateInstance()));
        team->m_TeamName = name.c_str();
        return team;
    };
    for (const std::string& name : {std::string(), std::string(" Lead"), std::string("1234"), std::string("Go^Load$x"),
                                    std::string("Tab\tName"), std::string(kMaxPeerTextLength + 1, 'N')}) {
        ZefPtr<NetworkTeamData> team = peerTeam(name);
        EXPECT_EQ(m_Service->AddTeamToGame(team.Get(), "Barracks", 99), 1u) << name;
        EXPECT_EQ(m_Init->m_NumberOfTeams, 0u) << name;
        EXPECT_FALSE(team->m_InGame) << name;
    }

    // A name at the limit joins; everything else it carries is brought in bounds.
    const std::string longest(kMaxPeerTextLength, 'L');
    ZefPtr<NetworkTeamData> hostile = peerTeam(longest);
    hostile->m_Player = "Ann";
    hostile->m_SWeapon = 100000;
    hostile->m_Grave = -7;
    hostile->m_Skill = 99;
    hostile->m_Flag = std::string(5000, 'F').c_str();
    hostile->m_Hat = std::string(300, 'H').c_str();
    hostile->m_Tash = "Tash.Curly";
    hostile->m_CustomWeapon = "My^Gun";
    hostile->m_SecretWeapon.Set(nullptr);
    XString* gribs = hostile->EditGribNames(40, 0, nullptr);
    ASSERT_NE(gribs, nullptr);
    gribs[0] = "Ace";
    gribs[1] = (std::string(2, 'x') + std::string(200, 'G')).c_str();
    gribs[2] = "Bob#1";
    hostile->m_GribCount = 4000;
    hostile->m_Alliance = 70000;
    EXPECT_EQ(m_Service->AddTeamToGame(hostile.Get(), "Barracks", 70000), 0u);
    ASSERT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(m_Init->m_T1_Name, longest.c_str());
    EXPECT_TRUE(m_Init->m_T1_IsLocal);
    EXPECT_EQ(m_Init->m_T1_SWeapon, 7);
    EXPECT_EQ(m_Init->m_T1_Grave, 0);
    EXPECT_EQ(m_Init->m_T1_Skill, 0);
    EXPECT_EQ(m_Init->m_T1_NumOfGribs, 4u);
    EXPECT_EQ(m_Init->m_T1_AlliedGroup, 0u);
    EXPECT_EQ(m_Init->m_T1_Flag, "Flag.Afro");
    EXPECT_EQ(m_Init->m_T1_HatAttachment, "");
    EXPECT_EQ(m_Init->m_T1_TashAttachment, "Tash.Curly");
    EXPECT_EQ(m_Init->m_T1_W1_Name, "Ace");
    EXPECT_EQ(std::string(m_Init->m_T1_W2_Name.c_str()).size(), kMaxPeerTextLength);
    EXPECT_EQ(m_Init->m_T1_W3_Name, "Bob_1");
    EXPECT_EQ(hostile->m_Gribs.GetCount(), StoredTeamData::kDefaultGribCount);
    const StoreWeaponFactory* weapon = m_Init->GetTeamCustomWeapon(0);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(weapon->m_Weapon.Get(), nullptr);
    ASSERT_NE(weapon->m_Cluster.Get(), nullptr);
    EXPECT_EQ(weapon->m_Weapon.Get()->m_Name, "My_Gun");

    // A team of another player, or of none, is not played here; a player's name cut inside a
    // character keeps whole characters.
    struct PeerPlayerCase
    {
        const char* Name;
        std::string Player;
        std::string Kept;
    };
    std::string wide = "x"; // then two bytes a character: the limit falls inside one
    for (size_t i = 0; i < kMaxPeerTextLength / 2; ++i)
        wide += "\xc3\xa9";
    const PeerPlayerCase players[] = {
        {"Bobs", "Bob", "Bob"}, {"Nobodys", "", ""}, {"Wides", wide, wide.substr(0, kMaxPeerTextLength - 1)}};
    for (const PeerPlayerCase& c : players) {
        ZefPtr<NetworkTeamData> team = peerTeam(c.Name);
        team->m_Player = c.Player.c_str();
        EXPECT_EQ(m_Service->AddTeamToGame(team.Get(), "Barracks", 99), 0u) << c.Name;
        uint32_t slot = 0;
        ASSERT_EQ(m_Init->FindTeamByName(c.Name, &slot), S_OK) << c.Name;
        EXPECT_FALSE(m_Init->GetTeamIsLocal(slot)) << c.Name;
        EXPECT_EQ(std::string(m_Init->GetTeamPlayer(slot).c_str()), c.Kept) << c.Name;
    }
    EXPECT_EQ(m_Init->m_NumberOfTeams, 4u);
    // With no nickname of its own this player plays no network team.
    SetText("GS.Login.Nick", "");
    m_Service->RemoveTeamFromGame("Nobodys");
    ZefPtr<NetworkTeamData> unnamed = peerTeam("Nobodys");
    EXPECT_EQ(m_Service->AddTeamToGame(unnamed.Get(), "Barracks", 99), 0u);
    EXPECT_FALSE(m_Init->m_T4_IsLocal);
}

// An update from the game browser: the record's fields are checked on a copy, and the counts and
// indexes stay within the game whatever the other player sent.
TEST_F(TeamsInGameTest, APeersUpdateKeepsTheSlotWithinTheGame)
{
    (void)SetGameScope(kGameScopeLan);
    JoinWithGribs({4, 4, 4});
    m_Init->SetTeamAlliedGroup(1, 2);
    ZefPtr<NetworkTeamData> update(static_cast<NetworkTeamData*>(NetworkTeamData::sClass.CreateInstance()));
    update->m_TeamName = "Joined 2";
    struct PeerUpdateCase
    {
        int32_t SWeapon;
        uint32_t Group;
        uint32_t Gribs;
        int32_t Handicap;
        int32_t ExpectedSWeapon;
        uint32_t ExpectedGroup;
        uint32_t ExpectedGribs;
        int32_t ExpectedHandicap;
    };
    const PeerUpdateCase cases[] = {
        {3, 1, 3, 1, 19, 1, 3, 1},                // a choice is mapped
        {17, 3, 6, 0, 17, 3, 6, 0},               // an inventory id stays; 16 - 8 leaves room for six
        {-5, 4, 7, -1, 7, 3, 6, -1},              // nonsense: the first choice, the slot's side, six at most
        {5000, 70000, 0, -99, 7, 3, 1, -1},       // at least one Grib, the handicap within -1 to 1
        {0, 0, 4000000000u, 2000000, 7, 0, 6, 1}, // a huge count is held to the places left
    };
    for (const PeerUpdateCase& c : cases) {
        update->m_SWeapon = c.SWeapon;
        update->m_Flag = std::string(4096, 'F').c_str();
        EXPECT_EQ(m_Service->UpdateTeamInGame(update.Get(), c.Group, c.Gribs, c.Handicap), 0u);
        EXPECT_EQ(m_Init->m_T2_SWeapon, c.ExpectedSWeapon) << c.SWeapon;
        EXPECT_EQ(m_Init->m_T2_AlliedGroup, c.ExpectedGroup) << c.Group;
        EXPECT_EQ(m_Init->m_T2_NumOfGribs, c.ExpectedGribs) << c.Gribs;
        EXPECT_EQ(m_Init->m_T2_Handicap, c.ExpectedHandicap) << c.Handicap;
        EXPECT_EQ(m_Init->m_T2_Flag, "Flag.Afro");
        EXPECT_EQ(std::string(update->m_Flag.c_str()).size(), 4096u); // the sent record stays as it was
    }
    // With the places used up by the others the slot keeps its count.
    m_Init->SetTeamNumOfGribs(0, 8);
    m_Init->SetTeamNumOfGribs(2, 8);
    EXPECT_EQ(m_Service->UpdateTeamInGame(update.Get(), 0, 3, 0), 0u);
    EXPECT_EQ(m_Init->m_T2_NumOfGribs, 6u);
    // A team in no slot, or a record whose name is no team name, changes nothing.
    update->m_TeamName = "Joined 9";
    EXPECT_EQ(m_Service->UpdateTeamInGame(update.Get(), 1, 1, 0), 0u);
    EXPECT_EQ(m_Service->UpdateTeamInGame(nullptr, 1, 1, 0), 0u);
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 0u);
}

TEST_F(TeamsInGameTest, AFullGameRefusesAFifthTeamBeforeChangingAnything)
{
    JoinWithGribs({2, 2, 2, 2});
    StoredTeamData* fifth = StoreTeam("Fifth");
    fifth->m_Speech = "vonowhere";
    EXPECT_EQ(m_Service->AddTeamToGame(fifth, "Barracks", 99), 1u);
    EXPECT_EQ(m_Init->m_NumberOfTeams, 4u);
    EXPECT_FALSE(fifth->m_InGame);
    EXPECT_EQ(fifth->m_Speech, "vonowhere");
    EXPECT_EQ(m_Init->m_T4_Name, "Joined 4");
}

TEST_F(TeamsInGameTest, RemovingSlotTwoMovesTheLaterTeamsDownWithRoundsWonAndWeapons)
{
    for (int i = 0; i < 4; ++i)
        AddRecord<TeamPersistDataContainer>(("TeamPersist.Data0" + std::to_string(i)).c_str())->m_RoundsWon =
            uint32_t(10 + i);
    ZNCacheGameDataHandles();
    JoinWithGribs({4, 3, 2, 1});
    // Slot weapons as a network game shares them: the stored team's own special-weapon records.
    StoredTeamData* third = TeamControlTestFind("Joined 3");
    StoreWeaponFactory* thirdWeapon = m_Init->GetTeamCustomWeapon(2);
    ASSERT_NE(thirdWeapon, nullptr);
    thirdWeapon->m_Weapon.Set(third->m_SecretWeapon.Get());
    const WeaponFactoryContainer* secondSecret = TeamControlTestFind("Joined 2")->m_SecretWeapon.Get();
    const std::string secondSecretName = secondSecret->m_Name.c_str();
    m_Init->m_AllyToStart = 2;
    m_Init->m_AllyTeam1 = 3;

    SendText("FE.RemoveLTeamFromGame", "Joined 2");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 3u);
    EXPECT_EQ(m_Init->m_T2_Name, "Joined 3");
    EXPECT_EQ(m_Init->m_T3_Name, "Joined 4");
    EXPECT_EQ(m_Init->m_T2_NumOfGribs, 2u);
    EXPECT_EQ(m_Init->m_T3_NumOfGribs, 1u);
    EXPECT_EQ(m_Init->m_T4_NumOfGribs, 0u);
    EXPECT_EQ(m_Init->m_T4_FirstGrib, -1);
    // Without allies each moved team is its own side, numbered by slot.
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 1u);
    EXPECT_EQ(m_Init->m_T3_AlliedGroup, 2u);
    EXPECT_EQ(m_Init->m_AllyToStart, -1);
    EXPECT_EQ(m_Init->m_AllyTeam1, -1);
    EXPECT_FALSE(TeamControlTestFind("Joined 2")->m_InGame);
    // The moved slot refers to the third team's weapon; no stored team's weapon was rewritten.
    ASSERT_NE(m_Init->GetTeamCustomWeapon(1), nullptr);
    EXPECT_EQ(m_Init->GetTeamCustomWeapon(1)->m_Weapon.Get(), third->m_SecretWeapon.Get());
    EXPECT_EQ(std::string(secondSecret->m_Name.c_str()), secondSecretName);
    // Rounds won move with their teams.
    EXPECT_EQ(ZNGetTeamPersistData(1)->m_RoundsWon, 12u);
    EXPECT_EQ(ZNGetTeamPersistData(2)->m_RoundsWon, 13u);
    EXPECT_EQ(ZNGetTeamPersistData(0)->m_RoundsWon, 10u);
}

TEST_F(TeamsInGameTest, RemoveAllEmptiesTheSlotsAndFreesEveryStoredTeam)
{
    JoinWithGribs({4, 4});
    m_Init->m_T1_Handicap = 5;
    Broadcast("FE.RemoveAllTeamsFromGame");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 0u);
    EXPECT_EQ(m_Init->m_T1_Name, "");
    EXPECT_EQ(m_Init->m_T2_W3_Name, "");
    EXPECT_EQ(m_Init->m_T1_NumOfGribs, 0u);
    EXPECT_FALSE(m_Init->m_T1_IsLocal);
    EXPECT_EQ(m_Init->m_T1_Handicap, 5);
    EXPECT_FALSE(TeamControlTestFind("Joined 1")->m_InGame);
}

TEST_F(TeamsInGameTest, TheStartCheckNeedsTwoSidesAndSaysWhenTheGameIsFull)
{
    struct StartCase
    {
        const char* GameType;
        std::vector<uint32_t> Gribs;
        std::vector<uint32_t> Groups;
        int32_t Start;
        int32_t Full;
        const char* Text;
    };
    const StartCase cases[] = {
        {"LocalGame", {4}, {0}, 0, 0, "Add a team"},
        {"LocalGame", {4, 4}, {1, 1}, 0, 0, "Add a team"},
        {"LocalGame", {4, 4}, {0, 1}, 1, 0, "Start!"},
        {"LocalGame", {6, 6, 4}, {0, 1, 2}, 1, 1, "Start!"},
        {"LocalGame", {1, 1, 1, 1}, {0, 0, 0, 1}, 1, 1, "Start!"},
        {"Network", {4, 4}, {0, 1}, 0, 0, "Start!"},
    };
    for (const StartCase& c : cases) {
        m_Init->m_NumberOfTeams = uint32_t(c.Gribs.size());
        for (size_t i = 0; i < c.Gribs.size(); ++i) {
            m_Init->SetTeamNumOfGribs(uint32_t(i), c.Gribs[i]);
            m_Init->SetTeamAlliedGroup(uint32_t(i), c.Groups[i]);
        }
        SendText("FE.CheckGameStart", c.GameType);
        EXPECT_EQ(Number("FE.CanGameStart"), c.Start) << c.Gribs.size();
        EXPECT_EQ(Number("FE.CanWeAddTeam"), c.Full) << c.Gribs.size();
        EXPECT_EQ(Text("Game.Start.Text"), c.Text) << c.Gribs.size();
        EXPECT_EQ(m_Service->HasMoreThanOneSide(), c.Groups.size() > 1 && c.Groups.front() != c.Groups.back());
    }
    SetNumber("FE.CanGameStart", 1);
    SendText("FE.CheckGameStart", "");
    EXPECT_EQ(Number("FE.CanGameStart"), 0);
}

TEST_F(TeamsInGameTest, TeamListCommandsSelectUpdateAndRemoveTheNamedSlot)
{
    JoinWithGribs({4, 3});
    m_Init->SetTeamHandicap(1, 2);
    SendText("ZNMsg.PrepareTeam", "Select2");
    EXPECT_EQ(Text("ZNFE.TeamSelectedName"), "Joined 2");
    EXPECT_EQ(Number("ZNFE.TeamSelectedGribs"), 3);
    EXPECT_EQ(Number("ZNFE.TeamSelectedHandicap"), 2);
    EXPECT_EQ(Number("ZNFE.TeamSelectedAlliedGroup"), 1);
    SetNumber("ZNFE.TeamSelectedGribs", 6);
    SetNumber("ZNFE.TeamSelectedHandicap", -1);
    SetNumber("ZNFE.TeamSelectedAlliedGroup", 0);
    SendText("ZNMsg.PrepareTeam", "Update");
    EXPECT_EQ(m_Init->m_T2_NumOfGribs, 6u);
    EXPECT_EQ(m_Init->m_T2_Handicap, -1);
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 0u);
    // A character other than a slot digit selects nothing.
    SendText("ZNMsg.PrepareTeam", "Select9");
    EXPECT_EQ(Text("ZNFE.TeamSelectedName"), "Joined 2");
    SendText("ZNMsg.PrepareTeam", "RemoveTeam");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(m_Service->IsTeamInGame("Joined 2"), false);
    EXPECT_TRUE(m_Service->IsTeamLocal("Joined 1"));
    m_Init->m_T1_Player = "Ann";
    EXPECT_EQ(m_Service->TeamNameOfPlayer("Ann"), "Joined 1");
    EXPECT_EQ(m_Service->TeamNameOfPlayer("Bob"), "");
}

} // namespace
