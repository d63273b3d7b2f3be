#pragma once
// The engine's numeric tuning values, looked up by dotted name in a table compiled into the
// program. A reader passes its own default in the output, which stays when the name is absent.
#include "engine/runtime/base/ZefTypes.h"

struct ZefSettingEntry
{
    const char* Name;  // null ends the table
    const char* Value; // decimal text, or text such as an address
};

const ZefSettingEntry* ZefGetSettingsTable();

// Names compare without regard to ASCII case; the first match wins. S_OK stores the value;
// E_FAIL (absent name) leaves *out unchanged; E_POINTER for a null name or output.
ZefResult ZefGetSetting(const char* name, uint32_t* out);
// The value text of a name (first match, ASCII case ignored), or null when absent.
const char* ZefGetSettingText(const char* name);
