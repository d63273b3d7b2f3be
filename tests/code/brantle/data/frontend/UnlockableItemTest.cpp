// Whether an unlockable item may be used or bought: its state, and the items it requires,
// looked up through the mission service while that runs.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// The mission service's list: the unlockable items among the data values, by name.
class DataUnlockables : public ZNUnlockableDirectory
{
public:
    // Passes on whatever resource has the name, without looking at its kind. The test with a
    // number as requirement relies on that, as the item itself must then turn it down.
    ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) override
    {
        ++m_Lookups;
        return ZefGetDataResourceManager()->GetResource(XString(name), resource);
    }
    // Starts at 0 for each test, because every test gets a fixture of its own. The cycle test uses
    // it to bound the search.
    int m_Lookups = 0;
};

class UnlockableItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
        ZNSetUnlockableDirectory(&m_Directory);
    }
    void TearDown() override
    {
        // The directory is a member of the fixture and goes away with it, so the service pointer
        // has to be cleared first or it would dangle into the next test.
        ZNSetUnlockableDirectory(nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }

    // Stores an item under the name and returns the manager's record, so later state changes are
    // seen by lookups. Required names need not exist yet, which lets the cycle test name items
    // ahead of adding them.
    ZNFE_UnlockableItem* Add(const char* name, ZNFE_UnlockableStateEnum state,
                             std::initializer_list<const char*> requirements = {})
    {
        ZefPtr<ZNFE_UnlockableItem> item = NewRecord<ZNFE_UnlockableItem>();
        item->SetState(state);
        // Edit sizes the list and gives its writable elements; the loop then fills exactly that
        // many. With no requirements the size is 0 and the pointer is not written through.
        XString* names = item->m_UnlockRequirements.Edit(uint32_t(requirements.size()));
        for (const char* r : requirements)
            *names++ = XString(r);
        EXPECT_EQ(m_Manager->AddResource(XString(name), static_cast<XContainer*>(item.Get()), 7, 0), S_OK);
        // The data value keeps a record of its own.
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Manager->GetContainer(XString(name), &stored), S_OK);
        return static_cast<ZNFE_UnlockableItem*>(stored);
    }

    XDataResourceManager* m_Manager = nullptr;
    DataUnlockables m_Directory;
};

TEST_F(UnlockableItems, AnUnlockedItemWithoutRequirementsIsAvailable)
{
    ZNFE_UnlockableItem* hat = Add("Unlock.Hat", kUS_Unlocked);
    // The stored answer starts as false even though nothing is required; asking IsAvailable works
    // it out and stores true.
    EXPECT_FALSE(hat->GetUnlockRequirementsMet());
    EXPECT_TRUE(hat->IsAvailable());
    EXPECT_TRUE(hat->GetUnlockRequirementsMet());
    // An unlocked item is not for sale, even with its requirements met.
    EXPECT_FALSE(hat->IsPurchasable());
}

TEST_F(UnlockableItems, RequirementsAreMetWhenEveryRequiredItemIsUnlocked)
{
    Add("Unlock.Map1", kUS_Unlocked);
    ZNFE_UnlockableItem* map2 = Add("Unlock.Map2", kUS_Purchasable, {"Unlock.Map1"});
    ZNFE_UnlockableItem* map3 = Add("Unlock.Map3", kUS_Purchasable, {"Unlock.Map1", "Unlock.Map2"});
    EXPECT_TRUE(map2->IsPurchasable());
    EXPECT_FALSE(map3->IsPurchasable()); // Map2 is on sale, not unlocked
    // The failed question leaves false in the stored answer as well.
    EXPECT_FALSE(map3->GetUnlockRequirementsMet());
    map2->SetUnlocked();
    EXPECT_EQ(map2->GetState(), kUS_Unlocked);
    // The requirements are worked out again at each question while the directory is set, so
    // unlocking Map2 turns the earlier false into true.
    EXPECT_TRUE(map3->IsPurchasable());
    EXPECT_TRUE(map3->GetUnlockRequirementsMet());
}

TEST_F(UnlockableItems, AnUnknownRequirementBlocksTheItem)
{
    ZNFE_UnlockableItem* weapon = Add("Unlock.Weapon", kUS_Unlocked, {"Unlock.Nowhere"});
    EXPECT_FALSE(weapon->IsAvailable());
    // With the state now right for buying, only the missing requirement can make the answer false.
    weapon->SetState(kUS_Purchasable);
    EXPECT_FALSE(weapon->IsPurchasable());
    EXPECT_FALSE(weapon->GetUnlockRequirementsMet());
}

TEST_F(UnlockableItems, ARequirementThatIsNotAnUnlockableItemBlocksTheItem)
{
    // The lookup of this name succeeds but gives an integer, a different case from a name that is
    // not found.
    ASSERT_EQ(m_Manager->AddResource(XString("Unlock.Number"), int32_t(4), 7, 0), S_OK);
    ZNFE_UnlockableItem* item = Add("Unlock.Odd", kUS_Unlocked, {"Unlock.Number"});
    EXPECT_FALSE(item->IsAvailable());
}

TEST_F(UnlockableItems, TheCachedAnswerHoldsWithoutTheMissionService)
{
    ZNFE_UnlockableItem* item = Add("Unlock.Scheme", kUS_Unlocked);
    ZNSetUnlockableDirectory(nullptr);
    // With no directory the stored flag decides, and it is still false. With the directory set,
    // the same kind of item is available, as the first test shows.
    EXPECT_FALSE(item->IsAvailable());
    item->SetUnlockRequirementsMet(true);
    EXPECT_TRUE(item->IsAvailable());
}

TEST_F(UnlockableItems, RequirementsInACycleEndAndAreNotMet)
{
    Add("Unlock.A", kUS_Unlocked, {"Unlock.B"});
    Add("Unlock.B", kUS_Unlocked, {"Unlock.C"});
    ZNFE_UnlockableItem* c = Add("Unlock.C", kUS_Unlocked, {"Unlock.A"});
    ZNFE_UnlockableItem* self = Add("Unlock.Self", kUS_Unlocked, {"Unlock.Self"});
    // C needs A, A needs B and B needs C, so the search comes back to its start and must stop
    // there with "not met".
    EXPECT_FALSE(c->IsAvailable());
    EXPECT_FALSE(c->GetUnlockRequirementsMet());
    // One lookup each for A, B and C is the most the search may take. The check stands before the
    // question to Unlock.Self, which would add to the count.
    EXPECT_LE(m_Directory.m_Lookups, 3);
    EXPECT_FALSE(self->IsAvailable());
}

TEST_F(UnlockableItems, SharedRequirementsAreNotTakenForACycle)
{
    Add("Unlock.Base", kUS_Unlocked);
    Add("Unlock.Left", kUS_Unlocked, {"Unlock.Base"});
    Add("Unlock.Right", kUS_Unlocked, {"Unlock.Base"});
    // Base is reached twice, through Left and through Right. A search that took any item seen
    // before for a cycle would wrongly refuse Top; only an item met again on its own path is one.
    ZNFE_UnlockableItem* top = Add("Unlock.Top", kUS_Unlocked, {"Unlock.Left", "Unlock.Right"});
    EXPECT_TRUE(top->IsAvailable());
}

TEST_F(UnlockableItems, OpeningARequiredItemRunsItsUpdateHooks)
{
    Add("Unlock.Watched", kUS_Unlocked);
    ZNFE_UnlockableItem* item = Add("Unlock.Watcher", kUS_Unlocked, {"Unlock.Watched"});
    // The hook gets this counter's address as its user value, so the counter must live as long as
    // the hook can run.
    int calls = 0;
    ZefPtr<XDataResource> watched;
    ASSERT_EQ(m_Manager->GetResource(XString("Unlock.Watched"), &watched), S_OK);
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(m_Manager->RegisterUpdateHook(
                  XString("Unlock.Watched"),
                  [](XDataResource*, uintptr_t user) -> int32_t {
                      ++*reinterpret_cast<int*>(user);
                      return 0;
                  },
                  reinterpret_cast<uintptr_t>(&calls), &hook),
              S_OK);
    EXPECT_TRUE(item->IsAvailable());
    // One question opens the required item once, so its hook runs exactly once.
    EXPECT_EQ(calls, 1);
}

} // namespace
