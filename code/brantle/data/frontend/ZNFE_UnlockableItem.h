#pragma once
// ZNFE_UnlockableItem: one piece of the shop's and the story's unlockable content (speech bank,
// map, accessory, weapon, scheme, character set), kept as a data resource under its item name:
// its kind, whether it is hidden, on sale or unlocked, its price, and the items that must be
// unlocked first. ZNFE_UnlockableItemSet adds the items of a set bought together.
//
// The requirement checks look the required items up through the mission service
// (ZNGetUnlockableDirectory); a successful check is cached in UnlockRequirementsMet.
#include "code/brantle/data/records/GameRecord.h"

#include <vector>

// kURT_NumTypes ends the list.
// clang-format off
#define ZNFE_UNLOCK_RESOURCE_TYPES(VALUE) \
    VALUE(kURT_Unknown)                   \
    VALUE(kURT_SoundBank)                 \
    VALUE(kURT_Map)                       \
    VALUE(kURT_Hat)                       \
    VALUE(kURT_Spectacles)                \
    VALUE(kURT_Hands)                     \
    VALUE(kURT_FacialHair)                \
    VALUE(kURT_Weapon)                    \
    VALUE(kURT_WeaponScheme)              \
    VALUE(kURT_CharacterSet)              \
    VALUE(kURT_CharacterSetItem)          \
    VALUE(kURT_NumTypes)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_UnlockResourceTypeEnum, ZNFE_UNLOCK_RESOURCE_TYPES)

#define ZNFE_UNLOCKABLE_STATES(VALUE) VALUE(kUS_Hidden) VALUE(kUS_Purchasable) VALUE(kUS_Unlocked)
ZN_DECLARE_RECORD_ENUM(ZNFE_UnlockableStateEnum, ZNFE_UNLOCKABLE_STATES)

#define ZNFE_UNLOCKABLE_ITEM_FIELDS(FIELD, ARRAY)                                                                      \
    FIELD(0, Type, ZNFE_UnlockResourceTypeEnum, kURT_Unknown, kURT_Unknown)                                            \
    FIELD(1, State, ZNFE_UnlockableStateEnum, kUS_Hidden, kUS_Hidden)                                                  \
    FIELD(2, DescriptionName, XString, "", "")                                                                         \
    FIELD(3, Value, uint32_t, 0, 0)                                                                                    \
    ARRAY(4, UnlockRequirements, XString)                                                                              \
    FIELD(5, UnlockRequirementsMet, bool, false, false)

class ZNFE_UnlockableItem : public XContainer
{
    ZN_DECLARE_RECORD(ZNFE_UnlockableItem, XContainer, "{5BCB1272-BF48-4A9F-A2D3-D121A982D73A}",
                      ZNFE_UNLOCKABLE_ITEM_FIELDS)
public:
    void SetUnlocked();
    // True when every required item is unlocked, recursively: at once when the cache says so;
    // false while the mission service is not running, for a name it does not know, for an
    // item that is not unlocked or whose own requirements fail, and for requirements that
    // lead back to an item being checked (a cycle). Success is cached; failure changes nothing.
    // root is the item the check started from (this item when null).
    bool CheckRequirements(ZNFE_UnlockableItem* root = nullptr);
    // Unlocked and the requirements met.
    bool IsAvailable();
    // On sale and the requirements met.
    bool IsPurchasable();

private:
    bool CheckRequirementsOnPath(std::vector<const ZNFE_UnlockableItem*>* path);
};

#define ZNFE_UNLOCKABLE_ITEM_SET_FIELDS(FIELD, ARRAY) ARRAY(6, CharacterSetItems, XString)

class ZNFE_UnlockableItemSet : public ZNFE_UnlockableItem
{
    ZN_DECLARE_RECORD(ZNFE_UnlockableItemSet, ZNFE_UnlockableItem, "{81DB7259-8CD1-4AE6-919C-BD2D14C37CD4}",
                      ZNFE_UNLOCKABLE_ITEM_SET_FIELDS)
};
