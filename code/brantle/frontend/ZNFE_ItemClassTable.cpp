/*
 * Maps a front end descriptor to its entity class name and GUID through one constant table of
 * class names. ZNFE_FindItemClass takes the rows from top to bottom and, for each, lets
 * ItemClassChainHas walk the descriptor's class and its parents, comparing names. So the row order
 * decides between several matches, not how near a base is in the chain. The table is static and
 * constant, so the row pointers handed out stay valid.
 */
#include "code/brantle/frontend/ZNFE_ItemClassTable.h"

#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

#include <cstring>

namespace {

// clang-format off
constexpr ZNFE_ItemClassRow kItemClassRows[] = {
    {"ZNFE_TextEditBoxDesc", "ZNFE_TextEditBoxEntity", "{AF69A388-23CD-4C0E-86C1-37B26B29781F}"},
    {"ZNFE_TextBoxDesc", "ZNFE_TextBoxEntity", "{305223E3-027C-4E61-BF2B-013203DCB90B}"},
    {"ZNFE_BriefingDesc", "ZNFE_BriefingEntity", "{CFCBB476-5CCA-4098-964E-FDEC0C8194CB}"},
    {"ZNFE_MenuDescription", "ZNFE_MenuEntity", "{0F486C06-9C21-4630-8F49-2EC3EF9EDB24}"},
    {"ZNFE_MenuButtonDesc", "ZNFE_ButtonEntity", "{DC763B7D-C553-4E15-8DB1-5B26273B76E9}"},
    {"ZNFE_MeshObjectParticleDesc", "ZNFE_MeshObjectParticleEntity", "{9213C65E-ECDF-429D-A195-5D6E992AC123}"},
    {"ZNFE_MeshObjectDesc", "ZNFE_MeshObjectEntity", "{67DD2C41-79AA-49BE-A5DD-FD9FF1DB4EE0}"},
    {"ZNFE_LandscapeBoxDesc", "ZNFE_LandscapeEntity", "{E3DA3718-1563-4EFC-A644-14591ED99E16}"},
    {"ZNFE_ListControlDesc", "ZNFE_ListControlEntity", "{A608E619-6E04-43FD-A7FA-C947CEBB07AD}"},
    {"ZNFE_ShopDesc", "ZNFE_ShopControlEntity", "{731135C5-A5F0-4E00-AC9D-4E707D475EE1}"},
    {"ZNFE_GribDesc", "ZNFE_GribEntity", "{140A2131-DF68-46C1-9E68-5CBC29C4CC95}"},
    {"ZNFE_ListDetailDesc", "ZNFE_DetailButtonEntity", "{0FCF546D-84C9-493A-B4F0-E26A5B9AC91F}"},
    {"ZNFE_ImageViewDesc", "ZNFE_ImageViewEntity", "{DB0BCCDA-3809-4C10-9847-7750920346D9}"},
    {"ZNFE_TrophyCabinetDesc", "ZNFE_TrophyCabinetEntity", "{1303B116-777C-408D-8628-5B2FB6994A2A}"},
    {"ZNFE_TrophyDesc", "ZNFE_TrophyEntity", "{8572F5ED-A7F7-4D92-BC54-469FABD50413}"},
    {"ZNFE_FlagObjectDesc", "ZNFE_FlagObjectEntity", "{10A63AFD-2AF7-4450-AE45-41BC4FAF67F5}"},
    {"ZNFE_GribPotControlDesc", "ZNFE_GribpotControlEntity", "{D5FCFA8B-7336-4332-B607-F36343BE5183}"},
    {"ZNFE_WeaponFactoryMeshDesc", "ZNFE_WeaponFactoryMeshEntity", "{2AE3FC50-BF04-4BA7-831E-4D7D533174B0}"},
    {"ZNFE_GetControllerInputDesc", "ZNFE_GetControllerInputEntity", "{C5ADA947-1248-44C0-8A1A-8CEF7268A63F}"},
    {"ZNFE_ScrollingTextDesc", "ZNFE_TextScrollerEntity", "{759CF822-B9AA-45C2-950A-8E301604213C}"},
    {"ZNFE_TitleControlDesc", "ZNFE_TitleControlEntity", "{99D24E70-85CF-4755-A871-0AA13B4F12A5}"},
    {"ZNFE_SoftwareKeyBoardDesc", "ZNFE_SoftwareKeyboardEntity", "{7C931C72-EADD-46B0-92FB-2CD6B2BFF39F}"},
    {"ZNFE_InputDesc", "ZNFE_InputEntity", "{DACAE4ED-1FAF-4510-840C-31CBB89038D8}"},
};
// clang-format on

bool ItemClassChainHas(const ZefClass* cls, const char* name)
{
    // The root class is its own parent.
    for (; cls != nullptr; cls = cls->GetParent()) {
        if (std::strcmp(cls->GetName(), name) == 0)
            return true;
        // Tested after the name, so the root itself is still compared; without this stop the walk
        // would circle on the root for ever.
        if (cls->GetParent() == cls)
            break;
    }
    // Also the answer for a null class, as the loop then never starts.
    return false;
}

} // namespace

// The count comes from the array itself, so a new row needs no other change. The caller must pass
// a non-null count and frees nothing.
const ZNFE_ItemClassRow* ZNFE_GetItemClassRows(size_t* count)
{
    *count = sizeof(kItemClassRows) / sizeof(kItemClassRows[0]);
    return kItemClassRows;
}

const ZNFE_ItemClassRow* ZNFE_FindItemClass(const ZNFE_BaseItemDesc* descriptor)
{
    if (descriptor == nullptr)
        return nullptr;
    const ZefClass* cls = const_cast<ZNFE_BaseItemDesc*>(descriptor)->GetClass();
    // A ZNFE_TextEditBoxDesc matches the first row by its own name. Were the ZNFE_TextBoxDesc row
    // above it, the base's name would match first and give the plain text box entity.
    for (const ZNFE_ItemClassRow& row : kItemClassRows)
        if (ItemClassChainHas(cls, row.DescriptorClass))
            return &row;
    return nullptr;
}
