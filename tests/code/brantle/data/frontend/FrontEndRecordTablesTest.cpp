// Every front-end descriptor, level-entry and unlockable-item class against a table of its
// fields written from the record descriptions; RecordTableChecks.cpp runs the checks.
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"

namespace {

// Both value columns agree in every row. BonusTime is the one number that does not start at zero,
// with 600 in each column.
const ExpectedField kLevelDetailsFields[] = {
    {0, "Frontend_Name", "String", "", ""},
    {1, "Frontend_Briefing", "String", "", ""},
    {2, "Frontend_Image", "String", "", ""},
    {3, "Level_ScriptName", "String", "", ""},
    {4, "Level_FileName", "String", "", ""},
    {5, "Objectives", "String", "", ""},
    {6, "Level_Number", "Uint32", "0", "0"},
    {7, "Level_Type", "Enum", "kLT_Multiplayer", "kLT_Multiplayer"},
    {8, "Lock", "String", "", ""},
    {9, "Theme_Type", "Enum", "kTT_PreSelectedTheme", "kTT_PreSelectedTheme"},
    {10, "Preview_Type", "Enum", "kPT_ImagePreview", "kPT_ImagePreview"},
    {11, "BonusTime", "Uint32", "600", "600"},
};

// These six rows stand again at the head of kUnlockableItemSetFields, so a change here must be
// made there too.
const ExpectedField kUnlockableItemFields[] = {
    {0, "Type", "Enum", "kURT_Unknown", "kURT_Unknown"},
    {1, "State", "Enum", "kUS_Hidden", "kUS_Hidden"},
    {2, "DescriptionName", "String", "", ""},
    {3, "Value", "Uint32", "0", "0"},
    {4, "UnlockRequirements", "Array:String", "[]", "[]"},
    {5, "UnlockRequirementsMet", "Boolean", "false", "false"},
};

// The set has ZNFE_UnlockableItem as its parent, so the parent's fields come first at indexes 0 to
// 5 and its own CharacterSetItems takes 6. One more field in the parent would move it to 7.
const ExpectedField kUnlockableItemSetFields[] = {
    {0, "Type", "Enum", "kURT_Unknown", "kURT_Unknown"},
    {1, "State", "Enum", "kUS_Hidden", "kUS_Hidden"},
    {2, "DescriptionName", "String", "", ""},
    {3, "Value", "Uint32", "0", "0"},
    {4, "UnlockRequirements", "Array:String", "[]", "[]"},
    {5, "UnlockRequirementsMet", "Boolean", "false", "false"},
    {6, "CharacterSetItems", "Array:String", "[]", "[]"},
};

// Expected parent of the classes that derive straight from XContainer. The set names
// ZNFE_UnlockableItem instead.
XContainerClass* const kRoot = &XContainer::sClass;

} // namespace

std::span<const ExpectedClass> RecordClassesUnderTest()
{
    // Being static, the array outlives the call, which the returned span needs. It is filled on
    // the first call, so the StaticClass calls run then and not while the program starts.
    static const ExpectedClass classes[] = {
        {"ZNFE_LevelDetails", "{3230b3a2-da5a-4284-95c6-061b42a1d795}", ZNFE_LevelDetails::StaticClass(), kRoot,
         kLevelDetailsFields},
        {"ZNFE_UnlockableItem", "{5bcb1272-bf48-4a9f-a2d3-d121a982d73a}", ZNFE_UnlockableItem::StaticClass(), kRoot,
         kUnlockableItemFields},
        {"ZNFE_UnlockableItemSet", "{81db7259-8cd1-4ae6-919c-bd2d14c37cd4}", ZNFE_UnlockableItemSet::StaticClass(),
         ZNFE_UnlockableItem::StaticClass(), kUnlockableItemSetFields},
    };
    return classes;
}
