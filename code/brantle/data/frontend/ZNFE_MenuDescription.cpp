/*
 * Supplies the implementation side of the menu record through one macro.
 */
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"

ZN_IMPLEMENT_RECORD(ZNFE_MenuDescription, ZNFE_BaseGfxItemDesc, ZNFE_MENU_DESCRIPTION_FIELDS)
