/*
 * Looks up tuning values by dotted name in a constant table. Both lookups walk it from the top to
 * the null entry and compare names without regard to ASCII case; one converts the value to a
 * 32-bit number, the other hands back its text.
 */
#include "engine/runtime/base/ZefSettings.h"

// The null entry must stay last, as the lookups have no other end mark.
static const ZefSettingEntry kSettings[] = {
    {"DRM.MaxInstances", "8000"},
    {"DRM.MaxHooks", "512"},
    {"MRS.MaxMessages", "1200"},
    {"MRS.MaxInterests", "4096"},
    {"GRM.MaxBitmaps", "700"},
    {"GRM.MaxMeshes", "550"},
    {"GRM.MaxCustom", "100"},
    {"GRM.MaxSpriteSets", "250"},
    {"GRM.MaxText", "500"},
    {"GRM.MaxNulls", "400"},
    {"ZEF.EventLog.BufferSize", "1000000"},
    {"ZEF.EventLog.UseHighMemory", "1"},
    {"ZEF.EventLog.Pipe.MaxSendInterval", "10000"},
    {"ZEF.EventLog.Pipe.MaxPacketSize", "1000"},
    {"ZEF.EventLog.Pipe.BufferSize", "100000"},
    {"Core.MaxTasks", "800"},
    {"Core.MessageBufferSize", "32768"},
    {"Core.MaxLogicTasks", "192"},
    {"Core.MaxServiceTasks", "80"},
    {"ZEF.ZefClass.InstanceIdTag", "0"},
    {"ZEF.ZefClass.StacktraceTag", "0"},
    {"ZEF.ExportClasses", "0"},
    {"ZEF.LogFile", "1"},
    {"ZEF.Http.Address", "127.0.0.1"},
    {"ZEF.Http.Port", "8780"},
    {"ZEF.Http.MaxClients", "16"},
    {"ZEF.Http.ClientTimeout", "5000"},
    {"ZEF.Telnet.Address", "127.0.0.1"},
    {"ZEF.Telnet.Port", "2323"},
    {nullptr, nullptr},
};

const ZefSettingEntry* ZefGetSettingsTable()
{
    return kSettings;
}

static char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

static bool SameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    // Equal only when both names ended together, so a name does not match a longer one it begins.
    return *a == *b;
}

// atoi's reading (blanks, sign, digits up to the first other character) without its undefined
// overflow: the value wraps to 32 bits like the unsigned result it is stored in.
static uint32_t ParseDecimal(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        ++s;
    bool negative = false;
    // Takes one sign at most; after "+-" no digit follows and the result is 0.
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    uint32_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10u + uint32_t(*s - '0');
    // Negation wraps too: "-1" gives 4294967295.
    return negative ? 0u - value : value;
}

ZefResult ZefGetSetting(const char* name, uint32_t* out)
{
    if (!name || !out)
        return E_POINTER;
    const ZefSettingEntry* table = ZefGetSettingsTable();
    if (!table)
        return E_FAIL;
    for (const ZefSettingEntry* e = table; e->Name; ++e) {
        // Text values go through the same conversion, which stops at the first non-digit; one with
        // no leading digits gives 0 and still S_OK.
        if (SameName(e->Name, name)) {
            *out = e->Value ? ParseDecimal(e->Value) : 0u;
            return S_OK;
        }
    }
    return E_FAIL;
}

const char* ZefGetSettingText(const char* name)
{
    const ZefSettingEntry* table = ZefGetSettingsTable();
    if (!name || !table)
        return nullptr;
    // The returned pointer belongs to the table, so the caller must not free it.
    for (const ZefSettingEntry* e = table; e->Name; ++e)
        if (SameName(e->Name, name))
            return e->Value;
    return nullptr;
}
