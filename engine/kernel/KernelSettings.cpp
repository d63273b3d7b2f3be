/*
 * Looks up one number by name, starting from the caller's default.
 */
#include "engine/kernel/KernelSettings.h"

#include "engine/runtime/base/ZefSettings.h"

uint32_t KernelSetting(const char* name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    (void)ZefGetSetting(name, &value); // absent: the default stands
    return value;
}
