// The item shop: the stock list holds what is on sale under its kind's heading, a sale needs the
// confirmation and the coins, lowers the balance and unlocks the item (and what needed it), and
// an empty shop says so and sends the focus back.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/frontend/ZNFE_ShopControlEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests run the shop entity on data values alone: they store items and a balance, open the
// shop, and read the stock list, the balance, the item states and the keeper's answer back from
// the data bank. Items have to be stored before Open(), because the mission service gathers them
// in the pass that runs there. Purchases go either through OnBuyItem, which waits for a
// confirmation, or straight through BuyItem, which does not. The balance starts at 100, and the
// prices are chosen around it.
template <class Record> ZefPtr<Record> ShopRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class ShopControlTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // Counts the two messages the shop posts: one to open the confirmation and one to move the
        // focus.
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.SelectItem"});
        AddValue(ZNFE_ShopControlEntity::kBalance, uint32_t(100));
        AddValue("ZND.GribAnim", "");
        AddValue("Q.Name", "");
        AddValue("FETXT.Hat", "Top hat");
        AddValue("FETXT.Rifle", "Sniper rifle");
        // Only types 3 and 7 get a heading text. A heading of another type shows its text name in
        // brackets, which the sale test relies on for type 2.
        AddValue("FETXT.Unlockable.Type.3", "Hats");
        AddValue("FETXT.Unlockable.Type.7", "Weapons");
        AddValue("FETXT.BoughtAllItems", "All bought");
        AddValue(ZNFE_ShopControlEntity::kAnswer, "");
        AddValue("FETXT.Shop.NotEnoughCoins", "Too dear");
        AddValue("FETXT.Shop.Thanks", "Thanks");
        ZefPtr<ZNFE_ListBoxContents> list = ShopRecord<ZNFE_ListBoxContents>();
        AddValue<XContainer*>(ZNFE_ShopControlEntity::kStockList, list.Get());
        m_Shop = ShopRecord<ZNFE_ShopDesc>();
        m_Shop->m_Anim = XString("ZND.GribAnim"); // as the shipped shop names its keeper's requests
    }
    // Stores an item and returns the record the data bank holds, so a test can watch its state
    // change during a sale. A non-null needs becomes the item's one unlock requirement.
    ZNFE_UnlockableItem* AddItem(const char* name, ZNFE_UnlockResourceTypeEnum type, ZNFE_UnlockableStateEnum state,
                                 const char* text, uint32_t price, const char* needs = nullptr)
    {
        ZefPtr<ZNFE_UnlockableItem> item = ShopRecord<ZNFE_UnlockableItem>();
        item->m_Type = type;
        item->m_State = state;
        item->m_DescriptionName = XString(text);
        item->m_Value = price;
        if (needs != nullptr)
            *item->m_UnlockRequirements.Edit(1) = XString(needs);
        AddValue<XContainer*>(name, item.Get());
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &stored), S_OK);
        return static_cast<ZNFE_UnlockableItem*>(stored);
    }
    ZNFE_ShopControlEntity& Open()
    {
        // The mission service lists the unlockables the banks hold when it first looks.
        m_Missions = static_cast<MissionService*>(MissionService::sClass.CreateInstance());
        EXPECT_NE(m_Tasks->AddTask(m_Missions.Get()), kNoTask);
        // Gives the mission service its first update before the shop asks for the stock; an item
        // added later would not be in that first look.
        Pass(1);
        m_Entity = std::make_unique<ZNFE_ShopControlEntity>();
        // The description comes before InitialiseShop, so the shop has it when it starts. The
        // stock list can be read as soon as that call returns.
        m_Entity->SetDescription(m_Shop.Get());
        m_Entity->InitialiseShop();
        return *m_Entity;
    }
    ZNFE_ListBoxContents* List()
    {
        XContainer* list = nullptr;
        EXPECT_EQ(ZNGetDataContainer(ZNFE_ShopControlEntity::kStockList, &list), S_OK);
        return static_cast<ZNFE_ListBoxContents*>(list);
    }
    // Each row as its sort key, its texts and its actions.
    std::vector<std::string> Rows()
    {
        // A row reads as key, " *" if decorative, then texts and actions, each part after a bar:
        // "3Top hat | Top hat 100 | ...". Cells that are not strings are skipped. The rows keep
        // the list's order, so tests that compare them all sort first.
        std::vector<std::string> rows;
        ZNFE_ListBoxContents* list = List();
        for (uint32_t r = 0; r < list->m_Rows.GetCount(); ++r) {
            ZNFE_ListBoxRows* row = list->m_Rows[r];
            std::string line = std::string(row->m_Sort.c_str()) + (row->m_Decorative ? " *" : "") + " |";
            for (uint32_t c = 0; c < row->m_Columns.GetCount(); ++c)
                if (row->m_Columns[c]->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass))
                    line += " " + std::string(static_cast<ZNFE_StringColumns*>(row->m_Columns[c])->m_Text.c_str());
            line += " |";
            for (uint32_t a = 0; a < row->m_Messages_Selected.GetCount(); ++a)
                line += " " + std::string(row->m_Messages_Selected[a].c_str());
            rows.push_back(line);
        }
        return rows;
    }
    std::string Answer()
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(ZNFE_ShopControlEntity::kAnswer, &text), S_OK);
        return text != nullptr ? text : "";
    }
    // An empty result after a sale means the keeper has already taken the request, not that none
    // was made.
    std::string Anim()
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString("ZND.GribAnim", &text), S_OK);
        return text != nullptr ? text : "";
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_ShopDesc> m_Shop;
    ZefPtr<MissionService> m_Missions;
    // Declared last and so destroyed first, before the mission service and the description it was
    // opened with are released.
    std::unique_ptr<ZNFE_ShopControlEntity> m_Entity;
};

TEST_F(ShopControlTest, TheStockListsWhatIsOnSaleUnderItsKindAndOffersOnlyWhatTheCoinsBuy)
{
    // Costs exactly the balance, so it can be bought, while the rifle at 150 only gets a shaken
    // head. The hidden and owned items cost just 10, so it is their state and not the price that
    // keeps them out.
    AddItem("Lock.Hat", kURT_Hat, kUS_Purchasable, "FETXT.Hat", 100);
    AddItem("Lock.Rifle", kURT_Weapon, kUS_Purchasable, "FETXT.Rifle", 150);
    AddItem("Lock.Hidden", kURT_Weapon, kUS_Hidden, "FETXT.Rifle", 10);
    AddItem("Lock.Owned", kURT_Hat, kUS_Unlocked, "FETXT.Hat", 10);
    // Its requirement is on sale, not bought: not listed.
    AddItem("Lock.Later", kURT_Map, kUS_Purchasable, "FETXT.Hat", 10, "Lock.Hat");
    ZNFE_ShopControlEntity& shop = Open();
    EXPECT_TRUE(shop.IsA("ZNFE_ShopControlEntity"));
    EXPECT_TRUE(shop.IsA("ZNFE_GribEntity"));
    EXPECT_FALSE(shop.FollowMouse());
    std::vector<std::string> rows = Rows();
    // A space sorts before letters, so "3 *" comes ahead of "3Top hat".
    std::sort(rows.begin(), rows.end());
    // A heading's key sorts before its kind's items; a balance equal to the price buys.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "3 * | Hats | Shop.ToggleCategory#3",
                        "3Top hat | Top hat 100 | ZNMsg.SetDataResource^Q.Name^Top hat Shop.BuyItem$Lock.Hat",
                        "7 * | Weapons | Shop.ToggleCategory#7",
                        "7Sniper rifle | Sniper rifle 150 | ZNMsg.SetDataResource^ZND.GribAnim^ShakeHead",
                    }));
    // The focus is sent back only when nothing is on sale.
    EXPECT_EQ(m_Noter->Count("ZNMsg.SelectItem"), 0u);
    // The rows span the list: a highlight widened past a row would stick out of the list's frame.
    for (uint32_t r = 0; r < List()->m_Rows.GetCount(); ++r)
        EXPECT_EQ(List()->m_Rows[r]->m_BorderWidthAdjust, 0.0f) << rows[r];
    // A heading only builds the list again.
    const uint32_t builds = shop.GetListBuilds();
    shop.OnToggleCategory(3);
    EXPECT_EQ(shop.GetListBuilds(), builds + 1);
}

// Follows one sale from choosing to confirming, then checks that the list is built anew and that a
// stray confirmation changes nothing.
TEST_F(ShopControlTest, ASaleNeedsTheConfirmationAndTheCoinsAndUnlocksWhatNeededIt)
{
    ZNFE_UnlockableItem* hat = AddItem("Lock.Hat", kURT_Hat, kUS_Purchasable, "FETXT.Hat", 100);
    AddItem("Lock.Later", kURT_Map, kUS_Purchasable, "FETXT.Rifle", 10, "Lock.Hat");
    ZNFE_ShopControlEntity& shop = Open();
    // The heading and the hat. The map item is left out until the hat it needs is bought.
    EXPECT_EQ(Rows().size(), 2u);
    // Choosing the row asks first.
    shop.OnBuyItem("Lock.Hat");
    // Choosing only remembers the name and opens the pop-up; the item and the balance stay as they
    // are until the confirmation.
    EXPECT_EQ(shop.GetAwaiting(), "Lock.Hat");
    ASSERT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
    EXPECT_EQ(m_Noter->m_Texts.back(), ZNFE_ShopControlEntity::kConfirmPopUp);
    EXPECT_EQ(hat->m_State, kUS_Purchasable);
    // "NOW" is the confirmation and not an item name: it buys whatever is awaiting.
    shop.OnBuyItem("NOW");
    EXPECT_EQ(hat->m_State, kUS_Unlocked);
    // 100 - 100 leaves 0. The fallback is 99, so a lost balance could not pass for an empty one.
    EXPECT_EQ(ZNDataUintOr(ZNFE_ShopControlEntity::kBalance, 99), 0u);
    EXPECT_EQ(Anim(), ""); // the keeper took its "Cheer"
    EXPECT_EQ(Answer(), "Thanks");
    EXPECT_EQ(shop.GetAwaiting(), "");
    // What needed the hat is on sale now, and too dear.
    std::vector<std::string> rows = Rows();
    // The hat was the last of its kind on sale, so its heading is gone as well. The map item
    // appears under type 2, priced at 10 against a balance of 0.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "2 * | >FETXT.Unlockable.Type.2< | Shop.ToggleCategory#2",
                        "2Sniper rifle | Sniper rifle 10 | ZNMsg.SetDataResource^ZND.GribAnim^ShakeHead",
                    }));
    // A confirmation with nothing awaiting sells nothing.
    ASSERT_EQ(ZNSetDataString("ZND.GribAnim", ""), S_OK);
    shop.OnBuyItem("NOW");
    EXPECT_EQ(Anim(), ""); // the keeper took its "ShakeHead"
    // The shopkeeper says why, as it does for a row the coins do not cover.
    EXPECT_EQ(Answer(), "Too dear");
    ASSERT_EQ(ZNSetDataString(ZNFE_ShopControlEntity::kAnswer, ""), S_OK);
    ASSERT_EQ(ZNSetDataString("ZND.GribAnim", ""), S_OK);
    // Writes the value just as the action of a row that is too dear would. No pass runs before the
    // check, so the answer has to come from the write itself.
    ASSERT_EQ(ZNSetDataString("ZND.GribAnim", "ShakeHead"), S_OK);
    EXPECT_EQ(Answer(), "Too dear");
}

// Calls BuyItem directly, so the state and price checks must hold without the confirmation step.
TEST_F(ShopControlTest, OnlyWhatIsOnSaleAndWithinTheBalanceIsSold)
{
    AddItem("Lock.Hidden", kURT_Hat, kUS_Hidden, "FETXT.Hat", 10);
    AddItem("Lock.Owned", kURT_Hat, kUS_Unlocked, "FETXT.Hat", 10);
    // One coin more than the balance, the closest price that must be refused.
    AddItem("Lock.Dear", kURT_Hat, kUS_Purchasable, "FETXT.Hat", 101);
    // A price whose signed difference from the balance would look like a refund.
    AddItem("Lock.Wrap", kURT_Hat, kUS_Purchasable, "FETXT.Hat", 0x80000010u);
    // Read as a signed number the price 0x80000010 is -2147483632, which is below 100, so the
    // comparison has to be unsigned.
    ZNFE_ShopControlEntity& shop = Open();
    // The last three names are an unknown one, a value that is a text and not an item, and an
    // empty one. All are refused with S_FALSE and leave the 100 coins alone.
    for (const char* name : {"Lock.Hidden", "Lock.Owned", "Lock.Dear", "Lock.Wrap", "Lock.Nothing", "FETXT.Hat", ""}) {
        EXPECT_EQ(shop.BuyItem(name), S_FALSE) << name;
        EXPECT_EQ(ZNDataUintOr(ZNFE_ShopControlEntity::kBalance, 0), 100u) << name;
    }
    EXPECT_EQ(shop.BuyItem(nullptr), S_FALSE);
    // The largest balance buys without wrapping.
    ASSERT_EQ(ZNSetDataInt(ZNFE_ShopControlEntity::kBalance, int32_t(0xFFFFFFFFu)), S_OK);
    EXPECT_EQ(shop.BuyItem("Lock.Wrap"), S_OK);
    // The balance was written through the signed setter but holds the same 32 bits, so 0xFFFFFFFF
    // - 0x80000010 leaves 0x7FFFFFEF.
    EXPECT_EQ(ZNDataUintOr(ZNFE_ShopControlEntity::kBalance, 0), 0xFFFFFFFFu - 0x80000010u);
}

// A set unlocks its members whatever their state or price: the hat is hidden, and the rifle at 150
// costs more than the whole balance.
TEST_F(ShopControlTest, ASetIsBoughtWholeAndASetNamingItselfEnds)
{
    AddItem("Lock.Hat", kURT_Hat, kUS_Hidden, "FETXT.Hat", 100);
    AddItem("Lock.Rifle", kURT_Weapon, kUS_Purchasable, "FETXT.Rifle", 150);
    ZefPtr<ZNFE_UnlockableItemSet> set = ShopRecord<ZNFE_UnlockableItemSet>();
    set->m_Type = kURT_Hat;
    set->m_State = kUS_Purchasable;
    set->m_DescriptionName = XString("FETXT.Hat");
    set->m_Value = 60;
    // The set names itself, an unknown item and a plain text too. The purchase must come to an
    // end, pass over the last two and still unlock the real members.
    const char* const members[] = {"Lock.Hat", "Lock.Rifle", "Lock.Set", "Lock.Nothing", "FETXT.Hat"};
    XString* names = set->m_CharacterSetItems.Edit(5);
    for (uint32_t i = 0; i < 5; ++i)
        names[i] = XString(members[i]);
    AddValue<XContainer*>("Lock.Set", set.Get());
    ZNFE_ShopControlEntity& shop = Open();
    EXPECT_EQ(shop.BuyItem("Lock.Set"), S_OK);
    // 100 - 60 = 40; the members' prices of 100 and 150 are not taken.
    EXPECT_EQ(ZNDataUintOr(ZNFE_ShopControlEntity::kBalance, 0), 40u) << "the set's own price only";
    for (const char* name : {"Lock.Set", "Lock.Hat", "Lock.Rifle"}) {
        XContainer* stored = nullptr;
        ASSERT_EQ(ZNGetDataContainer(name, &stored), S_OK) << name;
        EXPECT_EQ(static_cast<ZNFE_UnlockableItem*>(stored)->m_State, kUS_Unlocked) << name;
    }
}

// With nothing on sale the list still gets rows, all of them for show, so there is nothing to
// select and the focus has to move back.
TEST_F(ShopControlTest, AnEmptyShopSaysAllIsBoughtAndSendsTheFocusBack)
{
    AddItem("Lock.Owned", kURT_Hat, kUS_Unlocked, "FETXT.Hat", 10);
    Open();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], " * | |");
    // The message is the last of the four rows. It is decorative and has no action.
    EXPECT_EQ(rows[3], " * | All bought |");
    // Sent once while opening, so the focus goes back a single step.
    ASSERT_EQ(m_Noter->Count("ZNMsg.SelectItem"), 1u);
    EXPECT_EQ(m_Noter->m_Texts.back(), "NAV Prev");
}

} // namespace
