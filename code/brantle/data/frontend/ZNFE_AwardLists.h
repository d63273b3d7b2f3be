#pragma once
// The two lists of awards presented after a game ("ZNFE.List.AwardNames" and
// "ZNFE.List.AwardSummaries"), which keep their rows until the front end has walked through them
// or a new game is set up. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

// Empties both lists; E_FAIL, with one line in the information log, when a list is missing or is
// no list (the other is still emptied).
ZefResult ZNFE_ClearAwardLists();
