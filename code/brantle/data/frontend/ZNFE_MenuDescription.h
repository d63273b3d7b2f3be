/*
 * Describes a menu as a record whose field list is written once, as a macro taking FIELD and ARRAY
 * as parameters. The class declaration and the implementation macro in the source file are both
 * handed that list, so a field added to it reaches both.
 */
#pragma once
// A menu or pop-up of the front end, kept as a data value; its ChildrenItems are the menu's items.
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

// ZNFE_MenuDescription: one menu or pop-up; its ChildrenItems are the menu's items.
#define ZNFE_MENU_DESCRIPTION_FIELDS(FIELD, ARRAY)                                                                     \
    FIELD(18, BorderType, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                             \
    FIELD(19, BorderAutoSize, bool, true, true)                                                                        \
    FIELD(20, BorderEdgeSize, float, 23.0f, 23.0f)                                                                     \
    ARRAY(21, Messages_BeforeMenuDisplayed, XString)                                                                   \
    ARRAY(22, Messages_AfterMenuDisplayed, XString)                                                                    \
    ARRAY(23, Messages_MenuGoingAway, XString)                                                                         \
    ARRAY(24, Messages_CancelPressed, XString)                                                                         \
    ARRAY(25, Messages_AcceptPressed, XString)                                                                         \
    FIELD(26, DefaultSelectedItem, XString, "", "")                                                                    \
    FIELD(27, FullScreenColour, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))

// The field numbers run from 18 to 27 with no gap or repeat. The colour values stand in
// parentheses because the preprocessor would otherwise split them at the commas inside the braces.
class ZNFE_MenuDescription : public ZNFE_BaseGfxItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_MenuDescription, ZNFE_BaseGfxItemDesc, "{68985378-2DA0-4338-A894-4A63AEDD111A}",
                      ZNFE_MENU_DESCRIPTION_FIELDS)
};
