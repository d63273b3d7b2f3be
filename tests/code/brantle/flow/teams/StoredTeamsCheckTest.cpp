// The save game's teams and custom weapons are outside input: a stored team or weapon that
// breaks the game's limits is put in order (or dropped) before the menus read it, one log line
// per repair, and a save file cut short loads nothing.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// Breaks stored teams and weapons on purpose, runs the checks and compares the fields, the counts
// and the log with what a repair should leave. The checks work at different levels: one team, a
// team from a peer, the whole barracks record, and all records found by name in the data manager.
// The last test sends broken data through a real save file, where the check has to follow the
// load. Helpers build entries that are in order, so whatever a check changes comes from the damage
// the test did.
class StoredTeamsCheckTest : public TeamControlTest
{
protected:
    // Builds an entry that the check keeps as it is, as "Good" shows, so a test needs to spoil
    // only one part of it. The returned pointer is for that change and owns nothing.
    StoreWeaponFactory* AddStoredWeapon(WeaponFactoryCollective* store, const char* name)
    {
        ZefPtr<StoreWeaponFactory> entry(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
        ZefPtr<WeaponFactoryContainer> weapon(
            static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
        ZefPtr<WeaponFactoryContainer> cluster(
            static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
        weapon->m_Name = name;
        cluster->SetType(kWT_Cluster);
        entry->m_Weapon.Set(weapon.Get());
        entry->m_Cluster.Set(cluster.Get());
        EXPECT_EQ(store->m_Weapons.Append(entry.Get()), S_OK);
        return entry.Get();
    }
};

TEST_F(StoredTeamsCheckTest, EachBrokenFieldOfAStoredTeamIsRepairedAndSaid)
{
    // Break damages a fresh team and Repaired looks at it after the check; What is printed when a
    // case fails.
    struct StoredTeamCase
    {
        const char* What;
        std::function<void(StoredTeamData*)> Break;
        std::function<bool(const StoredTeamData*)> Repaired;
    };
    // Numbers out of range fall back to 0 and are not clamped to the nearest limit: skill 6
    // becomes 0, not 5. Forbidden characters are replaced one for one by an underscore, so a name
    // keeps its length. The list of Grib names comes back to exactly six from either side, and
    // names filled in are not empty.
    const StoredTeamCase cases[] = {
        {"two Grib names", [](StoredTeamData* t) { (void)t->EditGribNames(2, 0, nullptr); },
         [](const StoredTeamData* t) { return t->m_Gribs.GetCount() == 6 && !t->m_Gribs[5].IsEmpty(); }},
        {"forty Grib names", [](StoredTeamData* t) { (void)t->EditGribNames(40, 0, nullptr); },
         [](const StoredTeamData* t) { return t->m_Gribs.GetCount() == 6; }},
        {"special weapon 9", [](StoredTeamData* t) { t->m_SWeapon = 9; },
         [](const StoredTeamData* t) { return t->m_SWeapon == 0; }},
        {"grave -3", [](StoredTeamData* t) { t->m_Grave = -3; },
         [](const StoredTeamData* t) { return t->m_Grave == 0; }},
        // The computer levels end at 5: a higher skill names no level and the team becomes a person's.
        {"skill 6", [](StoredTeamData* t) { t->m_Skill = kMaxTeamSkill + 1; },
         [](const StoredTeamData* t) { return t->m_Skill == 0; }},
        {"skill 2^31-1", [](StoredTeamData* t) { t->m_Skill = INT32_MAX; },
         [](const StoredTeamData* t) { return t->m_Skill == 0; }},
        {"skill -1", [](StoredTeamData* t) { t->m_Skill = -1; },
         [](const StoredTeamData* t) { return t->m_Skill == 0; }},
        {"name with a separator", [](StoredTeamData* t) { t->m_TeamName = "Load^FE.DeleteTeam$x"; },
         [](const StoredTeamData* t) { return t->m_TeamName == "Load_FE.DeleteTeam_x"; }},
        {"Grib name with a control character", [](StoredTeamData* t) { t->m_Gribs.Edit(6)[2] = "Bad\nName"; },
         [](const StoredTeamData* t) { return t->m_Gribs[2] == "Bad_Name"; }},
        {"no special weapon", [](StoredTeamData* t) { t->m_SecretWeapon.Set(nullptr); },
         [](const StoredTeamData* t) { return t->m_SecretWeapon.Get() != nullptr; }},
        {"broken special weapon", [](StoredTeamData* t) { t->m_SecretWeapon.Get()->SetProjectileNumClusters(500); },
         [](const StoredTeamData* t) { return t->m_SecretWeapon.Get()->GetProjectileNumClusters() == 0; }},
    };
    for (const StoredTeamCase& c : cases) {
        // A new team for each case keeps one case's damage out of the next.
        StoredTeamData* team = StoreTeam("Victim");
        c.Break(team);
        // Created inside the loop, so a line logged for an earlier case cannot satisfy this one.
        InfoLogCapture log;
        // The result is above zero when something was repaired; the second call must return zero,
        // which shows that a repair leaves nothing for the check to object to.
        EXPECT_GT(CheckStoredTeam(team), 0u) << c.What;
        EXPECT_TRUE(c.Repaired(team)) << c.What;
        EXPECT_NE(log.Text().find("Stored team '"), std::string::npos) << c.What;
        // A repaired team is in order.
        EXPECT_EQ(CheckStoredTeam(team), 0u) << c.What;
        // Empties the barracks for the next round; team must not be used after this.
        ASSERT_EQ(m_Barracks->m_Teams.Remove(0), S_OK);
    }
}

TEST_F(StoredTeamsCheckTest, APeersTeamKeepsAComputerLevelAndLosesASkillBeyondThem)
{
    // Both edges of the range and both ends of the integer type: 0, 1 and the maximum stay, the
    // other four become 0.
    for (const int32_t skill : {0, 1, kMaxTeamSkill, kMaxTeamSkill + 1, INT32_MAX, -1, INT32_MIN}) {
        StoredTeamData* team = StoreTeam("Peer");
        team->m_Skill = skill;
        // True also for a team whose skill had to be reset, so the result does not mean that
        // nothing was changed.
        EXPECT_TRUE(CheckPeerTeam(team)) << skill;
        EXPECT_EQ(team->m_Skill, skill >= 0 && skill <= kMaxTeamSkill ? skill : 0) << skill;
        ASSERT_EQ(m_Barracks->m_Teams.Remove(0), S_OK);
    }
}

TEST_F(StoredTeamsCheckTest, APeersSpecialWeaponNamedWithCommasArrivesWhole)
{
    StoredTeamData* team = StoreTeam("Peer");
    // The team and its special weapon carry the same name, and both must keep the commas; a name
    // cut at the first one would read "Bang".
    team->m_CustomWeapon = "Bang, crash, wallop";
    team->m_SecretWeapon.Get()->SetName("Bang, crash, wallop");
    // 0.125 is a power of two and exact in a float, so it can be compared with plain equality
    // below.
    team->m_SecretWeapon.Get()->SetPush(0.125f);
    EXPECT_TRUE(CheckPeerTeam(team));
    EXPECT_EQ(team->m_CustomWeapon, "Bang, crash, wallop");
    EXPECT_EQ(team->m_SecretWeapon.Get()->m_Name, "Bang, crash, wallop");
    EXPECT_EQ(team->m_SecretWeapon.Get()->GetPush(), 0.125f); // not replaced by the default
}

TEST_F(StoredTeamsCheckTest, EmptyEntriesAndTeamsBeyondTwentyAreDroppedAndTheInGameFlagCleared)
{
    for (int i = 0; i < 25; ++i)
        StoreTeam("Team " + std::to_string(i))->m_InGame = true;
    // An empty entry among the first twenty shows the order of the work. 25 entries less this one
    // leave 24, and the first 20 of those stay. Cutting to 20 before dropping it would leave 19.
    ASSERT_EQ(m_Barracks->m_Teams.Set(3, nullptr), S_OK);
    InfoLogCapture log;
    EXPECT_GT(CheckBarracksRecord(m_Barracks), 0u);
    ASSERT_EQ(m_Barracks->m_Teams.GetCount(), 20u);
    // The later teams move up by one to close the gap, so index 3 now holds Team 4.
    EXPECT_EQ(m_Barracks->m_Teams[3]->m_TeamName, "Team 4");
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_FALSE(m_Barracks->m_Teams[i]->m_InGame);
    EXPECT_NE(log.Text().find("beyond the first 20"), std::string::npos);
}

TEST_F(StoredTeamsCheckTest, WeaponStoresKeepOnlyCompleteDesignsThatPassTheFactoryCheck)
{
    auto* store = AddRecord<WeaponFactoryCollective>("DATA.Weapons");
    AddStoredWeapon(store, "Good");
    // A stored design with too many clusters is dropped whole, whereas a team's special weapon is
    // put right, since the team must keep one.
    AddStoredWeapon(store, "Many clusters")->m_Weapon.Get()->SetProjectileNumClusters(99);
    AddStoredWeapon(store, "No cluster")->m_Cluster.Set(nullptr);
    AddStoredWeapon(store, "Odd^Name");
    ASSERT_EQ(store->m_Weapons.Append(nullptr), S_OK);
    InfoLogCapture log;
    CheckStoredTeams();
    // Of five entries two remain: the one in order and the one whose only trouble was a character
    // in its name. The latter moves from index 3 to 1.
    ASSERT_EQ(store->m_Weapons.GetCount(), 2u);
    EXPECT_EQ(store->m_Weapons[0]->m_Weapon.Get()->m_Name, "Good");
    EXPECT_EQ(store->m_Weapons[1]->m_Weapon.Get()->m_Name, "Odd_Name");
    EXPECT_NE(log.Text().find("was dropped"), std::string::npos);
}

TEST_F(StoredTeamsCheckTest, ASaveGameWithBrokenTeamsLoadsRepairedAndOneCutShortLoadsNothing)
{
    StoreTeam("Whole");
    StoredTeamData* broken = StoreTeam("Bro#ken");
    (void)broken->EditGribNames(1, 0, nullptr);
    broken->m_SWeapon = -7;
    broken->m_Skill = INT32_MAX;
    broken->m_SecretWeaponCluster.Set(nullptr);
    // Placed behind the broken team, so it also shows that repairing one team leaves the next one
    // alone.
    StoreTeam("Robot", kMaxTeamSkill); // the top computer level stays
    ASSERT_EQ(ZNSaveDataBank("SaveGame.zef", 0, kADR_BinaryFormat), S_OK);
    const std::string bytes = ReadFile("user/SaveGame.zef");
    // Half of the file is used further down; this makes sure that half still holds at least 32
    // bytes and is not an empty file.
    ASSERT_GT(bytes.size(), 64u);

    // Read back into an empty manager, as the program reads it at start.
    ASSERT_EQ(m_Data->Reset(), S_OK);
    ASSERT_EQ(ZNLoadDataBank("SaveGame.zef", 0, kADR_BinaryFormat), S_OK);
    // Runs after the load and before anything reads the teams, because the file was written with
    // the damage still in it.
    CheckStoredTeams();
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("DATA.TeamBarracks", &record), S_OK);
    auto* barracks = static_cast<TeamDataColective*>(record);
    ASSERT_EQ(barracks->m_Teams.GetCount(), 3u);
    const StoredTeamData* repaired = barracks->m_Teams[1];
    EXPECT_EQ(repaired->m_TeamName, "Bro_ken");
    EXPECT_EQ(repaired->m_Gribs.GetCount(), 6u);
    EXPECT_EQ(repaired->m_SWeapon, 0);
    EXPECT_EQ(repaired->m_Skill, 0);
    EXPECT_EQ(barracks->m_Teams[2]->m_Skill, kMaxTeamSkill);
    EXPECT_NE(repaired->m_SecretWeaponCluster.Get(), nullptr);

    // The same file cut in half is refused whole.
    WriteFile("user/SaveGame.zef", bytes.substr(0, bytes.size() / 2));
    // Without this reset the teams from the first load would still be there, and the lookup below
    // would find them.
    ASSERT_EQ(m_Data->Reset(), S_OK);
    EXPECT_TRUE(ZefFailed(ZNLoadDataBank("SaveGame.zef", 0, kADR_BinaryFormat)));
    // The failed load must not leave part of the barracks behind, even though the file's first
    // half is intact.
    EXPECT_TRUE(ZefFailed(ZNGetDataContainer("DATA.TeamBarracks", &record)));
    CheckStoredTeams(); // nothing to check, nothing to crash on
}

} // namespace
