// The custom weapon store: weapon names and the proposal of a free one, storing, replacing and
// deleting weapons, the lists that offer them, and the copies that carry a weapon into a game.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"

#include <gtest/gtest.h>

namespace {

// Sends weapon commands to the team control service and reads the outcome back from the data
// manager's records, the named text and number values, and the log. SetUp lays down the records
// and values the commands work on, so it has to run in full before any test body. Tests put
// weapons straight into a store with Store and then act through Command or a direct service call.
// The values starting with "Q." are shared with the service: it reads the wanted name from some of
// them and leaves verdicts, proposals and change flags in others.
class CustomWeaponStoreTest : public TeamControlTest
{
protected:
    // The base class goes first because m_Data is used below. The edit weapon is looked up, not
    // added, so it must already exist by then; if it does not, the assertion leaves SetUp before
    // m_Edit is dereferenced.
    void SetUp() override
    {
        TeamControlTest::SetUp();
        for (const char* name : {"Q.WeaponChanged", "Q.Changed", "Q.Room"})
            AddValue(name, int32_t(0));
        for (const char* name : {"Q.NameWeapon", "Q.WeaponNewName"})
            AddValue(name, "");
        // Texts behind the ids the tests use: the base gives proposals such as "Weapon 1", and the
        // last one makes "FETXT.ChatterBomb" read as "Chatter Bomb".
        AddValue("FETXT.CustomWeaponBase", "Weapon");
        AddValue("FE.Tip.UserDefined", "User Defined");
        AddValue("FETXT.ChatterBomb", "Chatter Bomb");
        m_User = AddRecord<WeaponFactoryCollective>("DATA.Weapons");
        m_Locked = AddRecord<WeaponFactoryCollective>("DATA.LockedWeapons");
        m_List = AddRecord<ZNFE_ListBoxContents>("ZNFEP.WeaponList");
        for (const char* name : {"ZND.DefaultWeapon", "ZND.DefaultAirStrike", "ZND.DefaultThrown"}) {
            auto* preset = AddRecord<StoreWeaponFactory>(name);
            preset->m_Weapon.Set(NewPart("template").Get());
            preset->m_Cluster.Set(NewPart("").Get());
        }
        XContainer* record = nullptr;
        ASSERT_EQ(m_Data->GetContainer(XString("ZND.EditWeapon"), &record), S_OK);
        m_Edit = static_cast<StoreWeaponFactory*>(record);
        m_Edit->m_Weapon.Set(NewPart("").Get());
        m_Edit->m_Cluster.Set(NewPart("").Get());
    }
    // The returned pointer is a temporary at most call sites and lives until the end of the full
    // expression, so Get() has to be handed to Set within that same expression.
    static ZefPtr<WeaponFactoryContainer> NewPart(const char* name)
    {
        ZefPtr<WeaponFactoryContainer> part(
            static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
        part->m_Name = name;
        return part;
    }
    // Appends directly, without the name check the commands apply, so a test can hold names a
    // command would refuse, such as the two-character "ok". The returned pointer owns nothing and
    // is good only while the store keeps the entry.
    StoreWeaponFactory* Store(WeaponFactoryCollective* store, const char* name, bool stock = false)
    {
        ZefPtr<StoreWeaponFactory> entry(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
        entry->m_Weapon.Set(NewPart(name).Get());
        entry->m_Cluster.Set(NewPart("").Get());
        entry->m_StockWeapon = stock;
        EXPECT_EQ(store->m_Weapons.Append(entry.Get()), S_OK);
        return entry.Get();
    }
    // The broadcast has to report success even for a command the service turns down, so refusals
    // are tested through the log and the store's contents, not through this result.
    void Command(const char* command, const char* argument = "")
    {
        MessageNameHandle handle("ZNMsg.CustomWeapon");
        EXPECT_TRUE(ZNBroadcastMessage<TwoTextMessage>(handle, command, argument));
    }

    // The fixture frees none of these records; SetUp fills the pointers and the tests read through
    // them to see what a command changed.
    WeaponFactoryCollective* m_User = nullptr;
    WeaponFactoryCollective* m_Locked = nullptr;
    ZNFE_ListBoxContents* m_List = nullptr;
    StoreWeaponFactory* m_Edit = nullptr;
};

TEST_F(CustomWeaponStoreTest, WeaponNamesAreRefusedByShapeReservedCharactersAndNamesInUse)
{
    // Three ways for a name to be taken: by a player's weapon, by the displayed text of a stock
    // weapon, and by the raw id of a locked weapon.
    Store(m_User, "Boomer");
    Store(m_User, "FETXT.ChatterBomb", true);
    Store(m_Locked, "FETXT.Stock");
    struct WeaponNameCase
    {
        const char* Name;
        int32_t Refused;
    };
    // The shortest accepted name has three characters: "ab" is refused and "abc" passes. A space
    // may stand inside a name, as in "Big Banger 2", but not in front. "User Defined" is refused
    // although no store holds it; it exists only as a text value.
    const WeaponNameCase cases[] = {
        {"ab", 1},          {" Lead", 1},        {"*Star", 1},    {"Boomer", 1},       {"Chatter Bomb", 1},
        {"FETXT.Stock", 1}, {"User Defined", 1}, {"Pay^Load", 1}, {"Dollar$", 1},      {"Hash#", 1},
        {"Per%cent", 1},    {"New\nLine", 1},    {"abc", 0},      {"Big Banger 2", 0},
    };
    for (const WeaponNameCase& c : cases) {
        SetText("Q.WeaponNewName", c.Name);
        // The argument names the value that receives the verdict: 1 for refused, 0 for free.
        Command("CheckName", "Q.Verdict");
        EXPECT_EQ(Number("Q.Verdict"), c.Refused) << "'" << c.Name << "'";
    }
    InfoLogCapture log;
    SetText("Q.NameWeapon", "ab");
    Command("CreateNew");
    // No weapon called 'ab' is stored; a name refused for its length gives the same log line as
    // one in use.
    EXPECT_NE(log.Text().find("Error: Weapon already exists - 'ab'\n"), std::string::npos);
    EXPECT_EQ(m_User->m_Weapons.GetCount(), 2u);
}

TEST_F(CustomWeaponStoreTest, FindNewProposesTheFirstFreeNumberedName)
{
    SendText("ZNMsg.CustomWeapon", "SelectName"); // no name yet: propose one
    EXPECT_EQ(Text("Q.WeaponNewName"), "Weapon 1");
    Store(m_User, "Weapon 1");
    Store(m_User, "Weapon 3");
    // "Find New" is passed in place of a name: the call returns false, yet leaves a proposal
    // behind. With 1 and 3 taken it fills the gap at 2 and does not go on to 4.
    EXPECT_FALSE(m_Service->CheckWeaponName("Find New"));
    EXPECT_EQ(Text("Q.WeaponNewName"), "Weapon 2");
}

TEST_F(CustomWeaponStoreTest, CreatingUpdatingAndDeletingKeepTheStoreWhole)
{
    SetText("Q.NameWeapon", "Banger");
    m_Edit->m_Weapon.Get()->m_ProjectileNumClusters = 3;
    Command("CreateNew");
    ASSERT_EQ(m_User->m_Weapons.GetCount(), 1u);
    EXPECT_EQ(m_User->m_Weapons[0]->m_Weapon.Get()->m_Name, "Banger");
    EXPECT_NE(m_User->m_Weapons[0]->m_Weapon.Get(), m_Edit->m_Weapon.Get()); // a copy
    EXPECT_EQ(Text("User.CustomWeapon"), "Banger");
    EXPECT_EQ(Text("User.CustomWeaponName"), "Banger");
    // Update replaces it in place.
    Store(m_User, "Other");
    m_Edit->m_Weapon.Get()->m_ProjectileNumClusters = 4;
    Command("Update");
    // The count stays at two, but the order changes: Banger was at 0 with Other behind it, and now
    // stands at 1. Code that keeps an index across an update would point at another weapon.
    ASSERT_EQ(m_User->m_Weapons.GetCount(), 2u);
    EXPECT_EQ(m_User->m_Weapons[1]->m_Weapon.Get()->m_Name, "Banger");
    EXPECT_EQ(m_User->m_Weapons[1]->m_Weapon.Get()->m_ProjectileNumClusters, 4u);
    // A replacement that cannot be stored leaves the old weapon where it was.
    Store(m_User, "ok");
    m_User->m_Weapons[2]->m_Weapon.Get()->m_Name = "ok"; // a name too short to be stored again
    SetText("Q.NameWeapon", "ok");
    Command("Update");
    // "ok" is as short as the refused "ab", so the new copy is turned away; the old entry must
    // still be there, or the player would lose the weapon.
    ASSERT_EQ(m_User->m_Weapons.GetCount(), 3u);
    EXPECT_EQ(m_User->m_Weapons[2]->m_Weapon.Get()->m_Name, "ok");
    // A stock weapon copied into the player's store is never deleted.
    Store(m_User, "FETXT.ChatterBomb", true);
    InfoLogCapture log;
    // Remove carries no name, so Delete has to come first and supply it. The count is checked only
    // after the pair: the stock weapon leaves it at four, while Other brings it down to three.
    Command("Delete", "FETXT.ChatterBomb");
    Command("Remove");
    EXPECT_EQ(m_User->m_Weapons.GetCount(), 4u);
    EXPECT_NE(log.Text().find("ERROR: Weapon 'FETXT.ChatterBomb' should not be deleted \n"), std::string::npos);
    Command("Delete", "Other");
    Command("Remove");
    EXPECT_EQ(m_User->m_Weapons.GetCount(), 3u);
}

TEST_F(CustomWeaponStoreTest, ListsOfferRoomForTwentyAndTheDeleteListSparesWeaponsInUse)
{
    for (int i = 0; i < 19; ++i)
        Store(m_User, ("Gun " + std::to_string(i)).c_str());
    Store(m_Locked, "FETXT.ChatterBomb");
    StoreTeam("Reds")->m_CustomWeapon = "Gun 4";
    Command("SelectList");
    // 19 player weapons, one locked weapon and the create row make 21.
    ASSERT_EQ(m_List->m_Rows.GetCount(), 21u);
    // The leading digit of the sort text groups the rows: 2 for the player's weapons, 3 for locked
    // ones, 9 for the create row at the end. The displayed text follows it, not the text id.
    EXPECT_EQ(m_List->m_Rows[20]->m_Sort, "9Create");
    EXPECT_EQ(m_List->m_Rows[19]->m_Sort, "3Chatter Bomb");
    EXPECT_EQ(m_List->m_Rows[0]->m_Sort, "2Gun 0");
    m_Service->SetRoomForWeaponFlag("Q.Room");
    EXPECT_EQ(Number("Q.Room"), 1);
    Store(m_User, "Gun 19");
    Command("SelectList");
    // Still 21, but made up differently: 20 player weapons and the locked one.
    EXPECT_EQ(m_List->m_Rows.GetCount(), 21u); // no create row
    m_Service->SetRoomForWeaponFlag("Q.Room");
    EXPECT_EQ(Number("Q.Room"), 0);
    Command("DeleteList");
    // Of the 20 player weapons only Gun 4, which the Reds use, is left out; the locked weapon and
    // the create row are not offered for deletion.
    EXPECT_EQ(m_List->m_Rows.GetCount(), 19u);
    EXPECT_EQ(TeamControlService::CountDeletableWeapons(), 19u);
    // The count alone would not show which weapon was spared, so each row is compared with the one
    // in use.
    for (uint32_t i = 0; i < m_List->m_Rows.GetCount(); ++i)
        EXPECT_NE(m_List->m_Rows[i]->m_Index, "Gun 4");
}

TEST_F(CustomWeaponStoreTest, LoadingATemplateCountsAsChangedAndGameSlotsTakeAStockWeaponsText)
{
    SetText("Q.NameWeapon", "Fresh");
    Command("Load", "1");
    // No part was created with the name "Fresh", so it can only have come from Q.NameWeapon.
    EXPECT_EQ(m_Edit->m_Weapon.Get()->m_Name, "Fresh");
    EXPECT_EQ(Number("Q.Changed"), 1);
    EXPECT_EQ(Number("Q.WeaponChanged"), 1);
    Store(m_Locked, "FETXT.ChatterBomb", true);
    ZefPtr<StoreWeaponFactory> slot(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    TeamControlService::LoadWeaponInto("FETXT.ChatterBomb", slot.Get());
    ASSERT_NE(slot->m_Weapon.Get(), nullptr);
    EXPECT_EQ(slot->m_Weapon.Get()->m_Name, "Chatter Bomb");
    // The source entry is marked as stock, but the copy for the game is not.
    EXPECT_FALSE(slot->m_StockWeapon);
    EXPECT_EQ(m_Locked->m_Weapons[0]->m_Weapon.Get()->m_Name, "FETXT.ChatterBomb"); // the store is untouched
    InfoLogCapture log;
    Command("Load", "Missing");
    EXPECT_NE(log.Text().find("Error: No Such Weapon to load - 'Missing'\n"), std::string::npos);
}

} // namespace
