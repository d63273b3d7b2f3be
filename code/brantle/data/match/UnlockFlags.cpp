#include "code/brantle/data/match/UnlockFlags.h"

ZN_IMPLEMENT_RECORD(UnlockFlags, XContainer, "{DB602034-F2B5-40C4-B3E1-5B85B5539148}", ZN_UNLOCK_FLAGS_FIELDS)

UnlockFlags::UnlockFlags()
{
    m_OldState.Edit(kFlagWords);
    m_NewState.Edit(kFlagWords);
}
