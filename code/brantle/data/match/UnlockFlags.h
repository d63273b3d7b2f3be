#pragma once
// UnlockFlags: the unlock state as flag words, before (OldState) and after (NewState) a change.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_UNLOCK_FLAGS_FIELDS(FIELD, ARRAY) ARRAY(0, OldState, uint32_t) ARRAY(1, NewState, uint32_t)

class UnlockFlags : public XContainer
{
    ZN_DECLARE_RECORD(UnlockFlags, XContainer, "{DB602034-F2B5-40C4-B3E1-5B85B5539148}", ZN_UNLOCK_FLAGS_FIELDS)
public:
    static constexpr uint32_t kFlagWords = 10;
    // Both arrays start with ten zero entries of their own.
    UnlockFlags();
};
