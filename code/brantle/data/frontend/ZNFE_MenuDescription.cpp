#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"

ZN_IMPLEMENT_RECORD(ZNFE_MenuDescription, ZNFE_BaseGfxItemDesc, "{68985378-2DA0-4338-A894-4A63AEDD111A}",
                    ZNFE_MENU_DESCRIPTION_FIELDS)
