/*
 * Builds one table of class objects and hands it out as a read-only view. The table is filled on
 * the first call, by asking each listed class for its StaticClass(), and later calls return the
 * same storage without asking again. A caller that walks the span meets the classes in exactly the
 * order written here, so the position of a line is part of the result and not a matter of layout.
 */
#include "code/brantle/data/ZNSetupClassOrder.h"

#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_SecretText.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/LevelDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"

// The span points into a static array, so it stays valid after the return and the caller has
// nothing to free. Its elements are constant pointers: a caller can use the class objects but
// cannot reorder or replace entries. The length comes from the array itself, so adding a line
// needs no count to be changed elsewhere.
std::span<XContainerClass* const> ZNSetupAndFrontEndRecordClasses()
{
    // Being local to the function, the array is initialised when the function first runs and not
    // during program start-up, so the StaticClass() calls do not depend on the order in which
    // source files initialise their globals. The set-up records take indices 0 (StringQueue) to 19
    // (LevelDetails), and the front-end ones 20 (ZNFE_BaseItemDesc) to 66 (ZNFE_SecretText).
    // LevelDetails and ZNFE_LevelDetails are separate classes, and both are needed.
    static XContainerClass* const classes[] = {
        StringQueue::StaticClass(),
        StringStack::StaticClass(),
        WeaponFactoryContainer::StaticClass(),
        StoreWeaponFactory::StaticClass(),
        WeaponFactoryCollective::StaticClass(),
        WeaponFactoryCostContainer::StaticClass(),
        WeaponFactoryAirstrikeCostContainer::StaticClass(),
        WeaponFactoryLanchedCostContainer::StaticClass(),
        WeaponFactoryThrownCostContainer::StaticClass(),
        StoredTeamData::StaticClass(),
        NetworkTeamData::StaticClass(),
        GameInitData::StaticClass(),
        HighScoreData::StaticClass(),
        TeamDataColective::StaticClass(),
        WeaponSettingsData::StaticClass(),
        SchemeData::StaticClass(),
        SchemeColective::StaticClass(),
        SoundBankData::StaticClass(),
        SoundBankColective::StaticClass(),
        LevelDetails::StaticClass(),
        ZNFE_BaseItemDesc::StaticClass(),
        ZNFE_BaseGfxItemDesc::StaticClass(),
        ZNFE_BaseInputItemDesc::StaticClass(),
        ZNFE_MenuDescription::StaticClass(),
        ZNFE_TextBoxDesc::StaticClass(),
        ZNFE_TextEditBoxDesc::StaticClass(),
        ZNFE_BriefingDesc::StaticClass(),
        ZNFE_TitleControlDesc::StaticClass(),
        ZNFE_ScrollingTextDesc::StaticClass(),
        ZNFE_SoftwareKeyBoardData::StaticClass(),
        ZNFE_SoftwareKeyBoardDesc::StaticClass(),
        ZNFE_MenuButtonDesc::StaticClass(),
        ZNFE_InputDesc::StaticClass(),
        ZNFE_MeshObjectDesc::StaticClass(),
        ZNFE_MeshObjectParticleDesc::StaticClass(),
        ZNFE_FlagObjectDesc::StaticClass(),
        ZNFE_ImageViewDesc::StaticClass(),
        ZNFE_LandscapeBoxDesc::StaticClass(),
        ZNFE_ListDetailDesc::StaticClass(),
        ZNFE_TrophyCabinetDesc::StaticClass(),
        ZNFE_TrophyDesc::StaticClass(),
        ZNFE_GribPotControlDesc::StaticClass(),
        ZNFE_WeaponFactoryMeshDesc::StaticClass(),
        ZNFE_GetControllerInputDesc::StaticClass(),
        ZNFE_ListControlDesc::StaticClass(),
        ZNFE_ListBoxContents::StaticClass(),
        ZNFE_ListBoxRows::StaticClass(),
        ZNFE_Columns::StaticClass(),
        ZNFE_StringColumns::StaticClass(),
        ZNFE_StringTableColumns::StaticClass(),
        ZNFE_FlashStringColumns::StaticClass(),
        ZNFE_FlashStringTableColumns::StaticClass(),
        ZNFE_IconColumns::StaticClass(),
        ZNFE_HighlightIconColumns::StaticClass(),
        ZNFE_TallyColumns::StaticClass(),
        ZNFE_PowerColumns::StaticClass(),
        ZNFE_GapColumns::StaticClass(),
        ZNFE_MeshColumns::StaticClass(),
        ZNFE_MeshAttachmentColumns::StaticClass(),
        ZNFE_GribDesc::StaticClass(),
        ZNFE_ShopDesc::StaticClass(),
        ZNFE_GribAttachments::StaticClass(),
        ZNFE_AttachmentOffsets::StaticClass(),
        ZNFE_LevelDetails::StaticClass(),
        ZNFE_UnlockableItem::StaticClass(),
        ZNFE_UnlockableItemSet::StaticClass(),
        ZNFE_SecretText::StaticClass(),
    };
    return classes;
}
