// The rows the team service writes for the outfit and custom weapon pop-ups, laid out by a list of
// the pop-up's size: the highlighted row's frame stays inside the list (the pop-ups show their
// lists on the paper, without the frame that used to pad them).
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "code/brantle/frontend/ZNFE_ListRow.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Half, not full: with the list centred on 0, its edges lie at -190 and 190, the limits each
// highlight frame is checked against.
constexpr float kListHalfWidth = 190.0f; // a list pop-up's list

// Each test fills a list record by sending the team service a message, then hands the record's
// name to the shared helper, which builds a list on it and walks the highlight down row by row.
class PopUpListRowsTest : public TeamControlTest
{
protected:
    // Lays the list out as its pop-up does and checks each row's highlight frame in turn.
    void ExpectHighlightsInsideTheList(const char* listName, uint32_t rows)
    {
        ZefPtr<ZNFE_ListControlDesc> descriptor(
            static_cast<ZNFE_ListControlDesc*>(ZNFE_ListControlDesc::sClass.CreateInstance()));
        descriptor->m_ItemName = XString("List");
        // The record is found by this name, so it must be registered and filled before the helper
        // is called.
        descriptor->m_GameDataId = XString(listName);
        descriptor->m_Scale = XVector3{kListHalfWidth, 100.0f, 1.0f};
        ZNFE_ListControlEntity list;
        list.SetDescription(descriptor.Get());
        list.BindData();
        list.Initialise(0);
        (void)list.SetHighlighted(true);
        // Counts the highlighted rows met. Without it, a list that is empty or highlights nothing
        // would pass, as the checks in the loop would never run.
        uint32_t checked = 0;
        for (uint32_t step = 0; step < rows; ++step) {
            for (const auto& row : list.GetElements()->GetRows()) {
                if (!row->IsHighlighted())
                    continue;
                ++checked;
                // The frame is given as centre and half width. A centre of 0 with a half width of
                // 190 just passes, touching both edges; a centre of 5 with the same half width
                // ends at 195 and fails.
                const float left = row->GetBorderCentre() - row->GetBorderHalfWidth();
                const float right = row->GetBorderCentre() + row->GetBorderHalfWidth();
                // A frame of no width would fit inside any list, so it must not count as a pass.
                EXPECT_GT(row->GetBorderHalfWidth(), 0.0f) << listName << " row " << step;
                EXPECT_GE(left, -kListHalfWidth) << listName << " row " << step;
                EXPECT_LE(right, kListHalfWidth) << listName << " row " << step;
            }
            // Sent after the check, so step 0 looks at the row highlighted at the start; the move
            // after the last step is not checked.
            TaskMessage down{uint16_t(ZNFindMessageId("Input.Menu.Down"))};
            (void)list.HandleInput(&down);
        }
        EXPECT_EQ(checked, rows) << listName;
    }
};

TEST_F(PopUpListRowsTest, TheOutfitChoicesHighlightInsideTheirList)
{
    AddRecord<ZNFE_ListBoxContents>("ZNFEP.OutfitList");
    AddValue("FETXT.Nothing", "Nothing");
    AddValue("FETXT.TopHat", "Top hat");
    auto* hat = AddRecord<ZNFE_GribAttachments>("Hat.Top");
    hat->SetType(kAttachmentHat);
    hat->m_MeshTextNameID = "FETXT.TopHat";
    hat->m_MeshID = "Hat.Top.Mesh";
    SendText("ZNMsg.CreateAttachmentsList", "Hats");
    // One hat was added but two rows are expected: the other is the choice of nothing.
    ExpectHighlightsInsideTheList("ZNFEP.OutfitList", 2);
}

TEST_F(PopUpListRowsTest, TheCustomWeaponChoicesHighlightInsideTheirList)
{
    for (const char* name : {"Q.WeaponChanged", "Q.Changed", "Q.Room"})
        AddValue(name, int32_t(0));
    for (const char* name : {"Q.NameWeapon", "Q.WeaponNewName"})
        AddValue(name, "");
    AddValue("FETXT.CreateWeapon", "New weapon");
    auto* weapons = AddRecord<WeaponFactoryCollective>("DATA.Weapons");
    // Registered but left empty, so the one weapon below is the only one to list.
    AddRecord<WeaponFactoryCollective>("DATA.LockedWeapons");
    AddRecord<ZNFE_ListBoxContents>("ZNFEP.WeaponList");
    ZefPtr<StoreWeaponFactory> entry(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    ZefPtr<WeaponFactoryContainer> part(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
    part->m_Name = "Blaster";
    entry->m_Weapon.Set(part.Get());
    ASSERT_EQ(weapons->m_Weapons.Append(entry.Get()), S_OK);
    MessageNameHandle handle("ZNMsg.CustomWeapon");
    ASSERT_TRUE(ZNBroadcastMessage<TwoTextMessage>(handle, "SelectList", ""));
    // Two rows again: the Blaster and the entry for a new weapon.
    ExpectHighlightsInsideTheList("ZNFEP.WeaponList", 2);
}

} // namespace
