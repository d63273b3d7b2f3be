#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/dataresources/XDataResource.h"

#include <algorithm>

ZN_IMPLEMENT_RECORD_ENUM(ZNFE_UnlockResourceTypeEnum, ZNFE_UNLOCK_RESOURCE_TYPES)
ZN_IMPLEMENT_RECORD_ENUM(ZNFE_UnlockableStateEnum, ZNFE_UNLOCKABLE_STATES)
ZN_IMPLEMENT_RECORD(ZNFE_UnlockableItem, XContainer, ZNFE_UNLOCKABLE_ITEM_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_UnlockableItemSet, ZNFE_UnlockableItem, ZNFE_UNLOCKABLE_ITEM_SET_FIELDS)

void ZNFE_UnlockableItem::SetUnlocked()
{
    m_State = kUS_Unlocked;
}

bool ZNFE_UnlockableItem::CheckRequirements(ZNFE_UnlockableItem* root)
{
    // The items being checked, from the root down: meeting one of them again is a cycle.
    std::vector<const ZNFE_UnlockableItem*> path;
    if (root != nullptr && root != this)
        path.push_back(root);
    return CheckRequirementsOnPath(&path);
}

bool ZNFE_UnlockableItem::CheckRequirementsOnPath(std::vector<const ZNFE_UnlockableItem*>* path)
{
    if (m_UnlockRequirementsMet)
        return true;
    ZNUnlockableDirectory* directory = ZNGetUnlockableDirectory();
    if (directory == nullptr)
        return false;
    path->push_back(this);
    // One handle for the whole loop: opening the next item ends the edit of the one before
    // (running its hooks); leaving the scope ends the last.
    DataResourceEdit handle;
    bool met = true;
    for (uint32_t i = 0; met && i < m_UnlockRequirements.GetCount(); ++i) {
        // The names are read through the record each time: a hook may have replaced the array.
        const XString name = m_UnlockRequirements[i];
        ZefPtr<XDataResource> resource;
        if (ZefFailed(directory->FindUnlockable(name.GetText(), &resource)) || resource.Get() == nullptr) {
            met = false;
            break;
        }
        XContainer* record = resource->BeginEdit(&handle);
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass)) {
            met = false;
            break;
        }
        ZNFE_UnlockableItem* required = static_cast<ZNFE_UnlockableItem*>(record);
        if (std::find(path->begin(), path->end(), required) != path->end()) {
            met = false; // a cycle never unlocks
            break;
        }
        met = required->m_State == kUS_Unlocked && required->CheckRequirementsOnPath(path);
    }
    handle.EndEdit();
    path->pop_back();
    if (met)
        m_UnlockRequirementsMet = true;
    return met;
}

bool ZNFE_UnlockableItem::IsAvailable()
{
    return m_State == kUS_Unlocked && CheckRequirements();
}

bool ZNFE_UnlockableItem::IsPurchasable()
{
    return m_State == kUS_Purchasable && CheckRequirements();
}
