// The fixed order in which the set-up and front-end record classes are handed to the object
// model, and that every one of them is registered under its name as a container class.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/ZNSetupClassOrder.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

namespace {

// Compares the class list returned by ZNSetupAndFrontEndRecordClasses with this table, position by
// position. One index walks both, so a class moved, dropped or inserted in the list needs the same
// change here at the same place. At each position the test reads the name from the class itself
// and then looks that name up again, which ties the list, the class and the registry together.
const char* const kOrder[] = {
    "StringQueue",
    "StringStack",
    "WeaponFactoryContainer",
    "StoreWeaponFactory",
    "WeaponFactoryCollective",
    "WeaponFactoryCostContainer",
    "WeaponFactoryAirstrikeCostContainer",
    "WeaponFactoryLanchedCostContainer",
    "WeaponFactoryThrownCostContainer",
    "StoredTeamData",
    "NetworkTeamData",
    "GameInitData",
    "HighScoreData",
    "TeamDataColective",
    "WeaponSettingsData",
    "SchemeData",
    "SchemeColective",
    "SoundBankData",
    "SoundBankColective",
    "LevelDetails",
    "ZNFE_BaseItemDesc",
    "ZNFE_BaseGfxItemDesc",
    "ZNFE_BaseInputItemDesc",
    "ZNFE_MenuDescription",
    "ZNFE_TextBoxDesc",
    "ZNFE_TextEditBoxDesc",
    "ZNFE_BriefingDesc",
    "ZNFE_TitleControlDesc",
    "ZNFE_ScrollingTextDesc",
    "ZNFE_SoftwareKeyBoardData",
    "ZNFE_SoftwareKeyBoardDesc",
    "ZNFE_MenuButtonDesc",
    "ZNFE_InputDesc",
    "ZNFE_MeshObjectDesc",
    "ZNFE_MeshObjectParticleDesc",
    "ZNFE_FlagObjectDesc",
    "ZNFE_ImageViewDesc",
    "ZNFE_LandscapeBoxDesc",
    "ZNFE_ListDetailDesc",
    "ZNFE_TrophyCabinetDesc",
    "ZNFE_TrophyDesc",
    "ZNFE_GribPotControlDesc",
    "ZNFE_WeaponFactoryMeshDesc",
    "ZNFE_GetControllerInputDesc",
    "ZNFE_ListControlDesc",
    "ZNFE_ListBoxContents",
    "ZNFE_ListBoxRows",
    "ZNFE_Columns",
    "ZNFE_StringColumns",
    "ZNFE_StringTableColumns",
    "ZNFE_FlashStringColumns",
    "ZNFE_FlashStringTableColumns",
    "ZNFE_IconColumns",
    "ZNFE_HighlightIconColumns",
    "ZNFE_TallyColumns",
    "ZNFE_PowerColumns",
    "ZNFE_GapColumns",
    "ZNFE_MeshColumns",
    "ZNFE_MeshAttachmentColumns",
    "ZNFE_GribDesc",
    "ZNFE_ShopDesc",
    "ZNFE_GribAttachments",
    "ZNFE_AttachmentOffsets",
    "ZNFE_LevelDetails",
    "ZNFE_UnlockableItem",
    "ZNFE_UnlockableItemSet",
    "ZNFE_SecretText",
};

TEST(SetupClassOrder, ClassesComeInTheirFixedOrderAndAreRegistered)
{
    auto classes = ZNSetupAndFrontEndRecordClasses();
    // The counts must agree before the loop starts: i is bounded by classes.size() alone and would
    // run past the end of kOrder if the list were longer.
    ASSERT_EQ(classes.size(), sizeof(kOrder) / sizeof(kOrder[0]));
    for (size_t i = 0; i < classes.size(); ++i) {
        // ASSERT ends the test at a null entry, because the checks after it read through the
        // pointer.
        ASSERT_NE(classes[i], nullptr) << i;
        EXPECT_STREQ(classes[i]->GetClassInfo()->Name, kOrder[i]) << i;
        // Comparing pointers shows that the name leads to this same class object, not to another
        // one registered under an equal name.
        EXPECT_EQ(XContainerClass::FindByName(kOrder[i]), classes[i]);
        EXPECT_EQ(classes[i]->GetKind(), kZefKindContainer) << kOrder[i];
    }
}

} // namespace
