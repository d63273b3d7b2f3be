/*
 * Registers the record and sizes both flag lists on construction.
 */
#include "code/brantle/data/match/UnlockFlags.h"

ZN_IMPLEMENT_RECORD(UnlockFlags, XContainer, ZN_UNLOCK_FLAGS_FIELDS)

UnlockFlags::UnlockFlags()
{
    m_OldState.Edit(kFlagWords);
    m_NewState.Edit(kFlagWords);
}
